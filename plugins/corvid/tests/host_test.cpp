// Corvid driven through host code, as a user's script drives it: the example script against an
// echo peer, streams opened and listened for from host code, and the status texts from the
// plug-in's resource file (which must agree with the copy the plug-in carries).
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/mantlet/resources.h"
#include "plugins/corvid/status_texts.h"
#include "plugins/corvid/tests/peer.h"
#include "runtime/testkit/testkit.h"

namespace {

using namespace corvid_test;

// Echoes every connection it accepts until told to stop.
class EchoPeer {
 public:
  // The listener is bound and listening before the thread starts, so port() is valid as soon as
  // the constructor returns, and a client that connects early waits in the backlog.
  EchoPeer() {
    listener_ = ListenLoopback(&port_);
    thread_ = std::thread([this] {
      while (!stop_) {
        int c = AcceptOne(listener_, 50);
        if (c < 0) continue;
        char buffer[4096];
        for (;;) {
          pollfd p{c, POLLIN, 0};
          // The 50 ms wait lets an idle connection notice stop_. A blocking recv here would hang
          // the destructor's join for as long as a client stayed connected.
          if (poll(&p, 1, 50) <= 0) {
            if (stop_) break;
            continue;
          }
          ssize_t n = recv(c, buffer, sizeof buffer, 0);
          // Zero means the client closed its side. Either way this connection is done and the
          // outer loop accepts the next one.
          if (n <= 0) break;
          SendAllBytes(c, std::string(buffer, size_t(n)));
        }
        close(c);
      }
    });
  }
  ~EchoPeer() {
    // The order matters: the thread polls listener_ until it sees the flag, so the descriptor is
    // closed only after the join.
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  uint16_t port() const { return port_; }

 private:
  uint16_t port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(Host, ExampleScriptTalksToTheEchoService) {
  EchoPeer echo;
  // The script connects to port 7; the map sends that to the port the system picked for the echo
  // peer.
  winsock::WinSockMapPort(7, echo.port());
  {
    // The inner scope destroys the host before the port map is cleared and the open sockets are
    // counted.
    testkit::TestHost host({"Corvid"});
    ASSERT_EQ(host.Problems(), "");
    EXPECT_EQ(host.RunFile(testkit::SourcePath("examples/tcp.ost")), "");
    EXPECT_EQ(host.Output(),
              "Sent: 0\n"
              "Received: Hello from Corvid\n"
              "State: 8\n"
              "Closed: 0, reference now 0\n");
  }
  winsock::WinSockClearPortMap();
  EXPECT_EQ(winsock::WinSockOpenSocketCount(), 0);
}

TEST(Host, ExampleScriptWithoutAnEchoService) {
  // The port was just closed, so connecting to it is refused at once instead of timing out.
  winsock::WinSockMapPort(7, FreePort());
  {
    testkit::TestHost host({"Corvid"});
    EXPECT_EQ(host.RunFile(testkit::SourcePath("examples/tcp.ost")), "");
    EXPECT_EQ(host.Output(), "No echo service on 127.0.0.1 port 7: The connection was refused.\n");
  }
  winsock::WinSockClearPortMap();
}

TEST(Host, ListeningFromHostCode) {
  testkit::TestHost host({"Corvid"});
  uint16_t port = FreePort();
  // The script starts listening only once it runs below, so the peer retries every 10 ms, up to
  // 400 times.
  std::thread peer([port] {
    int fd = -1;
    for (int i = 0; i < 400 && fd < 0; i++) {
      fd = ConnectLoopback(port);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0) return;
    SendAllBytes(fd, "knock knock");
    // The script sends nothing, so this holds the connection open until the script closes it or 5
    // seconds pass.
    ReadBytes(fd, 1, 5000);
    close(fd);
  });
  // The port is passed as a signed 16-bit value, so 50000 arrives as -15536.
  host.SetInteger("local", int16_t(port));
  // TCP may deliver the text in pieces, so the parts are joined until complete; the 100 tries keep
  // a lost peer from looping forever.
  EXPECT_EQ(host.Run("status := Corvid.TcpListen(\"\"; 0; local; 10; stream)\n"
                     "answer := \"\"\n"
                     "part := \"\"\n"
                     "tries := 0\n"
                     "while (answer <> \"knock knock\") and (tries < 100)\n"
                     "  s := Corvid.TcpReceive(stream; part)\n"
                     "  answer := answer & part\n"
                     "  tries := tries + 1\n"
                     "end\n"
                     "closed := Corvid.TcpClose(stream)"),
            "");
  EXPECT_EQ(host.GetInteger("status"), 0);
  EXPECT_EQ(host.GetText("answer"), "knock knock");
  EXPECT_EQ(host.GetInteger("closed"), 0);
  EXPECT_EQ(host.GetLongint("stream"), 0);
  peer.join();
}

TEST(Host, StatusTextsComeFromTheResourceFile) {
  testkit::TestHost host({"Corvid"});
  ASSERT_EQ(host.Problems(), "");
  EXPECT_EQ(host.Run("print(Corvid.StatusText(-10060))\n"
                     "print(Corvid.StatusText(10026))\n"
                     "print(Corvid.StatusText(-51))"),
            "");
  // The last newline follows an empty text: -51 has no entry.
  EXPECT_EQ(host.Output(), "The connection timed out.\nThe network is not available.\n\n");
}

TEST(Host, ResourceListsAgreeWithTheBuiltInCopy) {
  std::string path = testkit::PluginDir() + "/Corvid.rsrc";
  ResourceFileRef file = OpenResourceFileAtPath(path.c_str(), 1);
  ASSERT_GT(file, 0) << path;
  struct List {
    int16_t id;
    int16_t count;
  } lists[] = {{corvid::kListProgress, 12}, {corvid::kListPlatformErrors, 21},
               {corvid::kListStatuses, 86}, {corvid::kListFileNames, 6},
               {corvid::kListWinSockErrors, 38}};
  for (const List& l : lists) {
    for (int16_t i = 1; i <= l.count + 1; i++) {  // one past the end: empty in both
      // Length-prefixed strings: one length byte and up to 255 characters.
      uint8_t fromFile[256], builtIn[256];
      GetStringFromList(fromFile, l.id, i);
      corvid::BuiltInListItem(l.id, i, builtIn);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(fromFile + 1), fromFile[0]),
                std::string(reinterpret_cast<char*>(builtIn + 1), builtIn[0]))
          << l.id << " item " << i;
    }
  }
  CloseResourceFile(file);
}

}  // namespace
