// The time protocol: the conversion of its seconds to a date, and command 63 against a scripted
// time server on loopback (port 37 pointed at it) that sends what each case asks, then closes.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <gtest/gtest.h>

#include <thread>

#include "host/mantlet/events.h"
#include "plugins/corvid/tests/harness.h"
#include "plugins/corvid/tests/peer.h"
#include "plugins/corvid/net/time_protocol.h"
#include "runtime/testkit/testkit.h"

namespace {

using namespace corvid_test;

constexpr uint32_t k2000 = 3155673600u;  // 1 January 2000, 00:00, in seconds since 1900

std::string bigEndian(uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// Accepts one connection on a port of its own, sends `bytes`, then closes.
class TimeServer {
 public:
  explicit TimeServer(std::string bytes) {
    listener_ = ListenLoopback(&port_);
    thread_ = std::thread([this, bytes] {
      int c = AcceptOne(listener_);
      if (c < 0) return;
      SendAllBytes(c, bytes);
      shutdown(c, SHUT_WR);
      ReadBytes(c, 1, 5000);  // until our client closes too
      close(c);
    });
    winsock::WinSockMapPort(37, port_);
  }
  ~TimeServer() {
    thread_.join();
    close(listener_);
    winsock::WinSockClearPortMap();
  }

 private:
  uint16_t port_ = 0;
  int listener_ = -1;
  std::thread thread_;
};

TEST(TimeToDate, CalendarCases) {
  struct Case {
    uint32_t seconds;
    int16_t offset;
    DateValue date;
    int32_t secondsOfDay;
  } cases[] = {
      {0, 0, {1, 1, 1900}, 0},
      {5097600, 0, {1, 3, 1900}, 0},          // 1900 has no 29 February
      {126057600, 0, {31, 12, 1903}, 0},
      {131241600, 0, {29, 2, 1904}, 0},       // the first leap day
      {157766399, 0, {31, 12, 1904}, 86399},  // last second of a leap year stays in it
      {k2000, 0, {1, 1, 2000}, 0},
      {k2000, -1, {31, 12, 1999}, 82800},
      {k2000, 1, {1, 1, 2000}, 3600},
      {3160814400u, 0, {29, 2, 2000}, 43200},  // 2000 is divisible by 400: a leap year
      {0, -1, {7, 2, 2036}, 19696},             // the offset wraps in 32 bits
      {0xFFFFFFFFu, 0, {7, 2, 2036}, 23295},
  };
  for (const Case& c : cases) {
    DateValue d{9, 9, 9};
    int32_t s = -5;
    corvid::TimeToDate(c.seconds, c.offset, &d, &s);
    EXPECT_EQ(d.day, c.date.day) << c.seconds << " " << c.offset;
    EXPECT_EQ(d.month, c.date.month) << c.seconds << " " << c.offset;
    EXPECT_EQ(d.year, c.date.year) << c.seconds << " " << c.offset;
    EXPECT_EQ(s, c.secondsOfDay) << c.seconds << " " << c.offset;
  }
}

class ServerTime : public ::testing::Test {
 protected:
  void SetUp() override { plugin.Start(); }
  void TearDown() override {
    plugin.Stop();
    EXPECT_EQ(winsock::WinSockOpenSocketCount(), 0);
  }
  int32_t Ask(int16_t offset, DateValue* date, int32_t* seconds) {
    uint8_t host[256];
    SetPascal(host, "127.0.0.1");
    *date = DateValue{9, 9, 9};
    *seconds = 12345;
    return plugin.Call(63, {host, date, seconds, &offset});
  }
  Plugin plugin;
};

TEST_F(ServerTime, ServerAnswers) {
  struct Case {
    std::string sent;
    int16_t offset;
    int32_t status;
    DateValue date;
    int32_t seconds;
  } cases[] = {
      {bigEndian(k2000), 0, 0, {1, 1, 2000}, 0},
      {bigEndian(k2000), -1, 0, {31, 12, 1999}, 82800},
      {bigEndian(k2000 + 45296), 2, 0, {1, 1, 2000}, 52496},
      {bigEndian(k2000).substr(0, 3), 0, 0, {0, 0, 0}, -1},  // short answer: no time, no error
      {"", 0, 10071, {0, 0, 0}, -1},                         // closed without a word
  };
  for (const Case& c : cases) {
    TimeServer server(c.sent);
    DateValue date;
    int32_t seconds;
    EXPECT_EQ(Ask(c.offset, &date, &seconds), c.status) << c.sent.size() << " bytes";
    EXPECT_EQ(date.day, c.date.day);
    EXPECT_EQ(date.month, c.date.month);
    EXPECT_EQ(date.year, c.date.year);
    EXPECT_EQ(seconds, c.seconds);
  }
}

TEST_F(ServerTime, NobodyListening) {
  winsock::WinSockMapPort(37, FreePort());
  DateValue date;
  int32_t seconds;
  EXPECT_EQ(Ask(0, &date, &seconds), -10061);
  EXPECT_EQ(date.year, 0);
  EXPECT_EQ(seconds, -1);
  winsock::WinSockClearPortMap();

  uint8_t host[256];
  SetPascal(host, "nowhere.test");
  int16_t offset = 0;
  EXPECT_EQ(plugin.Call(63, {host, &date, &seconds, &offset}), -11001);
  EXPECT_EQ(seconds, -1);
}

TEST_F(ServerTime, SilentServerTimesOut) {
  uint16_t port = 0;
  int listener = ListenLoopback(&port);  // accepts in the kernel's backlog, never answers
  winsock::WinSockMapPort(37, port);
  UseVirtualEventClock(true);
  int16_t two = 2;
  plugin.Call(69, {&two});
  DateValue date;
  int32_t seconds;
  EXPECT_EQ(Ask(0, &date, &seconds), 10064);
  EXPECT_EQ(seconds, -1);
  UseVirtualEventClock(false);
  FlushEvents(kEveryEvent);
  winsock::WinSockClearPortMap();
  close(listener);
}

TEST(ServerTimeFromHostCode, DateAndSecondsReachHostVariables) {
  TimeServer server(bigEndian(k2000 - 1));
  testkit::TestHost host({"Corvid"});
  host.SetDate("day", DateValue{0, 0, 0});
  host.SetLongint("seconds", 0);
  EXPECT_EQ(host.Run("status := Corvid.ServerTime(\"localhost\"; day; seconds; 0)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  DateValue d = host.GetDate("day");
  EXPECT_EQ(d.day, 31);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.year, 1999);
  EXPECT_EQ(host.GetLongint("seconds"), 86399);
}

}  // namespace
