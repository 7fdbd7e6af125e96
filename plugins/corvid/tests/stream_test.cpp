// The TCP stream commands against scripted peers on loopback: a peer that echoes, one that sends
// more than a text holds and closes, one that refuses, one that never answers (the virtual clock
// runs the deadline), one that closes mid-stream; and cancellation by scripted keys.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/mantlet/events.h"
#include "plugins/corvid/net/tcp_stream.h"
#include "plugins/corvid/tests/harness.h"
#include "plugins/corvid/tests/peer.h"

namespace {

using namespace corvid_test;

uint32_t virtualMillis() { return uint32_t(uint64_t(EventTicks()) * 1000 / 60); }

class Stream : public ::testing::Test {
 protected:
  void SetUp() override {
    FlushEvents(kEveryEvent);
    plugin.Start();
    blocksBefore = LiveBlockCount();
  }
  void TearDown() override {
    plugin.Stop();
    UseVirtualEventClock(false);
    FlushEvents(kEveryEvent);
    EXPECT_EQ(winsock::WinSockOpenSocketCount(), 0);
  }

  int32_t Open(uint16_t port, int32_t* ref, const char* host = "127.0.0.1") {
    uint8_t h[256];
    SetPascal(h, host);
    int16_t p = int16_t(port);
    return plugin.Call(3, {h, &p, ref});
  }
  int32_t Send(int32_t ref, const std::string& s) {
    TextValue t = NewText(s);
    int32_t status = plugin.Call(5, {&ref, &t});
    FreeRelocatableBlock(t.handle);
    return status;
  }
  // One receive command; the text it answered.
  int32_t Receive(int32_t ref, std::string* out) {
    TextValue t{0, 0};
    int32_t status = plugin.Call(6, {&ref, &t});
    *out = TextOf(t);
    FreeRelocatableBlock(t.handle);
    return status;
  }
  // Receive commands until `count` bytes came or a few hundred calls passed.
  std::string ReceiveUntil(int32_t ref, size_t count) {
    std::string all, part;
    for (int i = 0; i < 600 && all.size() < count; i++) {
      if (Receive(ref, &part) != 0) break;
      all += part;
    }
    return all;
  }
  int16_t State(int32_t ref) {
    int16_t state = 99;
    plugin.Call(8, {&ref, &state});
    return state;
  }
  void SetTimeout(int16_t seconds) { plugin.Call(69, {&seconds}); }

  Plugin plugin;
  int32_t blocksBefore = 0;
};

TEST_F(Stream, OpenSendReceiveClose) {
  uint16_t port = 0;
  int listener = ListenLoopback(&port);
  std::thread peer([&] {
    int c = AcceptOne(listener);
    std::string got = ReadBytes(c, 5);
    SendAllBytes(c, "echo:" + got);
    ReadBytes(c, 1);  // until our side closes
    close(c);
  });
  int32_t ref = 0;
  ASSERT_EQ(Open(port, &ref), 0);
  EXPECT_NE(ref, 0);
  EXPECT_EQ(Send(ref, ""), 0);  // an empty text sends nothing
  EXPECT_EQ(Send(ref, "hello"), 0);
  EXPECT_EQ(ReceiveUntil(ref, 10), "echo:hello");
  EXPECT_EQ(State(ref), 8);
  int32_t closing = ref;
  EXPECT_EQ(plugin.Call(4, {&closing}), 0);
  EXPECT_EQ(closing, 0);
  closing = ref;
  EXPECT_EQ(plugin.Call(4, {&closing}), 10004);  // the second close finds no object
  peer.join();
  close(listener);
  EXPECT_EQ(LiveBlockCount(), blocksBefore);
}

TEST_F(Stream, ATextHoldsAtMost32767BytesAndTheRestWaits) {
  uint16_t port = 0;
  int listener = ListenLoopback(&port);
  std::string payload(40000, 'x');
  for (size_t i = 0; i < payload.size(); i++) payload[i] = char('a' + i % 26);
  std::atomic<bool> sent{false};
  std::thread peer([&] {
    int c = AcceptOne(listener);
    SendAllBytes(c, payload);
    shutdown(c, SHUT_WR);
    sent = true;
    ReadBytes(c, 1);
    close(c);
  });
  int32_t ref = 0;
  ASSERT_EQ(Open(port, &ref), 0);
  while (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Everything is waiting: one receive answers the first 32,767 bytes, the next the rest.
  std::string all, part;
  ASSERT_EQ(Receive(ref, &part), 0);
  EXPECT_EQ(part.size(), 32767u);
  all += part;
  for (int i = 0; i < 600 && all.size() < payload.size(); i++) {
    ASSERT_EQ(Receive(ref, &part), 0);
    all += part;
  }
  EXPECT_EQ(all, payload);
  // All read, the peer gone: an empty text, success, and the state says closed.
  std::string rest;
  EXPECT_EQ(Receive(ref, &rest), 0);
  EXPECT_EQ(rest, "");
  EXPECT_EQ(State(ref), 0);
  int32_t closing = ref;
  plugin.Call(4, {&closing});
  peer.join();
  close(listener);
}

TEST_F(Stream, RefusedConnectionReportsRefusal) {
  int32_t ref = 99;
  EXPECT_EQ(Open(FreePort(), &ref), -10061);
  EXPECT_EQ(ref, 0);
}

TEST_F(Stream, HostNamesAndBadQuads) {
  uint16_t port = 0;
  int listener = ListenLoopback(&port);
  winsock::WinSockAddHost("echo.test", 0x7F000001);
  struct Case {
    const char* host;
    int32_t status;
  } cases[] = {
      {"echo.test", 0}, {"localhost", 0}, {"nowhere.test", -11001},
      {"1.2.3.4x", -11001},          // a quad with a tail is not an address
      {"255.255.255.255", -11001},   // the one quad that reads as "none"
      {"10.0.0.300", -11001},        // not a quad: a name, and not one we know
  };
  for (const Case& c : cases) {
    int32_t ref = 7;
    EXPECT_EQ(Open(port, &ref, c.host), c.status) << c.host;
    if (c.status == 0) {
      int fd = AcceptOne(listener);
      close(fd);
      plugin.Call(4, {&ref});
    } else {
      EXPECT_EQ(ref, 0);
    }
  }
  winsock::WinSockClearHosts();
  close(listener);
}

TEST_F(Stream, WellKnownPortGoesThroughThePortMap) {
  uint16_t port = 0;
  int listener = ListenLoopback(&port);
  winsock::WinSockMapPort(79, port);
  int32_t ref = 0;
  EXPECT_EQ(Open(79, &ref), 0);
  int fd = AcceptOne(listener);
  EXPECT_GE(fd, 0);
  close(fd);
  plugin.Call(4, {&ref});
  winsock::WinSockClearPortMap();
  close(listener);
}

TEST_F(Stream, ListenWritesThePortBackAndAccepts) {
  uint8_t any[256] = {0};
  int16_t remotePort = 0, localPort = 0, timeout = 20;
  int32_t ref = 0;
  std::atomic<bool> done{false};
  std::thread peer([&] {
    std::atomic_ref<int16_t> chosen(localPort);
    int fd = -1;
    for (int i = 0; i < 2000 && fd < 0 && !done; i++) {
      if (chosen.load() != 0) fd = ConnectLoopback(uint16_t(chosen.load()));
      else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (fd >= 0) {
      SendAllBytes(fd, "from the peer");
      ReadBytes(fd, 1);
      close(fd);
    }
  });
  EXPECT_EQ(plugin.Call(7, {any, &remotePort, &localPort, &timeout, &ref}), 0);
  done = true;
  EXPECT_NE(localPort, 0);
  EXPECT_NE(ref, 0);
  EXPECT_EQ(ReceiveUntil(ref, 13), "from the peer");
  plugin.Call(4, {&ref});
  peer.join();
}

// Any peer: listening takes every address of ours, so a peer on 127.0.0.1 comes in even where
// the machine's own name resolves elsewhere (127.0.1.1 on many machines).
TEST_F(Stream, ListenForAnyPeerTakesEveryAddress) {
  winsock::WinSockSetHostName("corvid-own-name");
  winsock::WinSockAddHost("corvid-own-name", 0x7F000101);
  uint8_t any[256] = {0};
  int16_t remotePort = 0, timeout = 5;
  int16_t localPort = int16_t(FreePort());
  uint16_t chosen = uint16_t(localPort);
  int32_t ref = 0;
  std::atomic<bool> done{false};
  std::thread peer([&] {
    int fd = -1;
    for (int i = 0; i < 1000 && fd < 0 && !done; i++) {
      fd = ConnectLoopback(chosen);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (fd >= 0) {
      SendAllBytes(fd, "any");
      ReadBytes(fd, 1);
      close(fd);
    }
  });
  EXPECT_EQ(plugin.Call(7, {any, &remotePort, &localPort, &timeout, &ref}), 0);
  done = true;
  EXPECT_EQ(ReceiveUntil(ref, 3), "any");
  plugin.Call(4, {&ref});
  peer.join();
  winsock::WinSockSetHostName(nullptr);
  winsock::WinSockClearHosts();
}

TEST_F(Stream, ListenTakesOnlyTheNamedPeer) {
  uint16_t wanted = FreePort(), local = FreePort();
  std::atomic<int> strangerSawEnd{0};
  std::thread peers([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A stranger first: turned away, it reads the end of the connection.
    int stranger = -1;
    for (int i = 0; i < 400 && stranger < 0; i++) {
      stranger = ConnectLoopback(local);
      if (stranger < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (stranger >= 0) {
      strangerSawEnd = ReadBytes(stranger, 1, 5000).empty() ? 1 : -1;
      close(stranger);
    }
    // Then the peer from the port that was named.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_port = htons(wanted);
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in to = from;
    to.sin_port = htons(local);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) SendAllBytes(fd, "me");
    ReadBytes(fd, 1, 5000);
    close(fd);
  });
  uint8_t remote[256];
  SetPascal(remote, "127.0.0.1");
  int16_t remotePort = int16_t(wanted), localPort = int16_t(local), timeout = 20;
  int32_t ref = 0;
  EXPECT_EQ(plugin.Call(7, {remote, &remotePort, &localPort, &timeout, &ref}), 0);
  EXPECT_EQ(ReceiveUntil(ref, 2), "me");
  plugin.Call(4, {&ref});
  peers.join();
  EXPECT_EQ(strangerSawEnd, 1);
}

TEST_F(Stream, SilentPeerTimesOutOnTheVirtualClock) {
  UseVirtualEventClock(true);
  SetTimeout(2);
  uint8_t any[256] = {0};
  int16_t remotePort = 0, localPort = 0, timeout = -1;  // negative: the context's timeout
  int32_t ref = 5;
  uint32_t start = virtualMillis();
  EXPECT_EQ(plugin.Call(7, {any, &remotePort, &localPort, &timeout, &ref}), 10064);
  uint32_t waited = virtualMillis() - start;
  EXPECT_GT(waited, 2000u);
  EXPECT_LT(waited, 2300u);
  EXPECT_EQ(ref, 0);
  EXPECT_EQ(localPort, 0);  // put back on failure

  // A peer that accepts but never reads: sends stop making progress and time out too.
  uint16_t port = 0;
  int listener = ListenLoopback(&port, 1);
  int32_t stream = 0;
  ASSERT_EQ(Open(port, &stream), 0);
  int fd = AcceptOne(listener);
  int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  std::string block(32767, 'z');
  int32_t status = 0;
  for (int i = 0; i < 2000 && status == 0; i++) status = Send(stream, block);
  EXPECT_EQ(status, 10064);
  plugin.Call(4, {&stream});
  close(fd);
  close(listener);
}

// A step between two waits gives the host its turn but waits out the idle routine's pace only
// when the socket is not ready for the step; a cancel still ends it.
TEST_F(Stream, AStepBetweenWaitsGoesOnWhenTheSocketIsReady) {
  uint16_t port = 0;
  int listener = ListenLoopback(&port, 1);
  corvid::Status status = 0;
  corvid::TcpStream* stream = corvid::NewTcpStream(&status);
  ASSERT_NE(stream, nullptr);
  corvid::CallState cs{nullptr};
  ASSERT_EQ(stream->Connect(&cs, corvid::IdleRoutine, 0x7F000001, port, 5), 0);
  int fd = AcceptOne(listener);
  ASSERT_GE(fd, 0);
  UseVirtualEventClock(true);
  struct Case {
    const char* what;
    int kinds;
    const char* peerSends;
    bool escape;
    corvid::Status status;
    uint32_t ticks;
  };
  const Case cases[] = {
      {"writable", 2, "", false, 0, 0},
      {"nothing to read", 1, "", false, 0, 10},
      {"a byte to read", 1, "x", false, 0, 0},
      {"Escape while writable", 2, "", true, corvid::StatusCancelled, 0},
  };
  for (const Case& c : cases) {
    if (c.peerSends[0]) {
      ASSERT_TRUE(SendAllBytes(fd, c.peerSends));
      bool pending = false;  // until the byte has come
      for (int i = 0; i < 5000 && !pending; i++) {
        ASSERT_EQ(stream->HasPendingData(nullptr, nullptr, &pending), 0);
        if (!pending) usleep(1000);
      }
      ASSERT_TRUE(pending);
    }
    if (c.escape) PostEvent(kKeyDown, 27);
    uint32_t before = EventTicks();
    EXPECT_EQ(stream->IdleStep(c.kinds, &cs, corvid::IdleRoutine), c.status) << c.what;
    EXPECT_EQ(EventTicks() - before, c.ticks) << c.what;
  }
  UseVirtualEventClock(false);
  delete stream;
  close(fd);
  close(listener);
}

TEST_F(Stream, ScriptedKeysCancelAWait) {
  struct Case {
    int16_t what;
    int32_t message;
    uint16_t modifiers;
    int32_t status;
  } cases[] = {
      {kKeyDown, 27, 0, 10000},             // Escape
      {kAutoKey, 27, 0, 10000},
      {kKeyDown, '.', kModCommand, 10000},  // Command-period
      {kKeyDown, 27, kModCommand, 10064},   // Escape with Command does not cancel
      {kKeyDown, '.', 0, 10064},            // a full stop alone does not
      {kHostEvent, 0, 0, 9995},
      {kMouseDown, 0, 0, 10064},            // a click with no progress window
  };
  UseVirtualEventClock(true);
  SetTimeout(3);
  for (const Case& c : cases) {
    InputEvent e{};
    e.what = c.what;
    e.message = c.message;
    e.modifiers = c.modifiers;
    e.when = EventTicks() + 60;  // a second into the wait
    ASSERT_EQ(PostInputEvent(&e), 0);
    uint8_t any[256] = {0};
    int16_t remotePort = 0, localPort = 0, timeout = -1;
    int32_t ref = 0;
    uint32_t start = virtualMillis();
    EXPECT_EQ(plugin.Call(7, {any, &remotePort, &localPort, &timeout, &ref}), c.status)
        << c.what << " " << c.message;
    if (c.status != 10064) {
      EXPECT_LT(virtualMillis() - start, 1200u);
    }
    FlushEvents(kEveryEvent);
  }
}

TEST_F(Stream, PeerClosingMidStreamEndsTheSend) {
  uint16_t port = 0;
  int listener = ListenLoopback(&port);
  std::thread peer([&] {
    int c = AcceptOne(listener);
    ReadBytes(c, 1000);
    linger l{1, 0};  // reset rather than a quiet close
    setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(c);
  });
  int32_t ref = 0;
  ASSERT_EQ(Open(port, &ref), 0);
  std::string block(32767, 'q');
  int32_t status = 0;
  for (int i = 0; i < 2000 && status == 0; i++) status = Send(ref, block);
  EXPECT_EQ(status, -10054);
  peer.join();
  // The reset took the connection: nothing to receive, and the state says closed.
  std::string rest;
  EXPECT_EQ(Receive(ref, &rest), 0);
  EXPECT_EQ(rest, "");
  EXPECT_EQ(State(ref), 0);
  plugin.Call(4, {&ref});
  close(listener);
}

}  // namespace
