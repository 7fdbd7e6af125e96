// Outgoing mail against a real SMTP server (aiosmtpd on loopback, port 25 pointed at it):
// messages built from host code arrive with their envelope, headers, body and attachments,
// read back part by part with python's email package and unpacked by munpack.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "plugins/corvid/tests/peer.h"
#include "runtime/mantlet/files/test_drive.h"
#include "runtime/testkit/testkit.h"

extern char** environ;

namespace {

using namespace corvid_test;

const char* const kPython = "/usr/bin/python3";

std::string sinkScript() { return testkit::SourcePath("plugins/corvid/tests/smtp_sink.py"); }

std::string hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out.empty() ? "-" : out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a command prints, and its exit status.
std::string runCapture(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char b[4096];
  size_t n;
  while ((n = fread(b, 1, sizeof b, p)) > 0) out.append(b, n);
  int s = pclose(p);
  if (status) *status = s;
  return out;
}

// aiosmtpd, started on a free loopback port; ends when its standard input closes.
class SmtpSink {
 public:
  SmtpSink() {
    folder_ = std::filesystem::temp_directory_path() / ("corvid-smtp-" + std::to_string(getpid()) +
                                                        "-" + std::to_string(counter_++));
    std::filesystem::create_directory(folder_);
    port_ = FreePort();
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string script = sinkScript(), port = std::to_string(port_), dir = folder_.string();
    char* argv[] = {const_cast<char*>(kPython), const_cast<char*>(script.c_str()),
                    const_cast<char*>("serve"), const_cast<char*>(port.c_str()),
                    const_cast<char*>(dir.c_str()), nullptr};
    if (posix_spawn(&pid_, kPython, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    std::string said;
    char c;
    while (said.size() < 6 && read(out[0], &c, 1) == 1) said += c;  // "ready" once it listens
    ready_ = said == "ready\n";
    close(out[0]);
    winsock::WinSockMapPort(25, port_);
  }
  ~SmtpSink() {
    winsock::WinSockClearPortMap();
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) {
      for (int i = 0; i < 500; i++) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        usleep(10000);
      }
      if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
      }
    }
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  bool ready() const { return ready_; }
  std::string Message(int n) const { return (folder_ / (std::to_string(n) + ".eml")).string(); }
  bool Has(int n) const { return std::filesystem::exists(Message(n)); }
  std::string Envelope(int n) const {
    return readFile((folder_ / (std::to_string(n) + ".env")).string());
  }
  // The message as python's email package reads it.
  std::string Parsed(int n) const {
    return runCapture(std::string(kPython) + " " + sinkScript() + " parse " + Message(n));
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path folder_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
  int stdin_ = -1;
  bool ready_ = false;
};

bool havePeers() { return access(kPython, X_OK) == 0 && access("/usr/bin/munpack", X_OK) == 0; }

std::string allBytes() {
  std::string s;
  for (int round = 0; round < 9; round++)
    for (int b = 0; b < 256; b++) s += char(b);
  return s + ".\r\n.\n..\r.";  // line ends and dots that would end the data if sent as they are
}

class SmtpInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!havePeers()) GTEST_SKIP() << "python3-aiosmtpd or mpack is not installed";
    ASSERT_TRUE(sink.ready());
    ASSERT_EQ(host.Problems(), "");
  }
  int32_t Run(const std::string& script) {
    EXPECT_EQ(host.Run(script), "") << script;
    return host.GetLongint("status");
  }
  TestDrive drive;
  SmtpSink sink;
  testkit::TestHost host{"Corvid"};
};

TEST_F(SmtpInterop, MessageWithBodyAndAttachmentsArrivesPartByPart) {
  std::string binary = allBytes();
  std::string text = "first line\r\n.starts with a dot\r\nlast line without end";
  drive.Write("data.bin", binary);
  drive.Write("caf\xc3\xa9 notes.txt", text);  // a name beyond ASCII goes as an encoded word
  drive.Write("table.txt", "name\tcount\rapples\t3\r");
  host.SetText("body", "Hello,\rhere they are.\n.\nA line of one dot above.\r");
  host.SetText("binPath", drive.Path("data.bin"));
  host.SetText("notesPath", drive.Path("caf\xc3\xa9 notes.txt"));
  host.SetText("tablePath", drive.Path("table.txt"));
  ASSERT_EQ(Run("status := Corvid.MessageNew(m)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageFrom(m; \"Sender <sender@example.org>\"; 0)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageTo(m; \"\\\"Reader, First\\\" <first@example.org>, "
                "O'Brien <ob@example.org>\"; 0)"),
            0);
  ASSERT_EQ(Run("status := Corvid.MessageBcc(m; \"hidden@example.org\"; 0)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageSubject(m; \"Three files\"; 0)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageHeader(m; \"X-Note\"; \"kept as given\"; 0)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageBody(m; body; 0)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageAttachment(m; binPath; 2; 0)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageAttachment(m; notesPath; 0; 0)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageAttachment(m; tablePath; 7; 0)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageSmtpHost(m; \"127.0.0.1\"; 0)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageSend(m)"), 0);
  ASSERT_TRUE(sink.Has(1));
  EXPECT_EQ(sink.Envelope(1),
            "sender@example.org\nfirst@example.org\nob@example.org\nhidden@example.org\n");
  std::string parsed = sink.Parsed(1);
  std::istringstream lines(parsed);
  std::map<std::string, std::string> headers;
  std::vector<std::string> parts;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("part ", 0) == 0) parts.push_back(line);
    else headers[line.substr(0, line.find(':') == std::string::npos ? line.size() : line.find(':'))] = line;
  }
  EXPECT_EQ(headers["header From"], "header From: Sender <sender@example.org>");
  EXPECT_EQ(headers["header To"], "header To: \"Reader, First\" <first@example.org>, O'Brien <ob@example.org>");
  EXPECT_EQ(headers.count("header Bcc"), 0u) << parsed;
  EXPECT_EQ(headers["header Subject"], "header Subject: Three files");
  EXPECT_EQ(headers["header X-Note"], "header X-Note: kept as given");
  EXPECT_EQ(headers["date yes"], "date yes");
  EXPECT_EQ(headers["defects 0"], "defects 0") << parsed;
  ASSERT_EQ(parts.size(), 4u) << parsed;
  EXPECT_EQ(parts[0], "part text/plain us-ascii - " +
                          hex("Hello,\nhere they are.\n.\nA line of one dot above.\n\n"));
  EXPECT_EQ(parts[1], "part application/octet-stream - data.bin " + hex(binary));
  // Sent as it is (the reader gives its lines with LF ends): the line that starts with a dot
  // arrives whole, and the last line, without an end, gets none.
  EXPECT_EQ(parts[2], "part application/octet-stream - caf\xc3\xa9 notes.txt " +
                          hex("first line\n.starts with a dot\nlast line without end"));
  EXPECT_EQ(parts[3].rfind("part application/octet-stream - table.txt ", 0), 0u) << parts[3];
  // The message stays as it was built; sent again, it arrives again.
  ASSERT_EQ(Run("status := Corvid.MessageSend(m)"), 0);
  EXPECT_TRUE(sink.Has(2));
  ASSERT_EQ(Run("status := Corvid.MessageDelete(m)"), 0);

  // munpack, another reader of the same messages, finds the Base64 attachment byte for byte.
  std::string unpacked = drive.Linux("unpacked");
  std::filesystem::create_directory(unpacked);
  int status = 0;
  runCapture("cd " + unpacked + " && /usr/bin/munpack -q -t " + sink.Message(1) + " 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(unpacked + "/data.bin"), binary);
}

TEST_F(SmtpInterop, QuickSendAndTheExample) {
  host.SetText("to", "one@example.org\r\ntwo@example.org");
  host.SetText("subject", "");
  host.SetText("body", "Short and plain.");
  ASSERT_EQ(Run("status := Corvid.SmtpQuickSend(\"127.0.0.1\"; \"me@example.org\"; to; subject; body)"), 0);
  ASSERT_TRUE(sink.Has(1));
  EXPECT_EQ(sink.Envelope(1), "me@example.org\none@example.org\ntwo@example.org\n");
  std::string parsed = sink.Parsed(1);
  EXPECT_NE(parsed.find("header Subject: \n"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("part text/plain us-ascii - " + hex("Short and plain.\n")), std::string::npos)
      << parsed;

  testkit::TestHost fresh{"Corvid", "Bytewell"};
  ASSERT_EQ(fresh.RunFile(testkit::SourcePath("examples/mail.ost")), "");
  EXPECT_EQ(fresh.Output(), "Sent to the SMTP server at 127.0.0.1 port 25, with T:\\mail1-note.txt and "
                           "T:\\mail1-table.txt\n");
  ASSERT_TRUE(sink.Has(2));
  std::string example = sink.Parsed(2);
  EXPECT_NE(example.find("part application/octet-stream - mail1-note.txt " +
                         hex("A note that travels in Base64.\r")),
            std::string::npos)
      << example;
  EXPECT_NE(example.find("part application/mac-binhex40 - mail1-table.txt "), std::string::npos)
      << example;
}

// Each body style as the server receives it: its type, character set and transfer encoding
// read by python's email package, which gives back the bytes of the body.
TEST_F(SmtpInterop, BodyStylesDecodeToTheBody) {
  std::string body = "Caf\x8e au lait\r.a dot line\rand the last one\r";  // host text: Mac Roman
  std::string sent = "Caf\x8e au lait\r\n.a dot line\r\nand the last one\r\n\r\n";
  std::string lf = "Caf\x8e au lait\n.a dot line\nand the last one\n\n";
  struct Case {
    int style;
    std::string part;  // type and charset
    std::string decoded;
  } cases[] = {
      // Quoted-printable keeps the line ends as line ends (the reader gives them as LF);
      // Base64 carries them as bytes.
      {1, "text/plain macintosh", lf},  // 8-bit text: quoted-printable
      {3, "text/plain us-ascii", lf},
      {4, "text/plain us-ascii", sent},
      {5, "text/plain macintosh", lf},
      {6, "text/plain macintosh", sent},
      {7, "text/plain macintosh", lf},
      {0, "application/octet-stream -", lf},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    host.SetTextRaw("body", body);
    ASSERT_EQ(Run("status := Corvid.SetSendOptions(1; " + std::to_string(c.style) + "; 0)"), 0);
    ASSERT_EQ(Run("status := Corvid.SmtpQuickSend(\"127.0.0.1\"; \"me@example.org\"; "
                  "\"you@example.org\"; \"styles\"; body)"),
              0);
    ASSERT_TRUE(sink.Has(++n));
    std::string parsed = sink.Parsed(n);
    EXPECT_NE(parsed.find("part " + c.part + " - " + hex(c.decoded)), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("defects 0"), std::string::npos) << parsed;
  }
  // A line length wraps a 7-bit body: 100 letters at 40 give lines of 40, 40 and 20.
  host.SetTextRaw("body", std::string(100, 'w'));
  ASSERT_EQ(Run("status := Corvid.SetSendOptions(1; 1; 40)"), 0);
  ASSERT_EQ(Run("status := Corvid.SmtpQuickSend(\"127.0.0.1\"; \"me@example.org\"; "
                "\"you@example.org\"; \"wrapped\"; body)"),
            0);
  ASSERT_TRUE(sink.Has(++n));
  EXPECT_NE(sink.Parsed(n).find(hex(std::string(40, 'w') + "\n" + std::string(40, 'w') + "\n" +
                                    std::string(20, 'w') + "\n")),
            std::string::npos)
      << sink.Parsed(n);
}

// An error once the data has begun leaves the server with no message at all.
TEST_F(SmtpInterop, AnErrorDuringTheDataLeavesNoMessage) {
  drive.Write("gone.txt", "soon gone");
  host.SetText("path", drive.Path("gone.txt"));
  ASSERT_EQ(Run("status := Corvid.MessageNew(m)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageFrom(m; \"me@example.org\"; 0)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageTo(m; \"you@example.org\"; 0)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageAttachment(m; path; 2; 0)"), 0);
  ASSERT_EQ(Run("status := Corvid.MessageSmtpHost(m; \"127.0.0.1\"; 0)"), 0);
  std::filesystem::remove(drive.Linux("gone.txt"));
  EXPECT_EQ(Run("status := Corvid.MessageSend(m)"), -43);
  // The server has seen the connection end; a message that follows is its first.
  drive.Write("gone.txt", "back again");
  ASSERT_EQ(Run("status := Corvid.MessageSend(m)"), 0);
  ASSERT_TRUE(sink.Has(1));
  EXPECT_FALSE(sink.Has(2));
  EXPECT_NE(sink.Parsed(1).find(hex("back again")), std::string::npos);
  ASSERT_EQ(Run("status := Corvid.MessageDelete(m)"), 0);
}

}  // namespace
