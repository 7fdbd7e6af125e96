// The finger client against a scripted finger server on loopback (port 79 pointed at it): the
// query line it receives, the answer's CR LF folded to CR, answers longer than a text holds,
// servers that refuse, close at once or never answer.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <gtest/gtest.h>

#include <thread>

#include "host/mantlet/events.h"
#include "plugins/corvid/tests/harness.h"
#include "plugins/corvid/tests/peer.h"
#include "runtime/testkit/testkit.h"

namespace {

using namespace corvid_test;

// Accepts one connection, reads the query line, sends `answer` and closes.
class FingerServer {
 public:
  explicit FingerServer(std::string answer) {
    listener_ = ListenLoopback(&port_);
    thread_ = std::thread([this, answer] {
      int c = AcceptOne(listener_);
      if (c < 0) return;
      char ch;
      while (query_.size() < 300 && recv(c, &ch, 1, 0) == 1) {
        query_ += ch;
        if (ch == '\n') break;
      }
      SendAllBytes(c, answer);  // fails quietly once the client stopped reading
      close(c);
    });
    winsock::WinSockMapPort(79, port_);
  }
  ~FingerServer() { Join(); }
  // The query line as the server read it, once the exchange is over.
  const std::string& Query() {
    Join();
    return query_;
  }

 private:
  void Join() {
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
    winsock::WinSockClearPortMap();
  }
  uint16_t port_ = 0;
  int listener_ = -1;
  std::string query_;
  std::thread thread_;
};

class Finger : public ::testing::Test {
 protected:
  void SetUp() override {
    FlushEvents(kEveryEvent);
    plugin.Start();
  }
  void TearDown() override {
    plugin.Stop();
    UseVirtualEventClock(false);
    FlushEvents(kEveryEvent);
    EXPECT_EQ(winsock::WinSockOpenSocketCount(), 0);
  }
  // The status; the answer in *out. The text starts out holding something of its own.
  int32_t Ask(const std::string& query, std::string* out, const char* host = "127.0.0.1") {
    uint8_t h[256], q[256];
    SetPascal(h, host);
    SetPascal(q, query);
    TextValue t = NewText("left over from before");
    int32_t status = plugin.Call(61, {h, q, &t});
    *out = TextOf(t);
    EXPECT_GE(t.length, 0);
    if (t.handle) {
      EXPECT_EQ(GetRelocatableBlockSize(t.handle), t.length);
    }
    FreeRelocatableBlock(t.handle);
    return status;
  }
  Plugin plugin;
};

TEST_F(Finger, QueryLineAndAnswerLineEnds) {
  struct Case {
    std::string query;
    std::string sent;
    std::string answer;
  } cases[] = {
      {"alice", "Login: alice\r\nName: Alice\r\n", "Login: alice\rName: Alice\r"},
      {"", "a\r\n\nb\n\rc\r\r\n", "a\r\nb\n\rc\r\r"},  // only a LF right after a CR goes
      {"bob", "", ""},                                  // closes without an answer
      {std::string(255, 'q'), "x", "x"},                // the longest query
  };
  for (const Case& c : cases) {
    FingerServer server(c.sent);
    std::string answer;
    EXPECT_EQ(Ask(c.query, &answer), 0) << c.query;
    EXPECT_EQ(answer, c.answer) << c.query;
    EXPECT_EQ(server.Query(), c.query + "\r\n");
  }
}

TEST_F(Finger, AnswersLongerThanATextAreCut) {
  std::string plain;
  for (int i = 0; plain.size() < 40000; i++) plain += char('a' + i % 26);
  std::string lines;  // 70,000 bytes that fold to 56,000
  while (lines.size() < 70000) lines += "abc\r\n";
  std::string folded;
  while (folded.size() < 32767) folded += "abc\r";
  std::string fits;  // 40,000 bytes that fold to 26,667: no cut
  while (fits.size() < 40000) fits += "x\r\n";
  std::string fitsFolded;
  while (fitsFolded.size() < 26668) fitsFolded += "x\r";
  std::string endless(1 << 20, 'z');  // far more than we hold; we stop reading

  struct Case {
    const std::string& sent;
    int32_t status;
    std::string answer;
  } cases[] = {
      {plain, 10028, plain.substr(0, 32767)},
      {lines, 10028, folded.substr(0, 32767)},
      {fits, 0, fitsFolded.substr(0, 26668)},
      {endless, 10028, std::string(32767, 'z')},
  };
  for (const Case& c : cases) {
    FingerServer server(c.sent);
    std::string answer;
    EXPECT_EQ(Ask("all", &answer), c.status) << c.sent.size();
    EXPECT_EQ(answer.size(), c.answer.size());
    EXPECT_TRUE(answer == c.answer) << c.sent.size();
  }
}

TEST_F(Finger, FailuresLeaveTheTextEmpty) {
  std::string answer;
  winsock::WinSockMapPort(79, FreePort());
  EXPECT_EQ(Ask("nobody", &answer), -10061);
  EXPECT_EQ(answer, "");
  winsock::WinSockClearPortMap();

  EXPECT_EQ(Ask("nobody", &answer, "nowhere.test"), -11001);
  EXPECT_EQ(answer, "");

  // A server that takes the connection and never answers: the context's timeout.
  uint16_t port = 0;
  int listener = ListenLoopback(&port);
  winsock::WinSockMapPort(79, port);
  UseVirtualEventClock(true);
  int16_t two = 2;
  plugin.Call(69, {&two});
  EXPECT_EQ(Ask("silent", &answer), 10064);
  EXPECT_EQ(answer, "");
  winsock::WinSockClearPortMap();
  close(listener);
}

TEST(FingerFromHostCode, AnswerReachesATextVariable) {
  FingerServer server("Plan:\r\nnone\r\n");
  testkit::TestHost host({"Corvid"});
  host.SetText("answer", "");
  EXPECT_EQ(host.Run("status := Corvid.Finger(\"localhost\"; \"carol\"; answer)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(host.GetText("answer"), "Plan:\rnone\r");
  EXPECT_EQ(server.Query(), "carol\r\n");
}

// A query with a line break or a zero byte in it is refused before anything is sent; the one
// query that follows is the server's first line.
TEST(FingerFromHostCode, QueriesThatWouldBreakTheLineAreRefused) {
  FingerServer server("ok\r\n");
  testkit::TestHost host({"Corvid"});
  for (const std::string& bad : {std::string("carol\r\nroot"), std::string("carol\nroot"),
                                 std::string("carol\rroot"), std::string("carol\0root", 10)}) {
    host.SetString("query", bad);
    host.SetText("answer", "old");
    EXPECT_EQ(host.Run("status := Corvid.Finger(\"localhost\"; query; answer)"), "");
    EXPECT_EQ(host.GetLongint("status"), -50);
    EXPECT_EQ(host.GetText("answer"), "");
  }
  EXPECT_EQ(host.Run("status := Corvid.Finger(\"localhost\"; \"carol\"; answer)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(server.Query(), "carol\r\n");
}

}  // namespace
