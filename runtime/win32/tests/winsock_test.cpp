// The WinSock layer against itself over loopback: start-up, the socket calls in non-blocking
// mode, select, errors in WinSock's numbering, name services over the hosts table, the port map.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/mantlet/events.h"
#include "host/win32/winsock.h"

namespace ws = winsock;

namespace {

class WinSock : public ::testing::Test {
 protected:
  void SetUp() override {
    ws::WSADATA data;
    ASSERT_EQ(ws::WSAStartup(ws::MakeWord(1, 1), &data), 0);
  }
  void TearDown() override {
    ws::WinSockClearHosts();
    ws::WinSockClearPortMap();
    ws::WinSockSetHostName(nullptr);
    ws::WSACleanup();
    EXPECT_EQ(ws::WinSockOpenSocketCount(), 0);
  }

  static ws::sockaddr_in loopback(uint16_t port) {
    ws::sockaddr_in a{};
    a.sin_family = ws::AF_INET;
    a.sin_port = ws::htons(port);
    a.sin_addr.s_addr = ws::htonl(ws::INADDR_LOOPBACK);
    return a;
  }
  static const ws::sockaddr* as(const ws::sockaddr_in& a) {
    return reinterpret_cast<const ws::sockaddr*>(&a);
  }

  static ws::SOCKET nonBlocking(ws::SOCKET s) {
    uint32_t on = 1;
    EXPECT_EQ(ws::ioctlsocket(s, ws::FIONBIO, &on), 0);
    return s;
  }

  // A listener on a port the system picks.
  static ws::SOCKET listener(uint16_t* port) {
    ws::SOCKET l = nonBlocking(ws::socket(ws::AF_INET, ws::SOCK_STREAM, 0));
    ws::sockaddr_in a = loopback(0);
    EXPECT_EQ(ws::bind(l, as(a), sizeof a), 0);
    EXPECT_EQ(ws::listen(l, 3), 0);
    int length = sizeof a;
    EXPECT_EQ(ws::getsockname(l, reinterpret_cast<ws::sockaddr*>(&a), &length), 0);
    *port = ws::ntohs(a.sin_port);
    return l;
  }

  static bool ready(ws::SOCKET s, int kind, int32_t seconds = 0) {
    ws::fd_set set;
    ws::FdZero(&set);
    ws::FdAdd(s, &set);
    ws::timeval t{seconds, 0};
    int n = ws::select(0, kind == 1 ? &set : nullptr, kind == 2 ? &set : nullptr,
                       kind == 4 ? &set : nullptr, &t);
    EXPECT_GE(n, 0);
    return n == 1 && ws::FdIsSet(s, &set);
  }

  // A connected pair through a listener: client and the accepted server side.
  static void pair(ws::SOCKET* client, ws::SOCKET* server) {
    uint16_t port;
    ws::SOCKET l = listener(&port);
    *client = nonBlocking(ws::socket(ws::AF_INET, ws::SOCK_STREAM, 0));
    ws::sockaddr_in a = loopback(port);
    int r = ws::connect(*client, as(a), sizeof a);
    if (r != 0) {
      EXPECT_EQ(ws::WSAGetLastError(), ws::WSAEWOULDBLOCK);
      EXPECT_TRUE(ready(*client, 2, 5));
    }
    ASSERT_TRUE(ready(l, 1, 5));
    *server = ws::accept(l, nullptr, nullptr);
    ASSERT_NE(*server, ws::INVALID_SOCKET);
    ws::closesocket(l);
  }
};

TEST(WinSockStartup, GrantsVersionsAndCanBeMadeToFail) {
  ws::WSADATA data;
  EXPECT_EQ(ws::socket(ws::AF_INET, ws::SOCK_STREAM, 0), ws::INVALID_SOCKET);
  EXPECT_EQ(ws::WSAGetLastError(), ws::WSANOTINITIALISED);

  ASSERT_EQ(ws::WSAStartup(ws::MakeWord(1, 1), &data), 0);
  EXPECT_EQ(data.wVersion, ws::MakeWord(1, 1));
  EXPECT_EQ(data.wHighVersion, ws::MakeWord(2, 2));
  EXPECT_EQ(ws::WSACleanup(), 0);

  EXPECT_EQ(ws::WSAStartup(ws::MakeWord(1, 0), &data), ws::WSAVERNOTSUPPORTED);
  ws::WinSockFailStartup(ws::WSASYSNOTREADY);
  EXPECT_EQ(ws::WSAStartup(ws::MakeWord(1, 1), &data), ws::WSASYSNOTREADY);
  ws::WinSockFailStartup(0);
  EXPECT_EQ(ws::WSACleanup(), ws::SOCKET_ERROR);
  EXPECT_EQ(ws::WSAGetLastError(), ws::WSANOTINITIALISED);
}

TEST_F(WinSock, StreamOverLoopback) {
  ws::SOCKET c, s;
  pair(&c, &s);
  EXPECT_FALSE(ready(s, 1));
  char buffer[64];
  EXPECT_EQ(ws::recv(s, buffer, sizeof buffer, 0), ws::SOCKET_ERROR);
  EXPECT_EQ(ws::WSAGetLastError(), ws::WSAEWOULDBLOCK);

  EXPECT_EQ(ws::send(c, "hello", 5, 0), 5);
  ASSERT_TRUE(ready(s, 1, 5));
  uint32_t pending = 0;
  EXPECT_EQ(ws::ioctlsocket(s, ws::FIONREAD, &pending), 0);
  EXPECT_EQ(pending, 5u);
  EXPECT_EQ(ws::recv(s, buffer, 2, ws::MSG_PEEK), 2);
  EXPECT_EQ(ws::recv(s, buffer, sizeof buffer, 0), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");

  // Our shutdown, then a send: WSAESHUTDOWN, and the peer reads the end.
  EXPECT_EQ(ws::shutdown(c, ws::SD_SEND), 0);
  EXPECT_EQ(ws::send(c, "x", 1, 0), ws::SOCKET_ERROR);
  EXPECT_EQ(ws::WSAGetLastError(), ws::WSAESHUTDOWN);
  ASSERT_TRUE(ready(s, 1, 5));
  EXPECT_EQ(ws::recv(s, buffer, sizeof buffer, 0), 0);

  ws::sockaddr_in peer{};
  int length = sizeof peer;
  EXPECT_EQ(ws::getpeername(s, reinterpret_cast<ws::sockaddr*>(&peer), &length), 0);
  EXPECT_EQ(ws::ntohl(peer.sin_addr.s_addr), ws::INADDR_LOOPBACK);
  EXPECT_EQ(ws::closesocket(c), 0);
  EXPECT_EQ(ws::closesocket(s), 0);
}

TEST_F(WinSock, RefusedConnectShowsInSoError) {
  uint16_t port;
  ws::SOCKET l = listener(&port);
  ws::closesocket(l);  // nobody listens there now
  ws::SOCKET c = nonBlocking(ws::socket(ws::AF_INET, ws::SOCK_STREAM, 0));
  ws::sockaddr_in a = loopback(port);
  int r = ws::connect(c, as(a), sizeof a);
  int error = r == 0 ? 0 : ws::WSAGetLastError();
  if (error == ws::WSAEWOULDBLOCK) {
    ASSERT_TRUE(ready(c, 2, 5));
    int32_t pending = 0;
    int length = sizeof pending;
    EXPECT_EQ(ws::getsockopt(c, ws::SOL_SOCKET, ws::SO_ERROR, reinterpret_cast<char*>(&pending),
                             &length), 0);
    error = pending;
  }
  EXPECT_EQ(error, ws::WSAECONNREFUSED);
  ws::closesocket(c);
}

TEST_F(WinSock, StaleAndForeignNumbersAreRefused) {
  ws::SOCKET s = ws::socket(ws::AF_INET, ws::SOCK_STREAM, 0);
  ASSERT_NE(s, ws::INVALID_SOCKET);
  EXPECT_EQ(ws::closesocket(s), 0);
  EXPECT_EQ(ws::closesocket(s), ws::SOCKET_ERROR);
  EXPECT_EQ(ws::WSAGetLastError(), ws::WSAENOTSOCK);
  ws::SOCKET t = ws::socket(ws::AF_INET, ws::SOCK_STREAM, 0);
  EXPECT_NE(t, s);  // numbers are not handed out again
  char b;
  for (ws::SOCKET bad : {s, ws::SOCKET(0), ws::SOCKET(3), ws::INVALID_SOCKET}) {
    EXPECT_EQ(ws::recv(bad, &b, 1, 0), ws::SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), ws::WSAENOTSOCK);
  }
  ws::fd_set set;
  ws::FdZero(&set);
  ws::FdAdd(s, &set);
  ws::timeval zero{0, 0};
  EXPECT_EQ(ws::select(0, &set, nullptr, nullptr, &zero), ws::SOCKET_ERROR);
  EXPECT_EQ(ws::WSAGetLastError(), ws::WSAENOTSOCK);
  ws::closesocket(t);
}

TEST_F(WinSock, AddressText) {
  struct Case {
    const char* text;
    uint32_t address;  // host order; INADDR_NONE for a refusal
  } cases[] = {
      {"127.0.0.1", 0x7F000001}, {"10.1.2.3", 0x0A010203}, {"1.2.3.4x", ws::INADDR_NONE},
      {"", ws::INADDR_NONE},     {"300.1.1.1", ws::INADDR_NONE}, {"name.example", ws::INADDR_NONE},
  };
  for (const Case& c : cases) {
    uint32_t a = ws::inet_addr(c.text);
    EXPECT_EQ(a == ws::INADDR_NONE ? a : ws::ntohl(a), c.address) << c.text;
  }
  ws::in_addr a{ws::htonl(0xC0A80A01)};
  EXPECT_STREQ(ws::inet_ntoa(a), "192.168.10.1");
}

TEST_F(WinSock, NamesComeFromTheHostsTable) {
  ws::WinSockAddHost("Echo.Test", 0x7F000001);
  struct Case {
    const char* name;
    uint32_t address;
    int error;
  } cases[] = {
      {"localhost", 0x7F000001, 0}, {"LOCALHOST", 0x7F000001, 0}, {"127.0.0.9", 0x7F000009, 0},
      {"echo.test", 0x7F000001, 0}, {"nowhere.test", 0, ws::WSAHOST_NOT_FOUND},
  };
  for (const Case& c : cases) {
    ws::hostent* h = ws::gethostbyname(c.name);
    if (c.error) {
      EXPECT_EQ(h, nullptr) << c.name;
      EXPECT_EQ(ws::WSAGetLastError(), c.error) << c.name;
      continue;
    }
    ASSERT_NE(h, nullptr) << c.name;
    uint32_t a;
    memcpy(&a, h->h_addr_list[0], 4);
    EXPECT_EQ(ws::ntohl(a), c.address) << c.name;
    EXPECT_EQ(h->h_addr_list[1], nullptr);
  }
  uint32_t a = ws::htonl(0x7F000001);
  ws::hostent* h = ws::gethostbyaddr(reinterpret_cast<char*>(&a), 4, ws::AF_INET);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(h->h_name, "localhost");
  a = ws::htonl(0x7F000042);
  EXPECT_EQ(ws::gethostbyaddr(reinterpret_cast<char*>(&a), 4, ws::AF_INET), nullptr);
  EXPECT_EQ(ws::WSAGetLastError(), ws::WSAHOST_NOT_FOUND);

  ws::WinSockSetHostName("box.test");
  char name[64];
  EXPECT_EQ(ws::gethostname(name, sizeof name), 0);
  EXPECT_STREQ(name, "box.test");
  EXPECT_EQ(ws::gethostname(name, 4), ws::SOCKET_ERROR);
  EXPECT_EQ(ws::WSAGetLastError(), ws::WSAEFAULT);
}

int hookCalls = 0;
BOOL cancellingHook() {
  if (++hookCalls == 5) ws::WSACancelBlockingCall();
  return 0;
}

TEST_F(WinSock, SilentNameWaitsUnderTheHookUntilCancelled) {
  UseVirtualEventClock(true);
  ws::WinSockAddSilentHost("silent.test");
  hookCalls = 0;
  ws::BlockingHookProc previous = ws::WSASetBlockingHook(cancellingHook);
  EXPECT_FALSE(ws::WSAIsBlocking());
  EXPECT_EQ(ws::gethostbyname("silent.test"), nullptr);
  EXPECT_EQ(ws::WSAGetLastError(), ws::WSAEINTR);
  EXPECT_EQ(hookCalls, 5);
  EXPECT_EQ(ws::WSASetBlockingHook(previous), cancellingHook);
  EXPECT_EQ(ws::WSACancelBlockingCall(), ws::SOCKET_ERROR);  // nothing is blocking now
  UseVirtualEventClock(false);
}

TEST_F(WinSock, PortMapRedirectsConnects) {
  uint16_t port;
  ws::SOCKET l = listener(&port);
  ws::WinSockMapPort(79, port);
  ws::SOCKET c = nonBlocking(ws::socket(ws::AF_INET, ws::SOCK_STREAM, 0));
  ws::sockaddr_in a = loopback(79);
  if (ws::connect(c, as(a), sizeof a) != 0) {
    EXPECT_EQ(ws::WSAGetLastError(), ws::WSAEWOULDBLOCK);
  }
  EXPECT_TRUE(ready(l, 1, 5));
  ws::SOCKET s = ws::accept(l, nullptr, nullptr);
  EXPECT_NE(s, ws::INVALID_SOCKET);
  ws::closesocket(s);
  ws::closesocket(c);
  ws::closesocket(l);
}

TEST_F(WinSock, RegisteredSocketEndsTheEventWait) {
  UseVirtualEventClock(true);
  ws::SOCKET c, s;
  pair(&c, &s);
  ASSERT_EQ(ws::RegisterSocketWait(s, kWaitReadable), 0);
  InputEvent e;
  uint32_t before = EventTicks();
  EXPECT_FALSE(WaitForNextEvent(kEveryEvent, &e, 30, 0));
  EXPECT_EQ(EventTicks() - before, 30u);  // nothing ready: the whole sleep passed

  ASSERT_EQ(ws::send(c, "x", 1, 0), 1);
  ASSERT_TRUE(ready(s, 1, 5));
  before = EventTicks();
  EXPECT_FALSE(WaitForNextEvent(kEveryEvent, &e, 30, 0));
  EXPECT_EQ(EventTicks(), before);  // the ready socket ended it at once

  EXPECT_EQ(ws::UnregisterSocketWait(s), 0);
  before = EventTicks();
  WaitForNextEvent(kEveryEvent, &e, 30, 0);
  EXPECT_EQ(EventTicks() - before, 30u);  // no longer registered
  ws::RegisterSocketWait(s, kWaitReadable);
  ws::closesocket(s);  // closing ends the registration too
  ws::closesocket(c);
  before = EventTicks();
  WaitForNextEvent(kEveryEvent, &e, 30, 0);
  EXPECT_EQ(EventTicks() - before, 30u);
  UseVirtualEventClock(false);
}

}  // namespace
