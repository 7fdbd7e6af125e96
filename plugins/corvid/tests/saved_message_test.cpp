// Saved messages read from host code: header values, sizes, ranges of the header text, the
// decoded body and the raw bytes, attachments extracted into a folder, deletion, and the mail
// folders. Messages are small fixtures written to a scratch drive T:.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/mantlet/files/test_drive.h"
#include "runtime/testkit/testkit.h"

namespace {

// Runs the saved-message commands of the Corvid plugin through host code and compares what they
// leave in host variables and on drive T: with fixtures built in memory. lines() and multipart()
// build a message, TestDrive writes it, and the fixture's helpers turn a C++ call into one host
// statement whose status and results are read back. SetUp has to succeed first, since it sets the
// folders where plain file names are looked up and attachments are put. Settings and files last
// through a test, so later checks build on earlier ones.
const std::string kCrLf = "\r\n";

std::string lines(std::initializer_list<std::string> ls) {
  std::string out;
  for (const std::string& l : ls) out += l + kCrLf;
  return out;
}

// A multipart message: a text part, then the given parts, under boundary "b1".
std::string multipart(const std::vector<std::string>& parts, const std::string& extraHeader = "") {
  // The caller's parts carry their own header and empty line. The CR LF written after each part
  // belongs to the delimiter that follows, so a part's content ends without it. extraHeader has to
  // bring its own line end, or the empty line that closes the header is lost.
  std::string m = lines({"From: alice@example.org", "Subject: Parts",
                         "Content-Type: multipart/mixed; boundary=\"b1\""});
  m += extraHeader + kCrLf + "Preamble" + kCrLf;
  m += "--b1" + kCrLf + lines({"Content-Type: text/plain; charset=us-ascii", ""}) + "Hello there" + kCrLf;
  for (const std::string& p : parts) m += "--b1" + kCrLf + p + kCrLf;
  return m + "--b1--" + kCrLf + "Epilogue" + kCrLf;
}

class SavedMessage : public ::testing::Test {
 protected:
  // Declared before the host, so the drive is there before the host starts and goes only after the
  // host is gone.
  TestDrive t;
  testkit::TestHost host{"Corvid"};

  void SetUp() override {
    ASSERT_EQ(host.Problems(), "");
    t.MakeFolder("mail");
    t.MakeFolder("att");
    // Each backslash is doubled twice, once for C++ and once for the host language. The 1 makes CR
    // LF count as one character in header and body texts; the paths are the folder of the messages
    // and the folder for attachments.
    ASSERT_EQ(host.Run("status := Corvid.SetMailFolders(1; \"T:\\\\mail\"; \"T:\\\\att\")"), "");
    ASSERT_EQ(Status(), 0);
  }

  int32_t Status() { return std::stoi(host.Eval("status")); }

  // Runs a line of host code and answers the status it left.
  int32_t Run(const std::string& code) {
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot stand
    // in a function that returns one.
    EXPECT_EQ(host.Run("status := " + code), "") << code;
    return Status();
  }

  int32_t Header(const std::string& file, const std::string& name, std::string* value) {
    host.SetString("name", name);
    int32_t s = Run("Corvid.SavedHeader(\"" + file + "\"; name; value)");
    *value = host.GetTextRaw("value");
    return s;
  }

  int32_t Range(const std::string& command, const std::string& file, int32_t offset,
                int32_t length, std::string* text) {
    int32_t s = Run("Corvid." + command + "(\"" + file + "\"; " + std::to_string(offset) + "; " +
                    std::to_string(length) + "; text)");
    *text = host.GetTextRaw("text");
    return s;
  }

  // Extracts into T:\att (or `folder`); answers the status, the names in `names`.
  int32_t Extract(const std::string& file, int decode, std::vector<std::string>* names,
                  const std::string& folder = "") {
    // The command writes the folder it used back into this variable, so it is set anew on each
    // call. The names array is emptied as well, so that a name from an earlier call cannot pass
    // for a new one.
    host.SetText("folder", folder);
    host.SetStringArray("names", {});
    int32_t s = Run("Corvid.ExtractAttachments(\"" + file + "\"; " + std::to_string(decode) +
                    "; folder; names)");
    *names = host.GetTextArray("names");
    return s;
  }

  std::vector<std::string> FilesIn(const std::string& below) {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(t.Linux(below))) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(SavedMessage, HeaderValues) {
  // 8 + 2039 = 2047 characters, so whatever follows on the line starts a second piece: in one case
  // text that looks like a header, in the other a bare CR LF that looks like the end of the
  // header.
  std::string long1(2047 - 8, 'a');  // "X-Long: " and these fill one line piece exactly
  struct Case {
    const char* what;
    std::string header;  // the header block, without its empty line
    std::string name;
    int32_t status;
    std::string value;
  } cases[] = {
      {"plain", lines({"Subject: Hello"}), "Subject", 0, "Hello"},
      {"any case, colon given", lines({"Content-Type: text/plain"}), "content-type:", 0, "text/plain"},
      {"folded", lines({"Subject: first", " second", "\tthird", "To: x"}), "Subject", 0,
       "first\r second\r\tthird"},
      {"leading blanks dropped", lines({"Subject: \t  spaced"}), "Subject", 0, "spaced"},
      {"lone LF kept", "Subject: a\n b" + kCrLf, "Subject", 0, "a\n b"},
      {"missing", lines({"Subject: x"}), "From", 10022, ""},
      {"empty name", lines({"Subject: x"}), "", 10022, ""},
      {"a prefix is no match", lines({"Subjects: x"}), "Subject", 10022, ""},
      {"header names only in the header", lines({"To: x"}), "Body", 10022, ""},
      // The rest of a long line is never taken for a header line...
      {"long line hides a name", lines({"X-Long: " + long1 + "Subject: fake"}), "Subject", 10022, ""},
      // ...nor for the empty line that ends the header.
      {"long line's line end", lines({"X-Long: " + long1, "Subject: real"}), "Subject", 0, "real"},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same file. The line after the empty line looks like a header on
    // purpose: the search for Body comes back empty only if it stops at the end of the header.
    t.Write("mail\\h.txt", c.header + kCrLf + "Body: not a header" + kCrLf);
    std::string value;
    EXPECT_EQ(Header("h.txt", c.name, &value), c.status) << c.what;
    EXPECT_EQ(value, c.value) << c.what;
  }
}

TEST_F(SavedMessage, SizesAndRanges) {
  std::string header = lines({"From: a@b", "Subject: Sizes"});
  std::string body = lines({"one", "two", "three"});
  t.Write("mail\\s.txt", header + kCrLf + body);
  const int32_t total = int32_t(header.size() + 2 + body.size());
  // Line ends counted as one (the option is on).
  ASSERT_EQ(Run("Corvid.SavedSizes(\"s.txt\"; hs; bs; ts)"), 0);
  // The header is 27 bytes. The last line end is not part of the header text, which takes off 2,
  // and the CR LF between the two lines counts once, which takes off 1 more: 24.
  EXPECT_EQ(std::stoi(host.Eval("hs")), int32_t(header.size()) - 2 - 1);
  EXPECT_EQ(std::stoi(host.Eval("bs")), int32_t(body.size()) - 3);
  EXPECT_EQ(std::stoi(host.Eval("ts")), total);
  std::string text;
  EXPECT_EQ(Range("SavedHeaderText", "s.txt", 0, 1000, &text), 0);
  EXPECT_EQ(text, "From: a@b\rSubject: Sizes");
  EXPECT_EQ(Range("SavedBodyText", "s.txt", 0, 1000, &text), 0);
  EXPECT_EQ(text, "one\rtwo\rthree\r");
  // With CR LF kept.
  ASSERT_EQ(Run("Corvid.SetMailFolders(0; \"\"; \"\")"), 0);
  ASSERT_EQ(Run("Corvid.SavedSizes(\"s.txt\"; hs; bs; ts)"), 0);
  EXPECT_EQ(std::stoi(host.Eval("hs")), int32_t(header.size()) - 2);
  EXPECT_EQ(std::stoi(host.Eval("bs")), int32_t(body.size()));
  EXPECT_EQ(Range("SavedBodyText", "s.txt", 10, 1000, &text), 0);
  EXPECT_EQ(text, "three\r\n");

  // An offset equal to the size is still valid and gives an empty text; one more, or a negative
  // one, is refused with 10019. A length that runs past the end is cut to what is there, but a
  // length of 0 is refused with 10020.
  struct Case {
    int32_t offset, length, status;
    std::string text;
  } raw[] = {
      {0, 4, 0, "From"},
      {total - 2, 100, 0, "\r\n"},
      {total, 10, 0, ""},
      {total + 1, 10, 10019, ""},
      {-1, 10, 10019, ""},
      {0, 0, 10020, ""},
  };
  for (const Case& c : raw) {
    EXPECT_EQ(Range("SavedRawText", "s.txt", c.offset, c.length, &text), c.status) << c.offset;
    EXPECT_EQ(text, c.text) << c.offset;
  }
  EXPECT_EQ(Range("SavedHeaderText", "s.txt", 1000, 1, &text), 10019);
  // At most 32767 bytes a call.
  t.Write("mail\\big.txt", std::string(40000, 'x'));
  EXPECT_EQ(Range("SavedRawText", "big.txt", 0, 100000, &text), 0);
  EXPECT_EQ(text.size(), 32767u);
  // No empty line: no header, the whole file is body.
  t.Write("mail\\nohead.txt", "Subject: x\r\nno blank line");
  ASSERT_EQ(Run("Corvid.SavedSizes(\"nohead.txt\"; hs; bs; ts)"), 0);
  EXPECT_EQ(std::stoi(host.Eval("hs")), 0);
  EXPECT_EQ(std::stoi(host.Eval("bs")), 25);
  // A file that is not there.
  EXPECT_EQ(Run("Corvid.SavedSizes(\"gone.txt\"; hs; bs; ts)"), -43);
  EXPECT_EQ(std::stoi(host.Eval("hs")), -1);
}

TEST_F(SavedMessage, DecodedBodies) {
  // The option is on from SetUp, so a CR LF that survives decoding comes out as CR. The = at the
  // line's end in the first case is a soft break that joins two lines, and the line end before a
  // delimiter or after Base64 data is not part of the body.
  struct Case {
    const char* what;
    std::string message;
    std::string body;
  } cases[] = {
      {"quoted-printable", lines({"Content-Type: text/plain; charset=us-ascii",
                                  "Content-Transfer-Encoding: quoted-printable", "", "caf=E9 =", "au lait"}),
       "caf\xE9 au lait\r"},
      {"base64", lines({"Content-Transfer-Encoding: base64", "", "SGVsbG8="}), "Hello"},
      {"first part of a multipart", multipart({}), "Hello there"},
      {"text before a uuencoded block",
       lines({"Subject: uu", "", "See below", "begin 644 a.txt", "#86)C", "`", "end"}),
       "See below\r"},
      {"only an attachment", lines({"Content-Type: application/octet-stream; name=\"a.bin\"",
                                    "Content-Transfer-Encoding: base64", "", "AAEC"}),
       ""},
  };
  for (const Case& c : cases) {
    t.Write("mail\\d.txt", c.message);
    std::string text;
    EXPECT_EQ(Range("SavedBodyText", "d.txt", 0, 1000, &text), 0) << c.what;
    EXPECT_EQ(text, c.body) << c.what;
    ASSERT_EQ(Run("Corvid.SavedSizes(\"d.txt\"; hs; bs; ts)"), 0);
    EXPECT_EQ(std::stoi(host.Eval("bs")), int32_t(c.body.size())) << c.what;
  }
}

TEST_F(SavedMessage, AttachmentsOfAMultipartMessage) {
  // The Base64 gives the seven bytes 00 01 02 03 04 ff 00. In the second part =3D is an equals
  // sign and the = at the line's end a soft break, so the decoded file reads line=onestill.
  std::string message = multipart({
      lines({"Content-Type: application/octet-stream; name=\"data.bin\"",
             "Content-Transfer-Encoding: base64", "", "AAECAwT/"}) + "AA==",
      lines({"Content-Type: text/plain; charset=us-ascii", "Content-Transfer-Encoding: quoted-printable",
             ""}) + "line=3Done=\r\nstill",
  });
  t.Write("mail\\m.txt", message);
  ASSERT_EQ(Run("Corvid.SavedAttachmentCount(\"m.txt\"; count)"), 0);
  EXPECT_EQ(std::stoi(host.Eval("count")), 2);
  std::vector<std::string> names;
  ASSERT_EQ(Extract("m.txt", 1, &names), 0);
  // The first part, Hello there, is the body and no attachment. A part without a name is called
  // after the message file, with a number and .txt added.
  EXPECT_EQ(names, (std::vector<std::string>{"data.bin", "m.txt1.txt"}));
  EXPECT_EQ(t.Read("att\\data.bin"), std::string("\x00\x01\x02\x03\x04\xff\x00", 7));
  EXPECT_EQ(t.Read("att\\m.txt1.txt"), "line=onestill");
  EXPECT_EQ(host.GetText("folder"), "T:\\att\\");
  // Again: nothing is replaced, every file gets a free name.
  ASSERT_EQ(Extract("m.txt", 1, &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"data1.bin", "m.txt2.txt"}));
  EXPECT_EQ(t.Read("att\\data.bin"), std::string("\x00\x01\x02\x03\x04\xff\x00", 7));
  // Raw: the parts exactly as they stand, without the line end of the next delimiter.
  t.MakeFolder("raw");
  ASSERT_EQ(Extract("m.txt", 0, &names, "T:\\raw"), 0);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(t.Read("raw\\" + names[1]),
            lines({"Content-Type: text/plain; charset=us-ascii",
                   "Content-Transfer-Encoding: quoted-printable", ""}) + "line=3Done=\r\nstill");
}

TEST_F(SavedMessage, NestedPartsKeepEverySubPart) {
  // A nested multipart counts as one attachment: each sub-part is decoded by its own encoding and
  // the results are written one after the other. c2Vjb25k is Base64 for second.
  std::string inner = lines({"Content-Type: multipart/alternative; boundary=\"b2\"", "", "--b2",
                             "Content-Type: text/plain", "", "first", "--b2",
                             "Content-Transfer-Encoding: base64", "", "c2Vjb25k", "--b2--"});
  t.Write("mail\\n.txt", multipart({inner}));
  std::vector<std::string> names;
  ASSERT_EQ(Extract("n.txt", 1, &names), 0);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(t.Read("att\\" + names[0]), "firstsecond");

  // Nesting far deeper than any mail: the walk stops going down and keeps the rest as it stands.
  std::string deep = "deepest";
  // Built from the inside out: d60 encloses the text and d2 ends up outermost, itself a part under
  // the b1 of multipart().
  for (int level = 60; level >= 2; level--) {
    std::string b = "d" + std::to_string(level);
    deep = lines({"Content-Type: multipart/mixed; boundary=\"" + b + "\"", "", "--" + b}) + deep +
           kCrLf + "--" + b + "--";
  }
  t.Write("mail\\deep.txt", multipart({deep}));
  ASSERT_EQ(Extract("deep.txt", 1, &names), 0);
  ASSERT_EQ(names.size(), 1u);
  std::string got = t.Read("att\\" + names[0]);
  EXPECT_NE(got.find("deepest"), std::string::npos);
}

TEST_F(SavedMessage, NamesFromTheMessageAreMadeSafe) {
  // Names are decoded first and cleaned afterwards, so the %2F of the extended case, a slash once
  // decoded, becomes an underscore too. A dot at the start or right after another dot is replaced,
  // while a single dot further on is kept: ../../evil.sh gives ___.__evil.sh. A name that is too
  // long is cut before its extension, to 27 + 4 = 31 characters.
  struct Case {
    const char* what;
    std::string parameter;
    std::string name;
  } cases[] = {
      {"quoted", "name=\"report.pdf\"", "report.pdf"},
      {"unquoted", "name=report.pdf", "report.pdf"},
      {"folders climbed", "name=\"../../evil.sh\"", "___.__evil.sh"},
      {"absolute", "name=\"/etc/passwd\"", "_etc_passwd"},
      {"backslashes and drive", "name=\"C:\\boot.ini\"", "C__boot.ini"},
      {"control and reserved characters", "name=\"a\tb?c*.txt\"", "a_b_c_.txt"},
      {"encoded word", "name=\"=?utf-8?B?w6l0w6kucGRm?=\"", "été.pdf"},
      {"encoded word, Q", "name=\"=?iso-8859-1?Q?caf=E9_noir.txt?=\"", "café noir.txt"},
      {"extended", "name*=utf-8''%C3%A9t%C3%A9%2Fx.pdf", "été_x.pdf"},
      {"continued", "name*0=\"long\"; name*1=\"er.bin\"", "longer.bin"},
      {"too long", "name=\"" + std::string(50, 'n') + ".dat\"", std::string(27, 'n') + ".dat"},
      {"only dots", "name=\"..\"", "__"},
  };
  for (const Case& c : cases) {
    std::string message = multipart({lines({"Content-Type: application/octet-stream; " + c.parameter,
                                            "Content-Transfer-Encoding: base64", "", "eA=="})});
    t.Write("mail\\safe.txt", message);
    // Two cases ask for report.pdf; if the folder were not emptied, the second would get a number
    // in its name. FilesIn has finished its list before the first file is removed.
    for (const std::string& f : FilesIn("att")) std::filesystem::remove(t.Linux("att/" + f));
    std::vector<std::string> names;
    ASSERT_EQ(Extract("safe.txt", 1, &names), 0) << c.what;
    ASSERT_EQ(names.size(), 1u) << c.what;
    if (c.name.empty())
      EXPECT_EQ(names[0], "safe.txt1.txt") << c.what;
    else
      EXPECT_EQ(names[0], c.name) << c.what;
    EXPECT_EQ(FilesIn("att"), std::vector<std::string>{names[0]}) << c.what;  // nothing anywhere else
    EXPECT_EQ(t.Read("att\\" + names[0]), "x") << c.what;
  }
  EXPECT_EQ(FilesIn(""), (std::vector<std::string>{"att", "mail"}));
}

TEST_F(SavedMessage, EncodedBlocksOfASinglePartMessage) {
  // The # announces 3 bytes, and ;VYE and ='=O decode to one and two; the backquote line has
  // length zero, and end closes the block. The plain line between the blocks must not stop the
  // search for the second.
  std::string message = lines({"Subject: two files", "", "Here they are:", "begin 644 one.txt",
                               "#;VYE", "`", "end", "and", "begin 600 two.txt", "#='=O", "`", "end"});
  t.Write("mail\\uu.txt", message);
  t.Write("att\\one.txt", "already here");
  ASSERT_EQ(Run("Corvid.SavedAttachmentCount(\"uu.txt\"; count)"), 0);
  EXPECT_EQ(std::stoi(host.Eval("count")), 2);
  std::vector<std::string> names;
  ASSERT_EQ(Extract("uu.txt", 1, &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"one1.txt", "two.txt"}));
  EXPECT_EQ(t.Read("att\\one.txt"), "already here");
  EXPECT_EQ(t.Read("att\\one1.txt"), "one");
  EXPECT_EQ(t.Read("att\\two.txt"), "two");
  // No parts and no blocks: nothing to extract.
  t.Write("mail\\plain.txt", lines({"Subject: none", "", "just text"}));
  ASSERT_EQ(Run("Corvid.SavedAttachmentCount(\"plain.txt\"; count)"), 0);
  EXPECT_EQ(std::stoi(host.Eval("count")), 0);
  EXPECT_EQ(Extract("plain.txt", 1, &names), 10023);
  EXPECT_TRUE(names.empty());
}

TEST_F(SavedMessage, TenAttachmentsOfALongNamedMessage) {
  std::vector<std::string> parts;
  for (int i = 0; i < 12; i++) parts.push_back(lines({"Content-Type: text/plain", ""}) + "part" + std::to_string(i));
  const std::string file(31, 'L');
  t.Write("mail\\" + file, multipart(parts));
  std::vector<std::string> names;
  ASSERT_EQ(Extract(file, 1, &names), 0);
  ASSERT_EQ(names.size(), 12u);
  // File names are held to 31 characters: 26 + 1 + 4 with a one-digit number, 25 + 2 + 4 from the
  // tenth on. The message's name gives way, so that number and extension stay whole.
  EXPECT_EQ(names[0], std::string(26, 'L') + "1.txt");
  EXPECT_EQ(names[9], std::string(25, 'L') + "10.txt");
  EXPECT_EQ(t.Read("att\\" + names[9]), "part9");
  for (const std::string& n : names) EXPECT_LE(n.size(), 31u);
}

TEST_F(SavedMessage, BadInput) {
  t.Write("mail\\m.txt", multipart({}));
  host.SetLongintArray("longs", {});
  EXPECT_EQ(Run("Corvid.ExtractAttachments(\"m.txt\"; 1; folder; longs)"), 10002);
  // The length of 7 keeps the zero byte and the x in the string. m.txt exists, so a name cut at
  // the zero byte would be found and give 0; -37 is the Mac OS code for a bad name.
  host.SetText("p", std::string("m.txt\0x", 7));
  EXPECT_EQ(Run("Corvid.SavedSizes(p; hs; bs; ts)"), -37);
  // A damaged message: a delimiter without an end, a part without header, a truncated base64.
  t.Write("mail\\bad.txt", lines({"Content-Type: multipart/mixed; boundary=\"z\"", "", "--z",
                                  "no header here", "--z",
                                  "Content-Type: application/octet-stream; name=\"x\"",
                                  "Content-Transfer-Encoding: base64", "", "AAE"}));
  std::vector<std::string> names;
  EXPECT_EQ(Extract("bad.txt", 1, &names), 10023);  // no closing part: nothing counts
  std::string text;
  // The body does not depend on the closing delimiter: the first part, which has no header of its
  // own, is read as text up to the next delimiter.
  EXPECT_EQ(Range("SavedBodyText", "bad.txt", 0, 100, &text), 0);
  EXPECT_EQ(text, "no header here");
}

TEST_F(SavedMessage, FoldersAndDeleting) {
  t.MakeFolder("other");
  ASSERT_EQ(Run("Corvid.GetMailFolders(option; down; ext)"), 0);
  EXPECT_EQ(std::stoi(host.Eval("option")), 1);
  EXPECT_EQ(host.GetText("down"), "T:\\mail\\");
  EXPECT_EQ(host.GetText("ext"), "T:\\att\\");
  // Nothing given: nothing changes.
  ASSERT_EQ(Run("Corvid.SetMailFolders(-1; \"\"; \"\")"), 0);
  ASSERT_EQ(Run("Corvid.GetMailFolders(option; down; ext)"), 0);
  EXPECT_EQ(std::stoi(host.Eval("option")), 1);
  EXPECT_EQ(host.GetText("down"), "T:\\mail\\");
  // A folder that is not there changes nothing either.
  EXPECT_NE(Run("Corvid.SetMailFolders(0; \"T:\\\\nowhere\"; \"\")"), 0);
  ASSERT_EQ(Run("Corvid.GetMailFolders(option; down; ext)"), 0);
  EXPECT_EQ(std::stoi(host.Eval("option")), 1);
  EXPECT_EQ(host.GetText("down"), "T:\\mail\\");
  // The download folder is also where names alone are looked up.
  t.Write("other\\o.txt", lines({"Subject: over there", ""}));
  ASSERT_EQ(Run("Corvid.SetMailFolders(0; \"T:\\\\other\"; \"\")"), 0);
  std::string value;
  EXPECT_EQ(Header("o.txt", "Subject", &value), 0);
  EXPECT_EQ(value, "over there");
  // Deleting: choice 0 in the reader folder, any other in the extraction folder.
  t.Write("att\\x.txt", "x");
  t.Write("other\\x.txt", "x");
  EXPECT_EQ(Run("Corvid.DeleteSavedMessage(\"x.txt\"; 1)"), 0);
  EXPECT_EQ(FilesIn("att"), std::vector<std::string>{});
  EXPECT_EQ(FilesIn("other"), (std::vector<std::string>{"o.txt", "x.txt"}));
  EXPECT_EQ(Run("Corvid.DeleteSavedMessage(\"x.txt\"; 0)"), 0);
  EXPECT_EQ(FilesIn("other"), (std::vector<std::string>{"o.txt"}));
  EXPECT_EQ(Run("Corvid.DeleteSavedMessage(\"x.txt\"; 0)"), -43);
}

}  // namespace
