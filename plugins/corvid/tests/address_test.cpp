// Commands 1, 2 and 9 against the runtime's hosts table: names, dotted quads, quads with a
// tail, quads out of range, addresses without a name; and the network gate in front of them.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <gtest/gtest.h>

#include "plugins/corvid/tests/harness.h"

namespace {

using namespace corvid_test;

constexpr uint32_t kEchoTest = 0x0A010203;  // 10.1.2.3
constexpr uint32_t kNameless = 0x0A090909;  // 10.9.9.9, in no table

class Address : public ::testing::Test {
 protected:
  void SetUp() override {
    winsock::WinSockAddHost("echo.test", kEchoTest);
    plugin.Start();
  }
  void TearDown() override {
    plugin.Stop();
    winsock::WinSockClearHosts();
  }

  int32_t HostAddress(const std::string& host, int32_t* address) {
    uint8_t h[256];
    SetPascal(h, host);
    return plugin.Call(1, {h, address});
  }
  int32_t AddressNames(uint32_t address, std::string* name, std::string* dotted) {
    int32_t a = int32_t(address);
    uint8_t n[256], d[256];
    SetPascal(n, "stale");
    SetPascal(d, "stale");
    int32_t status = plugin.Call(2, {&a, n, d});
    *name = FromPascal(n);
    *dotted = FromPascal(d);
    return status;
  }
  int32_t OtherForm(const std::string& host, std::string* other) {
    uint8_t h[256], o[256];
    SetPascal(h, host);
    SetPascal(o, "stale");
    int32_t status = plugin.Call(9, {h, o});
    *other = FromPascal(o);
    return status;
  }

  Plugin plugin;
};

TEST_F(Address, NamesAndQuadsToAddresses) {
  struct Case {
    const char* host;
    int32_t status;
    uint32_t address;
  } cases[] = {
      {"echo.test", 0, kEchoTest},
      {"ECHO.TEST", 0, kEchoTest},  // names match without regard to case
      {"localhost", 0, 0x7F000001},
      {"192.168.1.20", 0, 0xC0A80114},
      {"0.0.0.0", 0, 0},
      {"1.2.3.4x", -11001, 0},         // a quad with a tail is no address
      {"255.255.255.255", -11001, 0},  // the one quad that reads as "none"
      {"10.0.0.300", -11001, 0},       // out of range: a name, and not one we know
      {"nowhere.test", -11001, 0},
      {"", -11001, 0},
  };
  for (const Case& c : cases) {
    int32_t address = 0x5A5A5A5A;
    EXPECT_EQ(HostAddress(c.host, &address), c.status) << c.host;
    EXPECT_EQ(uint32_t(address), c.address) << c.host;
  }
}

TEST_F(Address, AddressesToNameAndDottedText) {
  struct Case {
    uint32_t address;
    const char* name;
    const char* dotted;
  } cases[] = {
      {kEchoTest, "echo.test", "10.1.2.3"},
      {0x7F000001, "localhost", "127.0.0.1"},
      {kNameless, "", "10.9.9.9"},  // no name is no failure here: status 0, name empty
      {0xFFFFFFFF, "", "255.255.255.255"},
  };
  for (const Case& c : cases) {
    std::string name, dotted;
    EXPECT_EQ(AddressNames(c.address, &name, &dotted), 0) << c.dotted;
    EXPECT_EQ(name, c.name) << c.dotted;
    EXPECT_EQ(dotted, c.dotted);
  }
}

TEST_F(Address, EachFormToTheOther) {
  struct Case {
    const char* host;
    bool ok;
    const char* other;
  } cases[] = {
      {"echo.test", true, "10.1.2.3"},
      {"localhost", true, "127.0.0.1"},
      {"10.1.2.3", true, "echo.test"},
      {"127.0.0.1", true, "localhost"},
      {"10.9.9.9", false, ""},  // a quad without a name
      {"1.2.3.4x", false, ""},
      {"nowhere.test", false, ""},
  };
  for (const Case& c : cases) {
    std::string other;
    int32_t status = OtherForm(c.host, &other);
    if (c.ok)
      EXPECT_EQ(status, 0) << c.host;
    else
      EXPECT_NE(status, 0) << c.host;
    EXPECT_EQ(other, c.other) << c.host;
  }
}

TEST_F(Address, LongestNameGoesThrough) {
  std::string name(255, 'n');
  winsock::WinSockAddHost(name.c_str(), 0x0A000001);
  int32_t address = 0;
  EXPECT_EQ(HostAddress(name, &address), 0);
  EXPECT_EQ(uint32_t(address), 0x0A000001u);
  std::string other;
  EXPECT_EQ(OtherForm("10.0.0.1", &other), 0);
  EXPECT_EQ(other, name);
}

TEST(AddressGate, WithoutWinSockNothingIsTouched) {
  winsock::WinSockFailStartup(winsock::WSASYSNOTREADY);
  Plugin plugin;
  plugin.Start();
  winsock::WinSockFailStartup(0);
  uint8_t host[256], out[256], out2[256];
  SetPascal(host, "localhost");
  SetPascal(out, "kept");
  SetPascal(out2, "kept");
  int32_t address = 77;
  EXPECT_EQ(plugin.Call(1, {host, &address}), 10026);
  EXPECT_EQ(address, 77);
  EXPECT_EQ(plugin.Call(2, {&address, out, out2}), 10026);
  EXPECT_EQ(plugin.Call(9, {host, out}), 10026);
  EXPECT_EQ(FromPascal(out), "kept");
  EXPECT_EQ(FromPascal(out2), "kept");
  plugin.Stop();
}

}  // namespace
