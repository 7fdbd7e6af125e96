// The POP3 session against a scripted server on loopback: greetings with and without an APOP
// stamp, both logins, the numbered exchanges, multi-line answers into files (dot-unstuffing and
// the end line, also split over receives), error answers, a server that closes mid-message, and
// a silent server timed out on the virtual clock.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <gtest/gtest.h>

#include "host/mantlet/events.h"
#include "plugins/corvid/mail/pop3_session.h"
#include "plugins/corvid/tests/harness.h"
#include "plugins/corvid/tests/pop3_peer.h"

namespace {

using namespace corvid_test;
using corvid::Pop3Session;

constexpr uint32_t kLoopback = 0x7F000001;

class Pop3 : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drops events left over from an earlier test before the plugin starts.
    FlushEvents(kEveryEvent);
    plugin.Start();
  }
  void TearDown() override {
    plugin.Stop();
    // Switched back here and not in the test itself, so that a test that stops at a failed ASSERT
    // does not leave the virtual clock on for the next one.
    UseVirtualEventClock(false);
    FlushEvents(kEveryEvent);
    // Counted last, once the plugin has stopped; a test must have deleted its sessions by then.
    EXPECT_EQ(winsock::WinSockOpenSocketCount(), 0);
  }
  // A session connected to the peer; the greeting's status in `status`.
  Pop3Session* Connect(corvid::Status* status, int16_t timeout = 10) {
    // The caller owns the session and deletes it even when the connect fails, as the refused
    // greeting below does.
    Pop3Session* s = new Pop3Session(timeout);
    *status = corvid::Pop3Connect(s, kLoopback);
    return s;
  }
  // The "<no file>" text keeps a file that cannot be opened apart from an empty one, which gives
  // "".
  static std::string FileText(const corvid::ToolkitFileRef& file) {
    std::unique_ptr<corvid::FileRefStream> in;
    if (corvid::OpenFileRefStream(file, "rb", &in)) return "<no file>";
    std::string out;
    uint8_t buffer[4096];
    int64_t n;
    while ((n = in->Read(buffer, sizeof buffer)) > 0) out.append(reinterpret_cast<char*>(buffer), size_t(n));
    in->Close();
    return out;
  }
  Plugin plugin;
};

// The cases expect the first '>' to end the search and the nearest '<' before it to start the
// stamp: "<<x<y@z>" gives "<y@z>". A '>' that comes before any '<' means no stamp, even when a
// whole group follows.
TEST(ApopStamp, FirstCompleteGroup) {
  struct Case {
    std::string line;
    bool found;
    std::string stamp;
  } cases[] = {
      {"+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>\r\n", true,
       "<1896.697170952@dbc.mtview.ca.us>"},
      {"+OK <a@b> and <c@d>\r\n", true, "<a@b>"},
      {"+OK <<x<y@z> tail\r\n", true, "<y@z>"},
      {"+OK > then <a@b>\r\n", false, ""},
      {"+OK no stamp\r\n", false, ""},
      {"+OK <open only\r\n", false, ""},
  };
  for (const Case& c : cases) {
    // Both start at 99, so a find that leaves them unset does not pass by way of zeros.
    uint16_t offset = 99, length = 99;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(c.line.data());
    EXPECT_EQ(corvid::FindApopStamp(bytes, uint32_t(c.line.size()), &offset, &length), c.found)
        << c.line;
    if (c.found) {
      EXPECT_EQ(c.line.substr(offset, length), c.stamp);
    }
  }
}

TEST_F(Pop3, UserAndPassLogin) {
  // Declared before the session is made, and the session must be deleted before the peer goes out
  // of scope: the peer's destructor joins a thread that keeps reading until the client closes.
  Pop3Peer peer("+OK ready\r\n", {{"+OK user\r\n"}, {"+OK pass\r\n"}, {"+OK bye\r\n"}});
  corvid::Status s;
  Pop3Session* session = Connect(&s);
  ASSERT_EQ(s, 0);
  EXPECT_EQ(corvid::Pop3Login(session, "carol", "s3cret", false), 0);
  EXPECT_TRUE(session->loggedIn);
  // A second login on a logged-in session is refused locally; the recorded lines show no second
  // USER.
  EXPECT_EQ(corvid::Pop3Login(session, "carol", "s3cret", false), 10008);
  // Nothing of the password stays in the session.
  std::string kept(reinterpret_cast<char*>(session->buffer), sizeof session->buffer);
  // The whole buffer is searched, not just its used part, because the PASS line was put together
  // for sending and must have been wiped afterwards.
  EXPECT_EQ(kept.find("s3cret"), std::string::npos);
  delete session;  // logged in: says QUIT
  EXPECT_EQ(peer.Lines(), (std::vector<std::string>{"USER carol", "PASS s3cret", "QUIT"}));
}

// APOP sends the MD5 of the stamp, angle brackets included, followed by the password, as 32 hex
// digits. It is one command, so a single answer stands before the one for QUIT.
TEST_F(Pop3, ApopLoginSendsTheDigestNotThePassword) {
  Pop3Peer peer("+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>\r\n",
                {{"+OK maildrop has 1 message\r\n"}, {"+OK bye\r\n"}});
  corvid::Status s;
  Pop3Session* session = Connect(&s);
  ASSERT_EQ(s, 0);
  EXPECT_GT(session->stampLength, 0);
  EXPECT_EQ(corvid::Pop3Login(session, "mrose", "tanstaaf", true), 0);
  EXPECT_EQ(session->stampLength, 0);  // used once
  std::string kept(reinterpret_cast<char*>(session->buffer), sizeof session->buffer);
  EXPECT_EQ(kept.find("tanstaaf"), std::string::npos);
  EXPECT_EQ(corvid::Pop3Quit(session), 0);
  // After QUIT the stamp is gone: a second APOP login sends nothing.
  EXPECT_EQ(corvid::Pop3Login(session, "mrose", "tanstaaf", true), 10031);
  EXPECT_FALSE(session->loggedIn);
  // The session has already quit, so deleting it sends no second QUIT; the list below has one.
  delete session;
  EXPECT_EQ(peer.Lines(),
            (std::vector<std::string>{"APOP mrose c4c9334bac560ecc979e58001b3e22fb", "QUIT"}));
}

TEST_F(Pop3, GreetingsAndLoginFailures) {
  {
    // Each block has its own peer, whose destructor clears the port map before the next block's
    // peer sets it again.
    Pop3Peer peer("-ERR go away\r\n", {});
    corvid::Status s;
    delete Connect(&s);
    EXPECT_EQ(s, 10009);
  }
  {
    // No stamp: APOP is refused without a word to the server.
    Pop3Peer peer("+OK ready\r\n", {});
    corvid::Status s;
    Pop3Session* session = Connect(&s);
    ASSERT_EQ(s, 0);
    EXPECT_EQ(corvid::Pop3Login(session, "carol", "pw", true), 10031);
    EXPECT_FALSE(session->loggedIn);
    delete session;
    EXPECT_TRUE(peer.Lines().empty());
  }
  {
    Pop3Peer peer("+OK ready\r\n", {{"-ERR no such user\r\n"}});
    corvid::Status s;
    Pop3Session* session = Connect(&s);
    // An empty user name is still sent, as "USER " with nothing after the space. A refusal at this
    // step gives 10010, while one at PASS, in the next block, gives 10011.
    EXPECT_EQ(corvid::Pop3Login(session, "", "pw", false), 10010);
    EXPECT_FALSE(session->loggedIn);
    delete session;  // not logged in: no QUIT
    EXPECT_EQ(peer.Lines(), (std::vector<std::string>{"USER "}));
  }
  {
    Pop3Peer peer("+OK ready\r\n", {{"+OK\r\n"}, {"-ERR bad password\r\n"}});
    corvid::Status s;
    Pop3Session* session = Connect(&s);
    EXPECT_EQ(corvid::Pop3Login(session, "carol", "wrong", false), 10011);
    EXPECT_FALSE(session->loggedIn);
    delete session;
  }
  {
    // A greeting longer than the status area is taken; only its start is looked at.
    Pop3Peer peer("+OK " + std::string(3000, 'x') + "\r\n", {});
    corvid::Status s;
    Pop3Session* session = Connect(&s);
    EXPECT_EQ(s, 0);
    delete session;
  }
}

TEST_F(Pop3, NumberedExchanges) {
  // The answers pair by position with the commands listed at the end of the test; one command more
  // or less would shift all the later ones.
  Pop3Peer peer("+OK ready\r\n", {
                                     {"+OK\r\n"},
                                     {"+OK\r\n"},
                                     {"+OK 4 1234\r\n"},
                                     {"+OK 2 200\r\n"},
                                     {"+OK 2 QhdPYR:00WBw1Ph7x7\r\n"},
                                     {"-ERR no such message\r\n"},
                                     {"+OK 4 5000\r\n"},
                                     {"+OK deleted\r\n"},
                                     {"+OK deleted\r\n"},
                                     {"+OK\r\n"},
                                     {"-ERR busy\r\n"},
                                     {"+OK\r\n"},
                                 });
  corvid::Status s;
  Pop3Session* session = Connect(&s);
  ASSERT_EQ(corvid::Pop3Login(session, "u", "p", false), 0);
  uint32_t count = 0, size = 0;
  EXPECT_EQ(corvid::Pop3Stat(session, &count, &size), 0);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(size, 1234u);
  char id[256];
  // Takes two exchanges: LIST gives the size 200, UIDL the id.
  EXPECT_EQ(corvid::Pop3ListOne(session, 2, &size, id), 0);
  EXPECT_EQ(size, 200u);
  EXPECT_STREQ(id, "QhdPYR:00WBw1Ph7x7");
  // The refused LIST ends the call before UIDL, and id is emptied so that the one from message 2
  // does not linger.
  EXPECT_EQ(corvid::Pop3ListOne(session, 9, &size, id), 10014);
  EXPECT_STREQ(id, "");
  // Range 3 to 5 on a mailbox of 4: DELE 4, then 3.
  EXPECT_EQ(corvid::Pop3DeleteRange(session, 3, 5), 0);
  EXPECT_EQ(corvid::Pop3Reset(session), 0);
  EXPECT_EQ(corvid::Pop3Noop(session), 10029);  // the session stays usable after -ERR
  delete session;
  // The second STAT is how the range 3 to 5 learns that the mailbox ends at 4. Deletion then runs
  // from the highest number down.
  EXPECT_EQ(peer.Lines(), (std::vector<std::string>{"USER u", "PASS p", "STAT", "LIST 2", "UIDL 2",
                                                    "LIST 9", "STAT", "DELE 4", "DELE 3", "RSET",
                                                    "NOOP", "QUIT"}));
}

TEST_F(Pop3, RetrieveIntoAFile) {
  // This is the text after unstuffing: "...leading dot" on the wire loses one dot, while ".\tnot
  // stuffed" begins with a lone dot that is neither doubled nor the end line, and keeps it.
  std::string message =
      "From: a@b\r\n\r\n..leading dot\r\n.\tnot stuffed\r\nlast\r\n";
  // A refused message leaves the file empty. A connection closed midway gives 10071, and what had
  // arrived stays in the file, down to the unfinished line.
  struct Case {
    std::vector<Pop3Step> answers;
    corvid::Status status;
    std::string file;
  } cases[] = {
      {{{"+OK 120 octets\r\n" + std::string("From: a@b\r\n\r\n...leading dot\r\n.\tnot stuffed\r\nlast\r\n.\r\n")}},
       0, message},
      {{{"-ERR no such message\r\n"}}, 10021, ""},
      // The server stops in the middle of the message.
      {{{"+OK\r\nFrom: a@b\r\nhalf a li", true}}, 10071, "From: a@b\r\nhalf a li"},
  };
  for (const Case& c : cases) {
    std::vector<Pop3Step> steps = {{"+OK\r\n"}, {"+OK\r\n"}};
    steps.insert(steps.end(), c.answers.begin(), c.answers.end());
    Pop3Peer peer("+OK ready\r\n", steps);
    corvid::Status s;
    Pop3Session* session = Connect(&s);
    ASSERT_EQ(corvid::Pop3Login(session, "u", "p", false), 0);
    corvid::ToolkitFileRef file;
    // The test owns this file and releases it below, after its content has been read.
    ASSERT_EQ(corvid::CreateTempFile(&file), 0);
    EXPECT_EQ(corvid::Pop3Retrieve(session, false, 1, file), c.status);
    EXPECT_EQ(FileText(file), c.file);
    corvid::ReleaseFileRef(&file);
    delete session;
    // Index 2 comes after USER and PASS; at() throws if the command was not sent.
    EXPECT_EQ(peer.Lines().at(2), "RETR 1");
  }
}

TEST(Pop3Filter, EndLineSplitOverPieces) {
  // 19 bytes, so 20 cuts, from an empty first piece to an empty second one. Cut 12 falls between
  // the two dots of "..x", and cut 17 parts the final dot from its CR LF, so a dot at the end of a
  // piece cannot be judged yet.
  std::string answer = "+OK\r\nline\r\n..x\r\n.\r\n";
  // Every way of cutting the answer in two gives the same file.
  for (size_t cut = 0; cut <= answer.size(); cut++) {
    // A new filter for each cut, since it carries its state from one piece to the next.
    corvid::Pop3AnswerFilter filter;
    uint8_t out[128];
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(answer.data());
    uint32_t n = corvid::FilterPop3Answer(&filter, bytes, uint32_t(cut), out);
    // The return value counts the bytes written, so the second piece goes in right behind the
    // first.
    n += corvid::FilterPop3Answer(&filter, bytes + cut, uint32_t(answer.size() - cut), out + n);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), "line\r\n.x\r\n") << cut;
    EXPECT_TRUE(filter.done);
    EXPECT_TRUE(filter.ok());
  }
}

TEST_F(Pop3, SilentServerTimesOutOnTheVirtualClock) {
  Pop3Peer peer("+OK ready\r\n", {{""}, {""}});  // reads STAT, never answers
  corvid::Status s;
  Pop3Session* session = Connect(&s, 2);
  ASSERT_EQ(s, 0);
  // Turned on after the connect, so the greeting is still awaited on the real clock and just the
  // wait for the STAT answer runs on the virtual one.
  UseVirtualEventClock(true);
  // Start values other than 0 show that a failed STAT clears the count itself.
  uint32_t count = 7, size = 7;
  EXPECT_EQ(corvid::Pop3Stat(session, &count, &size), 10064);
  EXPECT_EQ(count, 0u);
  delete session;
}

}  // namespace

namespace {

// The numbered-reply scan the line conversation offers the other mail and file clients.
TEST(ReplyScan, CompleteRepliesAndTheirCodes) {
  // A code followed by '-' announces more lines; a code followed by a space or the line end closes
  // the reply once its CR LF is in. "more text" inside a 220 reply does not close it, and a first
  // line without a code is complete with code 0.
  struct Case {
    std::string bytes;
    bool complete;
    int32_t code;
  } cases[] = {
      {"250 ok\r\n", true, 250},
      {"250\r\n", true, 250},
      {"250-first\r\n250-second\r\n250 last\r\n", true, 250},
      {"250-first\r\n250-second\r\n", false, 250},
      {"220-hello\r\nmore text\r\n220 ready\r\n", true, 220},
      {"no code\r\n", true, 0},
      {"354 go ahead", false, 354},
  };
  for (const Case& c : cases) {
    // Whole, and byte by byte.
    for (int split = 0; split < 2; split++) {
      corvid::ReplyScan scan;
      const uint8_t* b = reinterpret_cast<const uint8_t*>(c.bytes.data());
      // Feeding single bytes checks that the scan keeps its place between calls, even inside a
      // code or between CR and LF.
      if (split)
        for (size_t i = 0; i < c.bytes.size(); i++) corvid::ScanReplyBytes(&scan, b + i, 1);
      else
        corvid::ScanReplyBytes(&scan, b, uint32_t(c.bytes.size()));
      EXPECT_EQ(scan.complete, c.complete) << c.bytes;
      // Checked for unfinished replies too: "354 go ahead" lacks its CR LF, but its code is
      // already known.
      EXPECT_EQ(scan.code, c.code) << c.bytes;
    }
  }
}

}  // namespace
