// Header values of a range of POP3 messages, read from host code against a scripted server:
// a column for each message carrying one of the headers, none for a message without any, and the
// range checks; and a download beside a file whose name is as long as names go.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <gtest/gtest.h>

#include "plugins/corvid/tests/pop3_peer.h"
#include "runtime/mantlet/files/test_drive.h"
#include "runtime/testkit/testkit.h"

namespace {

using namespace corvid_test;

// Host arrays count from 1 here. The empty second name still gets a row in the results, and the
// lower-case "from" checks that header names match in any case. The result arrays start without
// elements and get their size from the call.
const char* const kSetUp =
    "status := Corvid.Pop3Login(\"127.0.0.1\"; \"carol\"; \"pw\"; 0; session)\n"
    "array names: string(40)[3]\n"
    "names[1] := \"Subject\"\n"
    "names[2] := \"\"\n"
    "names[3] := \"from\"\n"
    "array numbers: longint[0]\n"
    "array ids: string(80)[0]\n"
    "array values: text[0, 0]\n";

// The two answers are for USER and PASS. The peer answers by position, whatever the command says,
// so the steps that follow must keep the order in which the plugin sends its commands.
std::vector<Pop3Step> withLogin(std::vector<Pop3Step> rest) {
  std::vector<Pop3Step> steps = {{"+OK\r\n"}, {"+OK\r\n"}};
  steps.insert(steps.end(), rest.begin(), rest.end());
  return steps;
}

// Message 1 has both headers, message 2 neither, message 3 From alone. The id is asked for after a
// header block that matched, so no id answer stands between the second and third blocks.
TEST(Pop3HeaderValues, ColumnsForMessagesWithTheHeaders) {
  Pop3Peer peer("+OK ready\r\n",
                withLogin({{"+OK 3 900\r\n"},
                           {"+OK\r\nSubject: first\r\n folded\r\nFrom: a@x\r\n\r\n.\r\n"},
                           {"+OK 1 uid-one\r\n"},
                           {"+OK\r\nTo: nobody\r\n\r\n.\r\n"},
                           {"+OK\r\nFROM: c@x\r\n\r\n.\r\n"},
                           {"-ERR no ids today\r\n"},
                           {"+OK bye\r\n"}}));
  testkit::TestHost host({"Corvid"});
  ASSERT_EQ(host.Problems(), "");
  ASSERT_EQ(host.Run(kSetUp), "");
  ASSERT_EQ(host.GetLongint("status"), 0);
  // The range 1 to 9 is cut to the 3 messages of the mailbox. values is indexed by header, then by
  // column, so size(values[1]) counts the messages that were kept.
  ASSERT_EQ(host.Run("status := Corvid.Pop3HeaderValues(session; 1; 9; names; numbers; ids; values)\n"
                     "rows := size(values)\n"
                     "columns := size(values[1])\n"
                     "s1 := values[1][1]\nf1 := values[3][1]\nf2 := values[3][2]\ns2 := values[1][2]\n"
                     "gap := values[2][1]"),
            "")
      << "2-D access";
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(host.GetLongintArray("numbers"), (std::vector<int32_t>{1, 3}));
  // A refused UIDL costs message 3 its id, but neither its column nor the status 0 of the call.
  EXPECT_EQ(host.GetTextArray("ids"), (std::vector<std::string>{"uid-one", ""}));
  EXPECT_EQ(host.GetInteger("rows"), 3);
  EXPECT_EQ(host.GetInteger("columns"), 2);
  // The fold stays in the value as a CR and the space that began the next line; the LF is gone.
  EXPECT_EQ(host.GetText("s1"), "first\r folded");
  EXPECT_EQ(host.GetText("f1"), "a@x");
  EXPECT_EQ(host.GetText("f2"), "c@x");
  EXPECT_EQ(host.GetText("s2"), "");
  EXPECT_EQ(host.GetText("gap"), "");
  ASSERT_EQ(host.Run("status := Corvid.Pop3Logout(session)"), "");
  EXPECT_EQ(peer.Lines(), (std::vector<std::string>{"USER carol", "PASS pw", "STAT", "TOP 1 0",
                                                    "UIDL 1", "TOP 2 0", "TOP 3 0", "UIDL 3",
                                                    "QUIT"}));
}

TEST(Pop3HeaderValues, RangeAndArrayChecks) {
  // A case without steps leaves the peer just the logout's answer, so a check that asked the
  // server first would use that up. The first case needs the count of 5 to see that 7 is too high.
  // The empty range 3 to 2 is no error and gives 0.
  struct Case {
    const char* what;
    std::string call;
    std::vector<Pop3Step> steps;  // after the login
    int32_t status;
  } cases[] = {
      {"first past the mailbox", "session; 7; 9; names; numbers; ids; values", {{"+OK 5 100\r\n"}}, 10018},
      {"first below 1", "session; 0; 9; names; numbers; ids; values", {}, 10018},
      {"last below first", "session; 3; 2; names; numbers; ids; values", {}, 0},
      {"numbers not longints", "session; 1; 2; names; ids; ids; values", {}, 10002},
      {"values not two-dimensional", "session; 1; 2; names; numbers; ids; ids", {}, 10002},
  };
  for (const Case& c : cases) {
    std::vector<Pop3Step> steps = withLogin(c.steps);
    steps.push_back({"+OK bye\r\n"});
    Pop3Peer peer("+OK ready\r\n", steps);
    testkit::TestHost host({"Corvid"});
    ASSERT_EQ(host.Run(kSetUp), "") << c.what;
    ASSERT_EQ(host.Run("status := Corvid.Pop3HeaderValues(" + c.call + ")"), "") << c.what;
    EXPECT_EQ(host.GetLongint("status"), c.status) << c.what;
    ASSERT_EQ(host.Run("status := Corvid.Pop3Logout(session)"), "");
  }
}

TEST(Pop3Download, LongExistingNameGetsAFittingVariant) {
  TestDrive drive;
  // A variant stays at 31 characters by giving up the last n for a digit: 26 n, then "1", then
  // ".txt".
  const std::string name = std::string(27, 'n') + ".txt";  // 31 characters
  drive.Write("Mail\\" + name, "kept");
  std::string retr = "+OK\r\nSubject: hi\r\n\r\nbody\r\n.\r\n";
  Pop3Peer peer("+OK ready\r\n", withLogin({{"+OK 1 40\r\n"}, {retr}, {"+OK 1 40\r\n"}, {retr}, {"+OK bye\r\n"}}));
  testkit::TestHost host({"Corvid"});
  ASSERT_EQ(host.Run("status := Corvid.Pop3Login(\"127.0.0.1\"; \"carol\"; \"pw\"; 0; session)"), "");
  std::vector<std::string> written;
  for (int i = 0; i < 2; i++) {
    // Set again in each round because the call replaces path with the name it wrote. By the second
    // round variant 1 exists too, so the download has to move on to 2.
    host.SetText("path", drive.Path("Mail\\" + name));
    ASSERT_EQ(host.Run("status := Corvid.Pop3Download(session; 1; 0; path)"), "");
    ASSERT_EQ(host.GetLongint("status"), 0) << i;
    written.push_back(host.GetText("path"));
    // substr(3) drops the drive letter, colon and backslash, since Read takes a path inside the
    // drive.
    EXPECT_EQ(drive.Read(written.back().substr(3)), "Subject: hi\r\n\r\nbody\r\n");
  }
  EXPECT_EQ(written[0], drive.Path("Mail\\" + std::string(26, 'n') + "1.txt"));
  EXPECT_EQ(written[1], drive.Path("Mail\\" + std::string(26, 'n') + "2.txt"));
  EXPECT_EQ(drive.Read("Mail\\" + name), "kept");
  ASSERT_EQ(host.Run("status := Corvid.Pop3Logout(session)"), "");
}

}  // namespace
