// The entry point and the dispatcher: start and stop, selectors outside the table, the network
// gate, the constant commands and the status texts.
#include <gtest/gtest.h>

#include "host/win32/winsock.h"
#include "plugins/corvid/tests/harness.h"

namespace {

using namespace corvid_test;

// Drives the plugin through its entry point as a host would, checking the status each command
// answers and what it writes to its out parameters. The fixture starts a fresh plugin for each
// test, and after Stop it requires the plugin's data to be zero and no socket to be left open. Raw
// OstraPack calls are used where the result cell itself matters, and plugin.Call where only the
// status does. The gate test stands outside the fixture because WinSock's startup has to fail
// before Start runs.
class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override { plugin.Start(); }
  void TearDown() override {
    plugin.Stop();
    EXPECT_EQ(plugin.data, 0);
    EXPECT_EQ(winsock::WinSockOpenSocketCount(), 0);
  }
  Plugin plugin;
};

TEST_F(Dispatch, SelectorsOutsideTheTableLeaveTheResult) {
  ASSERT_NE(plugin.data, 0);
  for (int32_t selector : {0, 81, -3, 1000}) {
    ResultCell result;
    // A recognisable value, so that even a status of 0 stored in the cell would show.
    result.value = 1234;
    void* params[4] = {};
    OstraPack(selector, params, &plugin.data, &result);
    EXPECT_EQ(result.value, 1234) << selector;
  }
}

TEST_F(Dispatch, ConstantsAndTheTimeout) {
  int16_t value = 77;
  EXPECT_EQ(plugin.Call(11, {&value}), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(plugin.Call(68, {&value}), 0);
  EXPECT_EQ(value, 30);
  int16_t t = -5;
  // A negative timeout is accepted with status 0 but reads back as 0, while 12 comes back as
  // given.
  EXPECT_EQ(plugin.Call(69, {&t}), 0);
  EXPECT_EQ(plugin.Call(68, {&value}), 0);
  EXPECT_EQ(value, 0);
  t = 12;
  plugin.Call(69, {&t});
  plugin.Call(68, {&value});
  EXPECT_EQ(value, 12);

  // 73 and 74 write the result themselves; no status goes over it.
  uint8_t version[256] = {};
  ResultCell result;
  result.address = version;
  void* none[4] = {};
  OstraPack(73, none, &plugin.data, &result);
  EXPECT_EQ(FromPascal(version), "1.2");
  EXPECT_EQ(result.address, version);
  OstraPack(74, none, &plugin.data, &result);
  EXPECT_EQ(result.value, 2);
  EXPECT_EQ(plugin.Call(75, {}), 0);

  uint8_t text[256];
  EXPECT_EQ(plugin.Call(76, {&value, text}), 0);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(FromPascal(text), "1.1");
}

TEST_F(Dispatch, StatusTexts) {
  // Neighbouring codes mark the edges: 10085 has a text and 10086 none, -10060 has one and -10059
  // none.
  struct Case {
    int16_t code;
    const char* text;
  } cases[] = {
      {-10060, "The connection timed out."},         // item 30 of the WinSock list
      {-10004, "The call was interrupted."},         // its first item
      {-11004, "The name has no address."},          // its last
      {-43, "The file was not found."},              // item 9 of the platform list
      {10026, "The network is not available."},      // item 27 of our own
      {10000, "The operation was cancelled."},
      {10085, "The listing has no line that could be read."},
      {10003, "Reserved status."},
      {9995, ""}, {0, ""}, {-50, "A parameter is not valid."}, {32, "A file could not be read or written."}, {-51, ""}, {-10059, ""}, {10086, ""},
  };
  for (const Case& c : cases) {
    uint8_t out[256];
    // The fill makes an untouched buffer read as a text of 238 characters, so the empty answers
    // pass only if a zero length byte is written.
    memset(out, 0xEE, sizeof out);
    ResultCell result;
    result.address = out;
    int16_t code = c.code;
    void* params[4] = {&code};
    OstraPack(64, params, &plugin.data, &result);
    EXPECT_EQ(FromPascal(out), c.text) << c.code;
  }
}

TEST_F(Dispatch, UnknownReferencesAnswerNotAnObject) {
  for (int32_t bad : {0, 1, 77, -1, 0x7FFFFFFF}) {
    int32_t ref = bad;
    EXPECT_EQ(plugin.Call(4, {&ref}), 10004);
    EXPECT_EQ(ref, bad);  // left unchanged
    TextValue text{0, 0};
    EXPECT_EQ(plugin.Call(5, {&ref, &text}), 10004);
    EXPECT_EQ(plugin.Call(6, {&ref, &text}), 10004);
    EXPECT_EQ(text.length, 0);
    int16_t state = 5;
    EXPECT_EQ(plugin.Call(8, {&ref, &state}), 10004);
    // Unlike the reference, the state is written even though the call fails: 5 becomes -1.
    EXPECT_EQ(state, -1);
  }
}

TEST_F(Dispatch, LocalAddressFallsBackToLoopback) {
  // The machine's own name is not in the hosts table, so it does not resolve.
  uint8_t address[256];
  EXPECT_EQ(plugin.Call(10, {address}), 0);
  EXPECT_EQ(FromPascal(address), "127.0.0.1");
  winsock::WinSockSetHostName("corvid.test");
  // The address is in host order: 0x7F is 127 and the last byte 5, giving 127.0.0.5.
  winsock::WinSockAddHost("corvid.test", 0x7F000005);
  EXPECT_EQ(plugin.Call(10, {address}), 0);
  EXPECT_EQ(FromPascal(address), "127.0.0.5");
  // The host table and name are set outside the plugin, so stopping it would not undo them for
  // later tests.
  winsock::WinSockClearHosts();
  winsock::WinSockSetHostName(nullptr);
}

TEST(DispatchGate, FailedStartupClosesTheNetworkCommands) {
  winsock::WinSockFailStartup(winsock::WSASYSNOTREADY);
  Plugin plugin;
  plugin.Start();
  // WinSock works again from here on, so the refusals below rest on what happened during Start.
  winsock::WinSockFailStartup(0);
  ASSERT_NE(plugin.data, 0);

  uint8_t host[256];
  SetPascal(host, "127.0.0.1");
  int16_t port = 7;
  int32_t ref = 4242;
  EXPECT_EQ(plugin.Call(3, {host, &port, &ref}), 10026);
  EXPECT_EQ(ref, 4242);  // out parameters untouched
  // No parameters are passed, so the refusal has to come before a command looks at them.
  for (int32_t selector : {1, 2, 4, 5, 6, 7, 8, 9, 10, 12, 15, 34, 45, 56, 59, 61, 63, 70, 72, 77, 80})
    EXPECT_EQ(plugin.Call(selector, {}), 10026) << selector;

  int16_t level = 9;
  uint8_t version[256];
  SetPascal(version, "x");
  EXPECT_EQ(plugin.Call(76, {&level, version}), 0);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(FromPascal(version), "");
  int16_t value = 1;
  EXPECT_EQ(plugin.Call(11, {&value}), 0);  // commands without the network still run
  EXPECT_EQ(plugin.Call(68, {&value}), 0);
  EXPECT_EQ(plugin.Call(75, {}), 0);
  // There is no fixture here to stop the plugin.
  plugin.Stop();
}

}  // namespace
