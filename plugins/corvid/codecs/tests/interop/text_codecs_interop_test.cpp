// Base64, quoted-printable and uuencode against coreutils base64, qprint, python's quopri and
// sharutils uuencode/uudecode.
#include <gtest/gtest.h>

#include "plugins/corvid/codecs/base64.h"
#include "plugins/corvid/codecs/quoted_printable.h"
#include "plugins/corvid/codecs/tests/interop/peer.h"
#include "plugins/corvid/codecs/tests/test_util.h"
#include "plugins/corvid/codecs/uuencode.h"

namespace corvid {
namespace {

using test::PeerFolder;

// A full path works with REQUIRE_PEER because "command -v" accepts one, and the check and the
// commands then use the same interpreter.
const char kPython[] = "/usr/bin/python3";

std::string Base64Of(const std::string& data) {
  VectorSink out;
  EXPECT_EQ(0, Base64Encode(0, reinterpret_cast<const uint8_t*>(data.data()), data.size(), nullptr, out));
  return test::Str(out);
}

// Returns what was decoded even when the decoder fails, so a caller has to look at the status as
// well as the text.
template <typename Decoder>
std::string DecodeWith(Decoder decode, const std::string& text, int16_t* status) {
  MemorySource in(text.data(), text.size());
  VectorSink out;
  *status = decode(in, out);
  return test::Str(out);
}

TEST(Base64Interop, Coreutils) {
  REQUIRE_PEER("base64");
  PeerFolder dir;
  // 1 and 2 bytes need padding, 57 bytes fill one 76-column line exactly (57 / 3 * 4 = 76), and 58
  // start a second line.
  for (size_t n : {0, 1, 2, 57, 58, 10000}) {
    std::string data = test::RandomBytes(n, unsigned(n) + 100);
    dir.Write("data", data);
    std::string ours = Base64Of(data);
    // Same text as the peer's 76-column output, line ends aside.
    EXPECT_EQ(dir.Output("base64 -w 76 data"), test::WithoutCr(ours)) << n;
    dir.Write("ours.b64", ours);
    // The CRs are removed first because the peer skips only newlines when it decodes and takes a
    // CR for invalid input.
    EXPECT_EQ(data, dir.Output("tr -d '\\r' < ours.b64 | base64 -d")) << n;
    int16_t status;
    // With -w 0 the peer writes one unbroken line, while the default output further down is
    // wrapped with bare LFs. The decoder has to take both.
    EXPECT_EQ(data, DecodeWith(Base64Decode, dir.Output("base64 -w 0 data"), &status));
    EXPECT_EQ(0, status);
    EXPECT_EQ(data, DecodeWith(Base64Decode, dir.Output("base64 data"), &status));
    EXPECT_EQ(0, status);
  }
}

std::string QpOf(const std::string& text) {
  VectorSink out;
  EXPECT_EQ(0, QpEncode(0, reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr, out));
  return test::Str(out);
}

// Host text with CR line ends, long lines, escapes, blanks and tabs, and bytes above 127.
std::string HostText() {
  std::string text;
  for (int line = 0; line < 40; ++line) {
    // The run of x grows by three a line, up to 117, so the later lines are too long for one
    // encoded line and need soft breaks.
    text += "Line " + std::to_string(line) + " =\ttab " + std::string(size_t(line * 3), 'x');
    // The line number itself goes in as a byte, which covers NUL, control characters, tab (9) and
    // blank (32). 10 and 13 are replaced by 1, since an LF or CR here would be mixed up with the
    // line ends when CR and LF are exchanged.
    text += "\xe9\xfc" + std::string(1, char(line == 10 || line == 13 ? 1 : line)) + " end\r";
  }
  return text;
}

// Exchanges one byte for one byte, so a CR LF pair would become two LFs. The host text has CR
// alone.
std::string CrToLf(std::string s) {
  for (char& c : s) {
    if (c == '\r') c = '\n';
  }
  return s;
}

TEST(QuotedPrintableInterop, PeersDecodeOurs) {
  REQUIRE_PEER("qprint");
  REQUIRE_PEER(kPython);
  PeerFolder dir;
  std::string text = HostText();
  std::string encoded = QpOf(text);
  dir.Write("ours.qp", encoded);
  // Both peers give the hard line breaks back as LF.
  EXPECT_EQ(CrToLf(text), dir.Output("qprint -d ours.qp"));
  // The script turns CR LF into LF itself, so that both peers can be compared with the same text.
  EXPECT_EQ(CrToLf(text),
            dir.Output(std::string(kPython) +
                       " -c \"import quopri,sys; sys.stdout.buffer.write(quopri.decodestring("
                       "open('ours.qp','rb').read()).replace(b'\\r\\n', b'\\n'))\""));
  // Binary data without line ends travel as one soft-broken line.
  std::string binary;
  // A CR would be encoded as a hard line break and come back as LF, so the data could not compare
  // equal.
  for (char c : test::RandomBytes(3000, 7)) binary.push_back(c == '\r' || c == '\n' ? 'n' : c);
  dir.Write("binary.qp", QpOf(binary));
  EXPECT_EQ(binary, dir.Output("qprint -d binary.qp"));
}

TEST(QuotedPrintableInterop, WeDecodeThePeers) {
  REQUIRE_PEER("qprint");
  REQUIRE_PEER(kPython);
  PeerFolder dir;
  std::string text = CrToLf(HostText());
  dir.Write("text", text);
  std::string expected = HostText();  // line ends come back as CR
  int16_t status;
  // The peer's text goes in unchanged, so it must already end its lines with CR LF: QpDecode
  // refuses an LF without a CR.
  EXPECT_EQ(expected, DecodeWith(QpDecode, dir.Output("qprint -e text"), &status));
  EXPECT_EQ(0, status);
  // quopri writes LF line ends; on the wire they are CR LF.
  std::string quopri = dir.Output(std::string(kPython) +
                                  " -c \"import quopri,sys; sys.stdout.buffer.write("
                                  "quopri.encodestring(open('text','rb').read()))\"");
  EXPECT_EQ(expected, DecodeWith(QpDecode, test::LfToCrLf(quopri), &status));
  EXPECT_EQ(0, status);
}

TEST(UuencodeInterop, SharutilsDecodesOurs) {
  REQUIRE_PEER("uudecode");
  PeerFolder dir;
  // A full uuencode line holds 45 bytes, so 45 is exactly one line and 91 is two lines and one
  // byte. With 0 there are no data lines at all.
  for (size_t n : {0, 1, 45, 91, 20000}) {
    std::string data = test::RandomBytes(n, unsigned(n) + 3);
    MemorySource in(data.data(), data.size());
    VectorSink out;
    ASSERT_EQ(0, Uuencode("peer.bin", in, out));
    dir.Write("ours.uu", test::Str(out));
    // Clears the result of the round before, so that an old file cannot stand in for one uudecode
    // did not write. In the first round there is nothing to remove, and the result is ignored.
    std::remove(dir.File("peer.bin").c_str());
    ASSERT_TRUE(dir.Run("uudecode ours.uu"));  // writes the name of the begin line
    EXPECT_EQ(data, dir.Read("peer.bin")) << n;
  }
}

TEST(UuencodeInterop, WeDecodeSharutils) {
  REQUIRE_PEER("uuencode");
  PeerFolder dir;
  for (size_t n : {0, 1, 45, 91, 20000}) {
    std::string data = test::RandomBytes(n, unsigned(n) + 4);
    dir.Write("data", data);
    std::string encoded = dir.Output("uuencode data remote.jpg");
    // The same text is decoded with LF line ends, as the peer writes them, and with CR LF.
    for (const std::string& text : {encoded, test::LfToCrLf(encoded)}) {
      MemorySource in(text.data(), text.size());
      VectorSink out;
      CodecFileInfo info;
      ASSERT_EQ(0, Uudecode(in, out, &info)) << n;
      EXPECT_EQ(data, test::Str(out)) << n;
      EXPECT_EQ("remote.jpg", info.name);
      // The uuencode format has no field for a type, so this one has to come from the .jpg at the
      // end of the name.
      EXPECT_EQ(FourCC("JPEG"), info.type);
    }
  }
}

}  // namespace
}  // namespace corvid
