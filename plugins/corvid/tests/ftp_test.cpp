// The FTP client without a data connection: the listing parser and local names as tables, and
// the control conversation from host code against a scripted server on loopback (greetings,
// multi-line replies, login without a password, reply texts, MACB queries, replies that come
// two in one segment or never end, and a server that has gone).
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "plugins/corvid/ftp/ftp_commands.h"
#include "plugins/corvid/ftp/ftp_session.h"
#include "plugins/corvid/tests/peer.h"
#include "runtime/testkit/testkit.h"

namespace {

using namespace corvid_test;
using corvid::ParseListLine;

// One listing line and what the parser must give back for it. A kind of 255 covers both a line
// that cannot be parsed, with name, size and date blank, and a line with an unknown type letter,
// whose other fields are still filled in, as in the last row.
struct ListCase {
  const char* line;
  uint8_t kind;
  const char* name;
  // 64 bits wide because the huge.img row's 5368709120 does not fit in 32.
  uint64_t size;
  DateValue date;
};

TEST(FtpListing, LinesOfUnixListings) {
  // Passed to the parser in place of the clock, since a line with a time of day carries no year. A
  // day up to and including today gets this year, a later one the year before: Jun 15 gives 2024,
  // Jun 20 gives 2023. Two-digit years split by century: 98 is 1998, 05 is 2005.
  const DateValue today{15, 6, 2024};  // 15 June 2024
  const ListCase cases[] = {
      {"-rw-r--r--   1 owner group     1234 Mar  3 12:30 notes.txt", 0, "notes.txt", 1234, {3, 3, 2024}},
      {"-rw-r--r--   1 owner group     1234 Jul  3 12:30 later.txt", 0, "later.txt", 1234, {3, 7, 2023}},
      {"-rw-r--r--   1 owner group     1234 Jun 20 08:00 soon.txt", 0, "soon.txt", 1234, {20, 6, 2023}},
      {"-rw-r--r--   1 owner group     1234 Jun 15 08:00 today.txt", 0, "today.txt", 1234, {15, 6, 2024}},
      {"drwxr-xr-x   2 owner group     4096 Dec 24  98 old", 1, "old", 4096, {24, 12, 1998}},
      {"drwxr-xr-x   2 owner group     4096 Jan  2  05 newer", 1, "newer", 4096, {2, 1, 2005}},
      {"-rw-r--r--   1 owner group       10 Feb 28  2019 with  two spaces.txt", 0, "with  two spaces.txt", 10, {28, 2, 2019}},
      {"lrwxrwxrwx   1 owner group        7 Oct  1  2020 link -> target", 4, "link -> target", 7, {1, 10, 2020}},
      {"-rw-r--r--   1 owner group  5368709120 May  5  2022 huge.img", 0, "huge.img", 5368709120ull, {5, 5, 2022}},
      // Months are whole fields: a name or a group holding one is not taken for the date.
      {"-rw-r--r--   1 owner Mar        77 Apr  9  2021 January report", 0, "January report", 77, {9, 4, 2021}},
      {"-rw-r--r--   1 owner group      12 Sep 30  2021 Jan 5 notes", 0, "Jan 5 notes", 12, {30, 9, 2021}},
      {"-rw-r--r--   1 owner group      12 sep 30  2021 lower\r", 0, "lower", 12, {30, 9, 2021}},
      {"prw-r--r--   1 owner group       0 Aug  8  2020 fifo", 5, "fifo", 0, {8, 8, 2020}},
      {"total 48", 255, "", 0, {0, 0, 0}},
      {"", 255, "", 0, {0, 0, 0}},
      {"-rw-r--r--   1 owner group     1234 Smarch 3 12:30 x", 255, "", 0, {0, 0, 0}},
      {"?rw-r--r--   1 owner group     1234 Mar  3 12:30 odd", 255, "odd", 1234, {3, 3, 2024}},
  };
  for (const ListCase& c : cases) {
    char name[256];
    // Size and date start with values no row expects, so the rows that want zeros prove that the
    // parser clears its outputs even for a line it rejects.
    uint64_t size = 99;
    DateValue date{9, 9, 9};
    EXPECT_EQ(ParseListLine(c.line, name, 255, &size, &date, today), c.kind) << c.line;
    EXPECT_STREQ(name, c.name) << c.line;
    EXPECT_EQ(size, c.size) << c.line;
    EXPECT_EQ(date.day, c.date.day) << c.line;
    EXPECT_EQ(date.month, c.date.month) << c.line;
    EXPECT_EQ(date.year, c.date.year) << c.line;
  }
  char shortName[8];
  uint64_t size;
  DateValue date;
  // The limit counts characters without the closing zero: 6 gives "a-rath", which takes 7 of the 8
  // bytes. That is also why the table passes 255 for a buffer of 256.
  ParseListLine("-rw-r--r-- 1 o g 1 Mar 3 2020 a-rather-long-name", shortName, 6, &size, &date, today);
  EXPECT_STREQ(shortName, "a-rath");
}

// The name is what follows the last slash, with backslashes and colons turned into underscores so
// that it cannot lead to another folder or drive. When that leaves nothing, or "..", the name
// becomes "download". Long names are cut to 31 characters, as the last row shows.
TEST(FtpListing, LocalNamesFromHostPaths) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"/pub/readme.txt", "readme.txt"},
      {"readme.txt", "readme.txt"},
      {"/pub/..", "download"},
      {"/pub/", "download"},
      {"..\\..\\evil", ".._.._evil"},
      {"C:evil", "C_evil"},
      {"/a/very-long-name-that-runs-past-the-limit.txt", "very-long-name-that-runs-past-t"},
  };
  for (const Case& c : cases) {
    char out[64];
    corvid::SafeLocalName(c.path, out);
    EXPECT_STREQ(out, c.name) << c.path;
  }
}

// A scripted control connection: the greeting, then for each command line read the next
// answer (sent in one piece); an answer of "" closes the connection.
class ScriptedFtpPeer {
 public:
  // The order matters: listening fills in port_, which the mapping needs, and both are in place
  // before the client can connect. The thread takes its own copies of the greeting and answers, as
  // the parameters end with the constructor.
  ScriptedFtpPeer(std::string greeting, std::vector<std::string> answers) {
    listener_ = ListenLoopback(&port_);
    winsock::WinSockMapPort(21, port_);
    thread_ = std::thread([this, greeting, answers] { run(greeting, answers); });
  }
  ~ScriptedFtpPeer() {
    // Joined before the listener is closed, because the thread may still be accepting on it. After
    // a call to Lines() the thread is no longer joinable and this step is skipped.
    if (thread_.joinable()) thread_.join();
    close(listener_);
    winsock::WinSockClearPortMap();
  }
  // The lines the peer read, once it has read them all: a client may close the connection right
  // after its last command, before the peer has taken that command in.
  std::vector<std::string> Lines() {
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> hold(mutex_);
    return lines_;
  }

 private:
  void run(const std::string& greeting, const std::vector<std::string>& answers) {
    int c = AcceptOne(listener_);
    if (c < 0) return;
    SendAllBytes(c, greeting);
    // Bytes read but not yet used as a command. Reads need not match lines: from
    // "NOOP\r\nQUIT\r\n" the first pass takes "NOOP", erases 6 bytes and leaves "QUIT\r\n" for the
    // next.
    std::string pending;
    size_t next = 0;
    for (;;) {
      size_t end;
      while ((end = pending.find("\r\n")) == std::string::npos) {
        std::string more = ReadBytes(c, 1, 5000);
        // Nothing more came from the client, so the conversation is over; an unfinished line in
        // pending is not recorded.
        if (more.empty()) {
          close(c);
          return;
        }
        pending += more;
      }
      {
        std::lock_guard<std::mutex> hold(mutex_);
        // Recorded before an answer is chosen, so a command answered by closing the connection
        // still shows up in Lines().
        lines_.push_back(pending.substr(0, end));
      }
      pending.erase(0, end + 2);
      // Running out of answers closes the connection just as an empty answer does.
      if (next >= answers.size() || answers[next].empty()) break;
      SendAllBytes(c, answers[next++]);
    }
    close(c);
  }
  uint16_t port_ = 0;
  int listener_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Declares the variables as well as logging in, so a test runs it once per host and its later
// scripts reuse session, mode and status.
const char* const kLogin =
    "var session: longint\nvar reply: text\nvar mode, status: integer\n"
    "status := Corvid.FtpLogin(\"127.0.0.1\"; \"carol\"; \"secret\"; session; reply)";

// The third case has a "230 " line inside a 220- greeting: the reply ends at the line that repeats
// its own code followed by a space. Reply texts lose their codes and leading blanks, and each line
// ends in a CR.
TEST(FtpControl, GreetingsAndLogins) {
  struct Case {
    const char* greeting;
    std::vector<std::string> answers;
    int32_t status;
    std::vector<std::string> lines;
    const char* reply;
  } cases[] = {
      {"421 busy\r\n", {}, 10047, {}, ""},
      {"220 hi\r\n", {"230 no password needed\r\n", "221 bye\r\n"}, 0, {"USER carol", "QUIT"},
       "no password needed\r"},
      {"220-Welcome\r\n230 a line with other digits\r\n220 ready\r\n",
       {"331 password\r\n", "230-Hello\r\n  and welcome\r\n230 done\r\n", "221 bye\r\n"}, 0,
       {"USER carol", "PASS secret", "QUIT"}, "Hello\rand welcome\rdone\r"},
      {"220 hi\r\n", {"331 password\r\n", "530 wrong\r\n"}, 10058, {"USER carol", "PASS secret"}, ""},
  };
  for (const Case& c : cases) {
    ScriptedFtpPeer peer(c.greeting, c.answers);
    {
      testkit::TestHost host({"Corvid"});
      ASSERT_EQ(host.Run(kLogin), "");
      EXPECT_EQ(host.GetLongint("status"), c.status) << c.greeting;
      EXPECT_EQ(host.GetText("reply"), c.reply);
      EXPECT_EQ(host.GetLongint("session") != 0, c.status == 0);
      // Run after failed logins too: the 421 and 530 cases expect no QUIT among the peer's lines,
      // so a logout without a session must send nothing.
      ASSERT_EQ(host.Run("status := Corvid.FtpLogout(session)"), "");
    }
    EXPECT_EQ(peer.Lines(), c.lines) << c.greeting;
  }
}

TEST(FtpControl, RepliesInOneSegmentAndMacBinaryQueries) {
  // One answer per command, but the fourth holds two replies, which puts the client one reply
  // behind from there on. The second NOOP makes the peer send the 502 while the client takes the
  // waiting 200; the third brings the 221 and takes the 502, leaving the 221 for the logout.
  ScriptedFtpPeer peer("220 hi\r\n",
                       {"230 in\r\n",
                        "200 MacBinary is Enabled\r\n",
                        "200 macbinary disabled\r\n",
                        "200 first\r\n200 second, in the same segment\r\n",
                        "502 not now\r\n", "221 bye\r\n"});
  testkit::TestHost host({"Corvid"});
  ASSERT_EQ(host.Run(kLogin), "");
  ASSERT_EQ(host.GetLongint("status"), 0);
  // A mode of -1 asks for the setting instead of changing it: MACB goes out without an argument,
  // and the mode is read from the wording of the reply, in upper or lower case.
  ASSERT_EQ(host.Run("mode := -1\nstatus := Corvid.FtpMacBinary(session; mode)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(host.GetLongint("mode"), 1);
  ASSERT_EQ(host.Run("mode := -1\nstatus := Corvid.FtpMacBinary(session; mode)"), "");
  EXPECT_EQ(host.GetLongint("mode"), 0);
  // Two NOOPs: the second one's reply is the one that came behind the first.
  ASSERT_EQ(host.Run("status := Corvid.FtpNoop(session)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  ASSERT_EQ(host.Run("status := Corvid.FtpNoop(session)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  ASSERT_EQ(host.Run("status := Corvid.FtpNoop(session)"), "");
  EXPECT_EQ(host.GetLongint("status"), 10055);  // the 502 answers the third
  ASSERT_EQ(host.Run("status := Corvid.FtpLogout(session)"), "");
  EXPECT_EQ(peer.Lines(), (std::vector<std::string>{"USER carol", "MACB", "MACB", "NOOP", "NOOP", "NOOP",
                                                    "QUIT"}));
}

TEST(FtpControl, AServerThatHasGoneOrNeverEndsItsReply) {
  {
    ScriptedFtpPeer peer("220 hi\r\n", {"230 in\r\n", ""});
    testkit::TestHost host({"Corvid"});
    ASSERT_EQ(host.Run(kLogin), "");
    ASSERT_EQ(host.Run("status := Corvid.FtpNoop(session)"), "");  // the server closes
    // The NOOP that meets the closed connection just has to fail. The next one reports 10069 and
    // sets session to 0, after which a logout finds no session and gives 10004.
    EXPECT_NE(host.GetLongint("status"), 0);
    ASSERT_EQ(host.Run("status := Corvid.FtpNoop(session)"), "");
    EXPECT_EQ(host.GetLongint("status"), 10069);
    EXPECT_EQ(host.GetLongint("session"), 0);
    ASSERT_EQ(host.Run("status := Corvid.FtpLogout(session)"), "");
    EXPECT_EQ(host.GetLongint("status"), 10004);
    EXPECT_EQ(peer.Lines(), (std::vector<std::string>{"USER carol", "NOOP"}));  // no QUIT
  }
  {
    // A reply of 70,004 bytes without a line end: the client must give up with 10032 instead of
    // collecting it without limit.
    ScriptedFtpPeer peer("220 hi\r\n", {"230 in\r\n", "200 " + std::string(70000, 'x'), ""});
    // Declared after the peer and so destroyed before it: the peer's destructor joins a thread
    // that may still be waiting for this client's next command.
    testkit::TestHost host({"Corvid"});
    ASSERT_EQ(host.Run(kLogin), "");
    ASSERT_EQ(host.Run("status := Corvid.FtpNoop(session)"), "");
    EXPECT_EQ(host.GetLongint("status"), 10032);
  }
}

}  // namespace
