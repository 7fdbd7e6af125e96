// The POP3 commands driven from host code against a scripted server on loopback: login and
// logout, mailbox size, listing a range that runs past the mailbox, message text, finding a
// message by its id, and a session whose server has gone.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <gtest/gtest.h>

#include <thread>

#include "plugins/corvid/tests/pop3_peer.h"
#include "runtime/mantlet/files/test_drive.h"
#include "runtime/testkit/testkit.h"

namespace {

using namespace corvid_test;

const char* const kLogin = "status := Corvid.Pop3Login(\"127.0.0.1\"; \"carol\"; \"pw\"; 0; session)";

std::vector<Pop3Step> withLogin(std::vector<Pop3Step> rest) {
  std::vector<Pop3Step> steps = {{"+OK\r\n"}, {"+OK\r\n"}};
  steps.insert(steps.end(), rest.begin(), rest.end());
  return steps;
}

TEST(Pop3Commands, LoginSizeAndLogout) {
  Pop3Peer peer("+OK ready\r\n", withLogin({{"+OK 5 9000\r\n"}, {"+OK bye\r\n"}}));
  testkit::TestHost host({"Corvid"});
  host.SetLongint("session", 0);
  ASSERT_EQ(host.Run(kLogin), "");
  ASSERT_EQ(host.GetLongint("status"), 0);
  EXPECT_NE(host.GetLongint("session"), 0);
  ASSERT_EQ(host.Run("status := Corvid.Pop3MailboxSize(session; count; size)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(host.GetLongint("count"), 5);
  EXPECT_EQ(host.GetLongint("size"), 9000);
  ASSERT_EQ(host.Run("status := Corvid.Pop3Logout(session)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(host.GetLongint("session"), 0);
  ASSERT_EQ(host.Run("status := Corvid.Pop3Noop(session)"), "");  // 0: does nothing
  ASSERT_EQ(host.Run("stranger := 12345\nstatus := Corvid.Pop3Reset(stranger)"), "");
  EXPECT_EQ(host.GetLongint("status"), 10004);
  EXPECT_EQ(peer.Lines(), (std::vector<std::string>{"USER carol", "PASS pw", "STAT", "QUIT"}));
}

TEST(Pop3Commands, FailedLoginLeavesNoSession) {
  Pop3Peer peer("+OK ready\r\n", {{"+OK\r\n"}, {"-ERR wrong\r\n"}});
  testkit::TestHost host({"Corvid"});
  host.SetLongint("session", 77);
  ASSERT_EQ(host.Run(kLogin), "");
  EXPECT_EQ(host.GetLongint("status"), 10011);
  EXPECT_EQ(host.GetLongint("session"), 0);
}

TEST(Pop3Commands, ListRangeRunsToTheEndOfTheMailbox) {
  struct Case {
    int32_t first, last;
    std::vector<int32_t> numbers;
  } cases[] = {{3, 10, {3, 4, 5}}, {7, 9, {5}}, {4, 2, {}}};
  for (const Case& c : cases) {
    std::vector<Pop3Step> steps;
    if (c.last >= c.first) {
      steps.push_back({"+OK 5 500\r\n"});
      for (int32_t n : c.numbers) {
        steps.push_back({"+OK " + std::to_string(n) + " " + std::to_string(100 * n) + "\r\n"});
        steps.push_back({"+OK " + std::to_string(n) + " id-" + std::to_string(n) + "\r\n"});
      }
    }
    steps.push_back({"+OK\r\n"});
    Pop3Peer peer("+OK ready\r\n", withLogin(steps));
    testkit::TestHost host({"Corvid"});
    host.SetLongintArray("sizes", {9});
    host.SetLongintArray("numbers", {9});
    host.SetStringArray("ids", {"old"});
    ASSERT_EQ(host.Run(kLogin), "");
    ASSERT_EQ(host.Run("status := Corvid.Pop3ListRange(session; " + std::to_string(c.first) + "; " +
                       std::to_string(c.last) + "; sizes; numbers; ids)"),
              "");
    EXPECT_EQ(host.GetLongint("status"), 0);
    EXPECT_EQ(host.GetLongintArray("numbers"), c.numbers);
    std::vector<int32_t> sizes;
    std::vector<std::string> ids;
    for (int32_t n : c.numbers) {
      sizes.push_back(100 * n);
      ids.push_back("id-" + std::to_string(n));
    }
    EXPECT_EQ(host.GetLongintArray("sizes"), sizes);
    EXPECT_EQ(host.GetTextArray("ids"), ids);
    ASSERT_EQ(host.Run("status := Corvid.Pop3Logout(session)"), "");
  }
}

TEST(Pop3Commands, MessageInfoAndText) {
  std::string retr = "+OK\r\nSubject: hi\r\n\r\n..body\r\n.\r\n";
  Pop3Peer peer("+OK ready\r\n", withLogin({{"+OK 2 321\r\n"},
                                            {"+OK 2 abc\r\n"},
                                            {"+OK 1 40\r\n"},
                                            {retr},
                                            {"+OK 1 40\r\n"},
                                            {retr},
                                            {"+OK bye\r\n"}}));
  testkit::TestHost host({"Corvid"});
  ASSERT_EQ(host.Run(kLogin), "");
  ASSERT_EQ(host.Run("status := Corvid.Pop3MessageInfo(session; 2; size; id)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(host.GetLongint("size"), 321);
  EXPECT_EQ(host.GetText("id"), "abc");
  ASSERT_EQ(host.Run("status := Corvid.Pop3MessageInfo(session; 0; size; id)"), "");
  EXPECT_EQ(host.GetLongint("status"), 10018);
  host.SetText("text", "old");
  ASSERT_EQ(host.Run("status := Corvid.Pop3MessageText(session; 1; 9; 5; text)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  // The context folds CR LF to CR by default, before the range is taken.
  EXPECT_EQ(host.GetTextRaw("text"), "hi\r\r.");
  ASSERT_EQ(host.Run("status := Corvid.Pop3MessageText(session; 1; 500; 5; text)"), "");
  EXPECT_EQ(host.GetLongint("status"), 10019);
  EXPECT_EQ(host.GetText("text"), "");
  // Refused before anything is sent.
  ASSERT_EQ(host.Run("status := Corvid.Pop3MessageText(session; 1; -1; 5; text)"), "");
  EXPECT_EQ(host.GetLongint("status"), 10019);
  ASSERT_EQ(host.Run("status := Corvid.Pop3MessageText(session; 1; 0; 0; text)"), "");
  EXPECT_EQ(host.GetLongint("status"), 10020);
  ASSERT_EQ(host.Run("status := Corvid.Pop3Logout(session)"), "");
  EXPECT_EQ(peer.Lines(), (std::vector<std::string>{"USER carol", "PASS pw", "LIST 2", "UIDL 2",
                                                    "LIST 1", "RETR 1", "LIST 1", "RETR 1", "QUIT"}));
}

TEST(Pop3Commands, FindUniqueId) {
  std::string uidl = "+OK\r\n1 aaa\r\n2 bbb\r\n3 bbbb\r\n.\r\n";
  Pop3Peer peer("+OK ready\r\n", withLogin({{uidl}, {uidl}, {"+OK bye\r\n"}}));
  testkit::TestHost host({"Corvid"});
  ASSERT_EQ(host.Run(kLogin), "");
  ASSERT_EQ(host.Run("status := Corvid.Pop3FindUniqueId(session; \"bbbb\"; number)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(host.GetLongint("number"), 3);
  ASSERT_EQ(host.Run("status := Corvid.Pop3FindUniqueId(session; \"zzz\"; number)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(host.GetLongint("number"), 0);
  ASSERT_EQ(host.Run("status := Corvid.Pop3Logout(session)"), "");
}

TEST(Pop3Commands, DownloadNeverOverwrites) {
  TestDrive drive;
  drive.Write("Mail\\msg.txt", "kept");
  std::string retr = "+OK\r\nSubject: hi\r\n\r\n..body\r\n.\r\n";
  Pop3Peer peer("+OK ready\r\n", withLogin({{"+OK 1 40\r\n"},
                                            {retr},
                                            {"+OK 1 40\r\n"},
                                            {retr},
                                            {"-ERR no such message\r\n"},
                                            {"+OK bye\r\n"}}));
  testkit::TestHost host({"Corvid"});
  ASSERT_EQ(host.Run(kLogin), "");
  // A new name is taken as it stands.
  host.SetText("path", drive.Path("Mail\\new.txt"));
  ASSERT_EQ(host.Run("status := Corvid.Pop3Download(session; 1; 0; path)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(host.GetText("path"), drive.Path("Mail\\new.txt"));
  EXPECT_EQ(drive.Read("Mail\\new.txt"), "Subject: hi\r\n\r\n.body\r\n");
  // An existing file stays; the message goes to a free variant of its name.
  host.SetText("path", drive.Path("Mail\\msg.txt"));
  ASSERT_EQ(host.Run("status := Corvid.Pop3Download(session; 1; 0; path)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  std::string written = host.GetText("path");
  EXPECT_NE(written, drive.Path("Mail\\msg.txt"));
  EXPECT_EQ(drive.Read("Mail\\msg.txt"), "kept");
  EXPECT_EQ(drive.Read(written.substr(3)), "Subject: hi\r\n\r\n.body\r\n");
  // A failed retrieval leaves no file behind.
  host.SetText("path", drive.Path("Mail\\none.txt"));
  ASSERT_EQ(host.Run("status := Corvid.Pop3Download(session; 9; 0; path)"), "");
  EXPECT_EQ(host.GetLongint("status"), 10021);
  EXPECT_FALSE(std::filesystem::exists(drive.Linux("Mail/none.txt")));
  ASSERT_EQ(host.Run("status := Corvid.Pop3Logout(session)"), "");
}

TEST(Pop3Commands, ServerGoneEndsTheSession) {
  Pop3Peer peer("+OK ready\r\n", {{"+OK\r\n"}, {"+OK\r\n", true}});
  testkit::TestHost host({"Corvid"});
  ASSERT_EQ(host.Run(kLogin), "");
  ASSERT_EQ(host.GetLongint("status"), 0);
  // The server closes once the login is done; wait until our side sees it.
  for (int i = 0; i < 200; i++) {
    ASSERT_EQ(host.Run("status := Corvid.Pop3Noop(session)"), "");
    if (host.GetLongint("status") == 10030) break;
    usleep(10000);
  }
  EXPECT_EQ(host.GetLongint("status"), 10030);
  EXPECT_EQ(host.GetLongint("session"), 0);
}

// CR, LF or NUL in a user name or password would end the line early and let the rest reach
// the server as commands of its own: refused before anything is sent.
TEST(Pop3Commands, LineBreaksInLoginArgumentsAreRefused) {
  Pop3Peer peer("+OK ready\r\n", withLogin({{"+OK bye\r\n"}}));
  testkit::TestHost host({"Corvid"});
  struct Case {
    std::string user, password;
  } cases[] = {
      {"carol\r\nDELE 1", "pw"}, {"carol\nDELE 1", "pw"}, {"carol\rDELE 1", "pw"},
      {std::string("carol\0DELE 1", 12), "pw"}, {"carol", "pw\r\nDELE 1"},
      {"carol", std::string("p\0w", 3)},
  };
  for (int apop = 0; apop < 2; apop++) {
    for (const Case& c : cases) {
      host.SetString("user", c.user);
      host.SetString("password", c.password);
      host.SetLongint("session", 5);
      ASSERT_EQ(host.Run("status := Corvid.Pop3Login(\"127.0.0.1\"; user; password; " +
                         std::to_string(apop) + "; session)"),
                "");
      EXPECT_EQ(host.GetLongint("status"), -50) << c.user << " " << c.password;
      EXPECT_EQ(host.GetLongint("session"), 0);
    }
  }
  ASSERT_EQ(host.Run("text := Corvid.StatusText(-50)"), "");
  EXPECT_EQ(host.GetText("text"), "A parameter is not valid.");
  ASSERT_EQ(host.Run(kLogin), "");
  ASSERT_EQ(host.GetLongint("status"), 0);
  ASSERT_EQ(host.Run("status := Corvid.Pop3Logout(session)"), "");
  EXPECT_EQ(peer.Lines(), (std::vector<std::string>{"USER carol", "PASS pw", "QUIT"}));
}

// Sizes beyond what a longint holds are no sizes: the command's error, never a wrapped number.
TEST(Pop3Commands, SizesBeyondTheLongintRangeAreRefused) {
  Pop3Peer peer("+OK ready\r\n", withLogin({{"+OK 5 4294967295\r\n"},
                                            {"+OK 5 2147483647\r\n"},
                                            {"+OK 2 2147483648\r\n"},
                                            {"+OK 99999999999 10\r\n"},
                                            {"+OK bye\r\n"}}));
  testkit::TestHost host({"Corvid"});
  ASSERT_EQ(host.Run(kLogin), "");
  ASSERT_EQ(host.Run("status := Corvid.Pop3MailboxSize(session; count; size)"), "");
  EXPECT_EQ(host.GetLongint("status"), 10013);
  EXPECT_EQ(host.GetLongint("size"), -1);
  ASSERT_EQ(host.Run("status := Corvid.Pop3MailboxSize(session; count; size)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(host.GetLongint("size"), 2147483647);
  ASSERT_EQ(host.Run("status := Corvid.Pop3MessageInfo(session; 2; size; id)"), "");
  EXPECT_EQ(host.GetLongint("status"), 10014);
  EXPECT_EQ(host.GetLongint("size"), -1);
  ASSERT_EQ(host.Run("status := Corvid.Pop3MailboxSize(session; count; size)"), "");
  EXPECT_EQ(host.GetLongint("status"), 10013);
  ASSERT_EQ(host.Run("status := Corvid.Pop3Logout(session)"), "");
}

// A server that streams a message without end: what is read stops at the size the server
// announced (with room for line ends), the session ends, and the status says the answer was cut.
TEST(Pop3Commands, AnEndlessMessageIsCutAtTheAnnouncedSize) {
  std::string endless = "+OK\r\n";
  while (endless.size() < (size_t(1) << 20)) endless += "more of the same line\r\n";
  for (const char* command : {"Pop3MessageText(session; 1; 0; 10; text)",
                              "Pop3Download(session; 1; 0; path)"}) {
    SCOPED_TRACE(command);
    TestDrive drive;
    Pop3Peer peer("+OK ready\r\n", withLogin({{"+OK 1 100\r\n"}, {endless}}));
    testkit::TestHost host({"Corvid"});
    ASSERT_EQ(host.Run(kLogin), "");
    host.SetText("path", drive.Path("msg.txt"));
    ASSERT_EQ(host.Run(std::string("status := Corvid.") + command), "");
    EXPECT_EQ(host.GetLongint("status"), 10028);
    EXPECT_FALSE(drive.Exists("msg.txt"));
    ASSERT_EQ(host.Run("status := Corvid.Pop3Noop(session)"), "");
    EXPECT_EQ(host.GetLongint("status"), 10030);
  }
}

// A status line that never ends, because it never stops or because it trickles in: the line
// reader gives up at its length bound or at the deadline of the whole line.
TEST(Pop3Commands, StatusLinesThatNeverEnd) {
  {
    Pop3Peer peer(std::string(1 << 20, '+'), {});
    testkit::TestHost host({"Corvid"});
    ASSERT_EQ(host.Run(kLogin), "");
    EXPECT_EQ(host.GetLongint("status"), 10032);
  }
  {
    uint16_t port = 0;
    int listener = ListenLoopback(&port);
    winsock::WinSockMapPort(110, port);
    std::thread trickle([listener] {
      int c = AcceptOne(listener);
      if (c < 0) return;
      // One byte every tenth of a second, for at most ten seconds: each wait is short, the
      // line is not.
      for (int i = 0; i < 100; i++) {
        if (!SendAllBytes(c, "+")) break;
        usleep(100000);
      }
      close(c);
    });
    testkit::TestHost host({"Corvid"});
    ASSERT_EQ(host.Run("status := Corvid.SetTimeout(1)"), "");
    ASSERT_EQ(host.Run(kLogin), "");
    EXPECT_EQ(host.GetLongint("status"), 10064);
    trickle.join();
    close(listener);
    winsock::WinSockClearPortMap();
  }
}

}  // namespace
