// Ping: the echo request's layout and checksum, and echoes from 127.0.0.1 over each kind of
// ICMP socket the machine gives us. Where it refuses both, the command answers that no echo
// service can be had, and the tests that need a reply are skipped.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <gtest/gtest.h>

#include "plugins/corvid/net/ping.h"
#include "plugins/corvid/tests/harness.h"
#include "runtime/testkit/testkit.h"

namespace {

using namespace corvid_test;
using corvid::EchoSocketKind;

constexpr uint32_t kLoopback = 0x7F000001;

TEST(EchoRequest, ChecksumOfEvenAndOddMessages) {
  // The worked example of the Internet checksum's definition, and odd lengths padded with zero.
  const uint8_t example[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
  EXPECT_EQ(corvid::InternetChecksum(example, 8), 0x220D);
  const uint8_t odd[] = {0x01};
  EXPECT_EQ(corvid::InternetChecksum(odd, 1), 0xFEFF);
  const uint8_t oddTail[] = {0x00, 0x01, 0xF2};
  EXPECT_EQ(corvid::InternetChecksum(oddTail, 3), uint16_t(~(0x0001 + 0xF200)));
  EXPECT_EQ(corvid::InternetChecksum(nullptr, 0), 0xFFFF);
  const uint8_t carries[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01};  // 0x1FFFF
  EXPECT_EQ(corvid::InternetChecksum(carries, 6), uint16_t(~0x0001));  // folded twice
}

TEST(EchoRequest, LayoutAndChecksumOverTheWholeMessage) {
  struct Case {
    std::string data;
  } cases[] = {{""}, {"a"}, {"ping"}, {"odd length"}};
  for (const Case& c : cases) {
    std::vector<uint8_t> m(12 + c.data.size());
    corvid::BuildEchoRequest(0x0102, 0xA1B2C3D4u, reinterpret_cast<const uint8_t*>(c.data.data()),
                             int32_t(c.data.size()), m.data());
    EXPECT_EQ(m[0], 8);
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[4], 99);  // identifier 99 and the sequence, least significant byte first
    EXPECT_EQ(m[5], 0);
    EXPECT_EQ(m[6], 0x02);
    EXPECT_EQ(m[7], 0x01);
    EXPECT_EQ(m[8], 0xD4);
    EXPECT_EQ(m[11], 0xA1);
    EXPECT_EQ(std::string(m.begin() + 12, m.end()), c.data);
    // A message with its checksum in place sums to zero.
    EXPECT_EQ(corvid::InternetChecksum(m.data(), int32_t(m.size())), 0) << c.data;
  }
}

class Ping : public ::testing::Test {
 protected:
  void SetUp() override { plugin.Start(); }
  void TearDown() override {
    plugin.Stop();
    EXPECT_EQ(winsock::WinSockOpenSocketCount(), 0);
  }
  int32_t Call(const char* host, TextValue* data, int16_t* reached, int16_t timeout) {
    uint8_t h[256];
    SetPascal(h, host);
    *reached = 55;
    return plugin.Call(62, {h, data, reached, &timeout});
  }
  // Whether the machine gives us any ICMP socket; else the command's answer is checked.
  bool MachineAllowsEcho() {
    TextValue none{0, 0};
    int16_t reached;
    int32_t status = Call("127.0.0.1", &none, &reached, 0);
    if (status == corvid::StatusNoIcmpLibrary) {
      EXPECT_EQ(reached, -1);
      return false;
    }
    return true;
  }
  Plugin plugin;
};

TEST_F(Ping, LoopbackAnswers) {
  if (!MachineAllowsEcho())
    GTEST_SKIP() << "this machine refuses both datagram and raw ICMP sockets";
  struct Case {
    std::string data;
    int16_t timeout;
  } cases[] = {
      {"", 0},  // 0 and below: the context's timeout, which the echo waits do not use
      {"x", 5},
      {"an odd-length payload", -3},
      {std::string(1400, 'p'), 1},
      {std::string(20000, 'q'), 1},  // larger than one frame: the system fragments it
  };
  for (const Case& c : cases) {
    TextValue t = c.data.empty() ? TextValue{0, 0} : NewText(c.data);
    int16_t reached;
    EXPECT_EQ(Call("127.0.0.1", &t, &reached, c.timeout), 0) << c.data.size();
    EXPECT_EQ(reached, 1) << c.data.size();
    FreeRelocatableBlock(t.handle);
  }
}

TEST_F(Ping, EachKindOfSocket) {
  struct Case {
    EchoSocketKind kind;
    const char* name;
  } cases[] = {{EchoSocketKind::Datagram, "datagram"}, {EchoSocketKind::Raw, "raw"}};
  int tried = 0;
  for (const Case& c : cases) {
    int16_t reached = 0;
    const uint8_t data[] = {1, 2, 3};
    corvid::Status s = corvid::SendEchoOver(c.kind, kLoopback, data, 3, &reached);
    if (s == corvid::StatusNoIcmpLibrary) {
      printf("the machine refuses a %s ICMP socket; that kind is not tried\n", c.name);
      EXPECT_EQ(reached, 0);
      continue;
    }
    tried++;
    EXPECT_EQ(s, 0) << c.name;
    EXPECT_EQ(reached, 1) << c.name;
  }
  if (tried == 0) GTEST_SKIP() << "this machine refuses both datagram and raw ICMP sockets";
}

TEST_F(Ping, UnknownHostAnswersMinusOne) {
  TextValue none{0, 0};
  int16_t reached;
  EXPECT_EQ(Call("nowhere.test", &none, &reached, 0), -11001);
  EXPECT_EQ(reached, -1);
  EXPECT_EQ(Call("1.2.3.4x", &none, &reached, 0), -11001);
  EXPECT_EQ(reached, -1);
}

TEST(PingFromHostCode, ReachedReachesAnIntegerVariable) {
  testkit::TestHost host({"Corvid"});
  host.SetInteger("reached", 7);
  host.SetText("data", "hello");
  EXPECT_EQ(host.Run("status := Corvid.Ping(\"localhost\"; data; reached; 0)"), "");
  if (host.GetLongint("status") == corvid::StatusNoIcmpLibrary) {
    EXPECT_EQ(host.GetInteger("reached"), -1);
    GTEST_SKIP() << "this machine refuses both datagram and raw ICMP sockets";
  }
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(host.GetInteger("reached"), 1);
}

}  // namespace
