// The TCP stream commands against socat, an independent peer: an echo service for streams we
// open, and a client that connects to a stream we listen with.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <gtest/gtest.h>

#include "plugins/corvid/tests/harness.h"
#include "plugins/corvid/tests/socat.h"

namespace {

using namespace corvid_test;

class Socat : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveSocat()) GTEST_SKIP() << "socat is not installed";
    plugin.Start();
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp skipped, so without this check a machine lacking
    // socat would stop a plugin that was never started.
    if (plugin.data) plugin.Stop();
    EXPECT_EQ(winsock::WinSockOpenSocketCount(), 0);
  }

  int32_t Send(int32_t ref, const std::string& s) {
    TextValue t = NewText(s);
    int32_t status = plugin.Call(5, {&ref, &t});
    FreeRelocatableBlock(t.handle);
    return status;
  }
  // TCP keeps no message boundaries, so one text may come back in pieces. The result is short if a
  // call fails or 300 calls pass, and the caller's comparison then reports it.
  std::string ReceiveUntil(int32_t ref, size_t count) {
    std::string all;
    for (int i = 0; i < 300 && all.size() < count; i++) {
      TextValue t{0, 0};
      int32_t status = plugin.Call(6, {&ref, &t});
      all += TextOf(t);
      FreeRelocatableBlock(t.handle);
      if (status != 0) break;
    }
    return all;
  }

  Plugin plugin;
};

TEST_F(Socat, EchoOfTextsOfEverySize) {
  std::unique_ptr<SocatProcess> echo;
  uint16_t port = StartEcho(&echo);
  ASSERT_NE(port, 0);
  uint8_t host[256];
  SetPascal(host, "localhost");
  // The command takes a signed 16-bit port: 40000 goes in as -25536 with the same bits.
  int16_t p = int16_t(port);
  int32_t a = 0, b = 0;
  ASSERT_EQ(plugin.Call(3, {host, &p, &a}), 0);
  ASSERT_EQ(plugin.Call(3, {host, &p, &b}), 0);  // two streams side by side
  for (size_t size : {size_t(1), size_t(1000), size_t(32767)}) {
    std::string text(size, ' ');
    // The step of 7 runs through all 256 byte values, zero included, before repeating. Adding the
    // size shifts the start (1, 232, 255), so bytes left from an earlier round would not match.
    for (size_t i = 0; i < size; i++) text[i] = char(i * 7 + size);
    ASSERT_EQ(Send(a, text), 0);
    std::string other = "b" + text.substr(0, 10);
    ASSERT_EQ(Send(b, other), 0);
    EXPECT_EQ(ReceiveUntil(a, size), text) << size;
    EXPECT_EQ(ReceiveUntil(b, other.size()), other);
  }
  int16_t state = 0;
  EXPECT_EQ(plugin.Call(8, {&a, &state}), 0);
  EXPECT_EQ(state, 8);
  EXPECT_EQ(plugin.Call(4, {&a}), 0);
  EXPECT_EQ(plugin.Call(4, {&b}), 0);
}

TEST_F(Socat, ListeningStreamTakesSocatAsItsPeer) {
  uint16_t port = FreePort();
  // Started first because the listen call below blocks until a peer comes; 500 retries 0.02 s
  // apart give it about ten seconds to begin listening.
  SocatProcess client({"TCP:127.0.0.1:" + std::to_string(port) + ",retry=500,interval=0.02",
                       "EXEC:cat"});
  ASSERT_TRUE(client.started());
  uint8_t remote[256];
  SetPascal(remote, "127.0.0.1");
  int16_t remotePort = 0, localPort = int16_t(port), timeout = 20;
  int32_t ref = 0;
  ASSERT_EQ(plugin.Call(7, {remote, &remotePort, &localPort, &timeout, &ref}), 0);
  EXPECT_EQ(uint16_t(localPort), port);
  ASSERT_EQ(Send(ref, "through socat and back"), 0);
  EXPECT_EQ(ReceiveUntil(ref, 22), "through socat and back");
  EXPECT_EQ(plugin.Call(4, {&ref}), 0);
}

}  // namespace
