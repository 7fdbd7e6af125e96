// The POP3 commands and the saved-message reader against dovecot's POP3 server, started on a
// loopback port with its own configuration in a scratch folder, its maildir filled with messages
// made by Python's email package. Every header value is compared with what Python reads and every
// extracted file byte for byte with its original. Skipped when dovecot or python3 is missing.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <map>
#include <sstream>

#include "plugins/corvid/tests/dovecot.h"
#include "runtime/mantlet/files/test_drive.h"
#include "runtime/testkit/testkit.h"

namespace {

using namespace corvid_test;

constexpr const char* kPython = "/usr/bin/python3";

// A file that cannot be opened reads as an empty string with no error, so a missing original shows
// up later as a mismatch. Binary mode passes CR LF pairs through unchanged.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes two digits at a time: "c3a9" gives the bytes C3 and A9, and an odd last digit is dropped.
// Hex lets a header value hold tabs and line ends without breaking the tab-separated manifest.
std::string unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// args[0] must be a path, since posix_spawn does not search PATH. The call waits for the child, so
// files it writes are complete on return; -1 stands for a failed start or a child ended by a
// signal.
int runProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Attachment {
  std::string name;  // "-": a numbered name
  std::string bytes;
};

struct Fixture {
  std::string file;                                  // the maildir file
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<Attachment> attachments;
};

// The server, its maildir filled by the fixture script, and what the script says of each message.
class Dovecot : public DovecotServer {
 public:
  // Either early return leaves `fixtures` empty and the server unstarted, which SetUp of the tests
  // notices by the fixture count. The manifest is read before Start because dovecot renames
  // maildir files when their flags change.
  Dovecot() {
    if (dir().empty()) return;
    if (runProgram({kPython, testkit::SourcePath("plugins/corvid/tests/mail_fixtures.py"), dir()}) != 0)
      return;
    readManifest();
    Start();
  }

  std::map<std::string, Fixture> fixtures;  // by number of the manifest
  // The key is the name in the manifest, without the ":2," that the file on disk carries.
  std::map<std::string, std::string> files;  // maildir file name -> bytes

 private:
  // Tab-separated lines: "message", number, file name; "header", number, header name, value in
  // hex; "attachment", number, name, path of the original. The number ties the lines of one
  // message together. Attachments keep their order here, and the comparison with the extracted
  // files depends on it.
  void readManifest() {
    std::istringstream in(readFile(dir() + "/manifest.txt"));
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> f;
      std::stringstream fields(line);
      std::string x;
      while (std::getline(fields, x, '\t')) f.push_back(x);
      if (f.size() < 3) continue;
      if (f[0] == "message") {
        fixtures[f[1]].file = f[2];
        // ":2," is the maildir suffix of a message with no flags set.
        files[f[2]] = readFile(maildir() + "/cur/" + f[2] + ":2,");
      } else if (f[0] == "header" && f.size() == 4) {
        fixtures[f[1]].headers.push_back({f[2], unhex(f[3])});
      } else if (f[0] == "attachment" && f.size() == 4) {
        fixtures[f[1]].attachments.push_back({f[2], readFile(f[3])});
      }
    }
  }
};

class Pop3Dovecot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kDovecotProgram, X_OK) != 0 || access(kPython, X_OK) != 0)
      GTEST_SKIP() << "dovecot or python3 is not installed";
    server = std::make_unique<Dovecot>();
    // Checked before Ready, because a failed fixture script also means that the server was not
    // started, and this message then names the real cause.
    ASSERT_EQ(server->fixtures.size(), 4u) << "the fixtures were not made";
    ASSERT_TRUE(server->Ready()) << "dovecot did not come up:\n" << server->Log();
    // Corvid.Pop3Login takes no port, so port 110 has to lead to dovecot's own port before the
    // first login.
    winsock::WinSockMapPort(110, server->port());
    host = std::make_unique<testkit::TestHost>(std::initializer_list<std::string>{"Corvid"});
    ASSERT_EQ(host->Problems(), "");
    t.MakeFolder("mail");
    t.MakeFolder("att");
    ASSERT_EQ(Run("Corvid.SetMailFolders(0; \"T:\\\\mail\"; \"T:\\\\att\")"), 0);
  }
  // Also runs after a skip or a failed SetUp, when host and server may still be null, which reset
  // accepts. The host goes first, while the port map and the server it may be connected to still
  // exist.
  void TearDown() override {
    host.reset();
    winsock::WinSockClearPortMap();
    server.reset();
  }

  // Keeps two results apart: the text from host->Run is empty when the code itself ran, while the
  // status of the Corvid call, such as 0 or 10011, is left in st and returned.
  int32_t Run(const std::string& code) {
    EXPECT_EQ(host->Run("st := " + code), "") << code;
    return std::stoi(host->Eval("st"));
  }
  // The password travels as a host variable, so its characters need no escaping in the code.
  // session is zeroed first, so a nonzero value afterwards comes from this login.
  int32_t Login(const std::string& password, int apop) {
    host->SetString("password", password);
    host->SetLongint("session", 0);
    return Run("Corvid.Pop3Login(\"127.0.0.1\"; \"carol\"; password; " + std::to_string(apop) +
               "; session)");
  }
  int32_t Eval(const std::string& e) { return std::stoi(host->Eval(e)); }

  TestDrive t;
  std::unique_ptr<Dovecot> server;
  std::unique_ptr<testkit::TestHost> host;
};

// One session runs through the whole test, and later steps use what earlier ones found: the ids of
// the listing, and fixtureOf, which ties dovecot's message numbers to those of the manifest.
TEST_F(Pop3Dovecot, MailboxMessagesAndAttachments) {
  ASSERT_EQ(Login(server->password, 0), 0) << server->Log();
  ASSERT_EQ(Run("Corvid.Pop3MailboxSize(session; count; size)"), 0);
  ASSERT_EQ(Eval("count"), 4);
  size_t total = 0;
  for (auto& f : server->files) total += f.second.size();
  // POP3 sizes count line ends as CR LF, so this sum of file sizes agrees because the fixture
  // files already hold CR LF.
  EXPECT_EQ(size_t(Eval("size")), total);

  host->SetLongintArray("sizes", {});
  host->SetLongintArray("numbers", {});
  host->SetStringArray("ids", {});
  // The mailbox ends at 4, so the range 1 to 10 is cut to four entries.
  ASSERT_EQ(Run("Corvid.Pop3ListRange(session; 1; 10; sizes; numbers; ids)"), 0);
  EXPECT_EQ(host->GetLongintArray("numbers"), (std::vector<int32_t>{1, 2, 3, 4}));
  std::vector<std::string> ids = host->GetTextArray("ids");
  ASSERT_EQ(ids.size(), 4u);
  // Message numbers start at 1 and the C++ vector at 0: message 2 has ids[1], and the search for
  // ids[2] below must find 3.
  ASSERT_EQ(Run("Corvid.Pop3MessageInfo(session; 2; one; id)"), 0);
  EXPECT_EQ(host->GetText("id"), ids[1]);
  host->SetString("wanted", ids[2]);
  ASSERT_EQ(Run("Corvid.Pop3FindUniqueId(session; wanted; found)"), 0);
  EXPECT_EQ(Eval("found"), 3);

  // Every message downloaded, matched with its fixture by its bytes.
  std::map<int, std::string> fixtureOf;
  for (int n = 1; n <= 4; n++) {
    host->SetText("path", "");
    // The 0 asks for the whole message. With an empty path Corvid chooses the file name and
    // returns it relative to the mail folder.
    ASSERT_EQ(Run("Corvid.Pop3Download(session; " + std::to_string(n) + "; 0; path)"), 0);
    std::string path = host->GetText("path");
    std::string bytes = t.Read("mail\\" + path);
    for (auto& f : server->fixtures)
      if (server->files[f.second.file] == bytes) fixtureOf[n] = f.first;
    // Dovecot's numbering order is not assumed. Without a match, the lookup below would go on with
    // an empty fixture and check next to nothing.
    ASSERT_TRUE(fixtureOf.count(n)) << "message " << n << " differs from every original";
    EXPECT_EQ(size_t(host->GetLongintArray("sizes")[size_t(n - 1)]), bytes.size());

    const Fixture& f = server->fixtures[fixtureOf[n]];
    for (auto& [name, value] : f.headers) {
      host->SetString("name", name);
      ASSERT_EQ(Run("Corvid.SavedHeader(path; name; value)"), 0) << name;
      EXPECT_EQ(host->GetTextRaw("value"), value) << "message " << n << " " << name;
    }
    ASSERT_EQ(Run("Corvid.SavedAttachmentCount(path; acount)"), 0);
    EXPECT_EQ(Eval("acount"), int32_t(f.attachments.size()));
    host->SetText("folder", "");
    host->SetTextArray("names", {});
    // folder is empty, so the files land in the attachment folder given in SetUp.
    int32_t s = Run("Corvid.ExtractAttachments(path; 1; folder; names)");
    std::vector<std::string> names = host->GetTextArray("names");
    if (f.attachments.empty()) {
      EXPECT_EQ(s, 10023);
      continue;
    }
    ASSERT_EQ(s, 0) << "message " << n;
    ASSERT_EQ(names.size(), f.attachments.size()) << "message " << n;
    for (size_t i = 0; i < names.size(); i++) {
      // For "-" the name is Corvid's own and is not compared; the bytes still are, at the same
      // position in the list.
      if (f.attachments[i].name != "-") EXPECT_EQ(names[i], f.attachments[i].name);
      EXPECT_EQ(t.Read("att\\" + names[i]), f.attachments[i].bytes) << names[i];
    }
  }

  // The header block alone, and part of a message's text.
  host->SetText("path", "");
  ASSERT_EQ(Run("Corvid.Pop3Download(session; 1; 1; path)"), 0);
  const std::string& first = server->files[server->fixtures[fixtureOf[1]].file];
  // The expected text includes the blank line: the position of the first CR LF CR LF plus its 4
  // bytes.
  EXPECT_EQ(t.Read("mail\\" + host->GetText("path")), first.substr(0, first.find("\r\n\r\n") + 4));
  // The offset counts from 0, so 10 and 50 give bytes 10 to 59.
  ASSERT_EQ(Run("Corvid.Pop3MessageText(session; 1; 10; 50; text)"), 0);
  EXPECT_EQ(host->GetTextRaw("text"), first.substr(10, 50));

  // Header values of the whole mailbox in one call.
  ASSERT_EQ(host->Run("array hnames: string(40)[2]\nhnames[1] := \"Subject\"\nhnames[2] := \"Message-ID\"\n"
                      "array hnumbers: longint[0]\narray hids: string(80)[0]\narray hvalues: text[0, 0]"),
            "");
  ASSERT_EQ(Run("Corvid.Pop3HeaderValues(session; 1; 4; hnames; hnumbers; hids; hvalues)"), 0);
  EXPECT_EQ(host->GetLongintArray("hnumbers"), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(host->GetTextArray("hids"), ids);
  for (int n = 1; n <= 4; n++) {
    const Fixture& f = server->fixtures[fixtureOf[n]];
    for (auto& [name, value] : f.headers) {
      // Rows follow hnames, from 1; 0 marks a header that was not asked for.
      int row = name == "Subject" ? 1 : name == "Message-ID" ? 2 : 0;
      if (!row) continue;
      // The column equals the message number because hnumbers came back as 1 to 4 without gaps.
      ASSERT_EQ(host->Run("v := hvalues[" + std::to_string(row) + "][" + std::to_string(n) + "]"), "");
      EXPECT_EQ(host->GetTextRaw("v"), value) << n << " " << name;
    }
  }

  // Deleting a range, then taking it back.
  ASSERT_EQ(Run("Corvid.Pop3DeleteRange(session; 2; 3)"), 0);
  ASSERT_EQ(Run("Corvid.Pop3MailboxSize(session; count; size)"), 0);
  EXPECT_EQ(Eval("count"), 2);
  // POP3 removes marked messages at QUIT, so a reset before that brings the count back to 4.
  ASSERT_EQ(Run("Corvid.Pop3Reset(session)"), 0);
  ASSERT_EQ(Run("Corvid.Pop3MailboxSize(session; count; size)"), 0);
  EXPECT_EQ(Eval("count"), 4);
  EXPECT_EQ(Run("Corvid.Pop3Noop(session)"), 0);
  EXPECT_EQ(Run("Corvid.Pop3Logout(session)"), 0);
  EXPECT_EQ(Eval("session"), 0);
}

TEST_F(Pop3Dovecot, LoginsBothWays) {
  // Status 10031 is also what a greeting without a stamp gives; the APOP case that succeeds shows
  // that dovecot does send one.
  struct Case {
    const char* what;
    std::string password;
    int apop;
    int32_t status;
  } cases[] = {
      {"plain", server->password, 0, 0},
      {"APOP", server->password, 1, 0},
      {"wrong password", "nope", 0, 10011},
      {"wrong APOP digest", "nope", 1, 10031},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Login(c.password, c.apop), c.status) << c.what << "\n" << server->Log();
    if (c.status != 0) {
      EXPECT_EQ(Eval("session"), 0) << c.what;
      continue;
    }
    ASSERT_EQ(Run("Corvid.Pop3MailboxSize(session; count; size)"), 0) << c.what;
    EXPECT_EQ(Eval("count"), 4) << c.what;
    EXPECT_EQ(Run("Corvid.Pop3Logout(session)"), 0) << c.what;
  }
}

TEST_F(Pop3Dovecot, ExampleScript) {
  std::string script = readFile(testkit::SourcePath("examples/pop.ost"));
  const std::string blank = "password := \"\"\n";
  size_t at = script.find(blank);
  // The search text includes the closing quote and line end, so a script with a password already
  // filled in does not match.
  ASSERT_NE(at, std::string::npos);
  script.replace(at, blank.size(), "password := \"" + server->password + "\"\n");
  ASSERT_EQ(host->Run(script), "");
  std::string out = host->Output();
  EXPECT_NE(out.find("carol at 127.0.0.1: 4 messages"), std::string::npos) << out;
  EXPECT_NE(out.find("  Subject: Files\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  From: bob@example.org\n"), std::string::npos) << out;
  // A hex escape in C++ runs on through hex digits; these end because v, s and the dot are none. A
  // letter from a to f right after one would need a split literal.
  EXPECT_NE(out.find("data.bin, Message2.txt1.txt, na\xC3\xAFve.png, r\xC3\xA9sum\xC3\xA9.pdf"), std::string::npos) << out;
  EXPECT_NE(out.find("photo.jpg, sheet.dat"), std::string::npos) << out;
  EXPECT_NE(out.find("  No attachments"), std::string::npos) << out;
  EXPECT_EQ(out.find(server->password), std::string::npos);
}

}  // namespace
