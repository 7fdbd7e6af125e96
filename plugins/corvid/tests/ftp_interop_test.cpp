// The FTP commands from host code against real servers on loopback: vsftpd for logins,
// listings, downloads, uploads, file information, folders and deletion with active transfers;
// a scripted pyftpdlib server for faults (MACB refused with 502, replies split across reads,
// 150 and 226 in one segment, a server that stops half-way, one that stalls until cancelled).
// Skipped when the servers are not installed.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>

#include <atomic>

#include "host/mantlet/filedialogs.h"
#include "host/mantlet/input.h"
#include "plugins/corvid/progress.h"
#include "plugins/corvid/tests/ftp_servers.h"
#include "runtime/mantlet/files/test_drive.h"
#include "runtime/testkit/testkit.h"

namespace {

using namespace corvid_test;

const char* const kDeclarations =
    "var session: longint\nvar status, kind, mode: integer\nvar reply, folder: text\n"
    "var size: longint\nvar when: date\n"
    "array names: text[0]\narray sizes: longint[0]\narray kinds: integer[0]\n"
    "array dates: date[0]\n";

std::string login(const char* user, const char* password) {
  return std::string("status := Corvid.FtpLogin(\"127.0.0.1\"; \"") + user + "\"; \"" + password +
         "\"; session; reply)";
}

#define REQUIRE_VSFTPD(server)                                         \
  if (!Vsftpd::Installed()) GTEST_SKIP() << "vsftpd is not installed"; \
  Vsftpd server;                                                       \
  ASSERT_TRUE(server.Ready())

#define REQUIRE_FAULT_SERVER(server, mode)                                    \
  if (!FaultFtpd::Installed()) GTEST_SKIP() << "pyftpdlib is not installed"; \
  FaultFtpd server(mode);                                                     \
  ASSERT_TRUE(server.Ready())

TEST(FtpVsftpd, UploadListDownloadAndCompare) {
  REQUIRE_VSFTPD(server);
  TestDrive drive;
  const std::string awkward = AwkwardBytes(300000);
  drive.Write("up.bin", awkward);
  testkit::TestHost host({"Corvid"});
  ASSERT_EQ(host.Run(kDeclarations), "");
  ASSERT_EQ(host.Run(login("anonymous", "guest@")), "");
  ASSERT_EQ(host.GetLongint("status"), 0);
  EXPECT_NE(host.GetLongint("session"), 0);
  EXPECT_NE(host.GetText("reply"), "");

  host.SetText("local", drive.Path("up.bin"));
  ASSERT_EQ(host.Run("status := Corvid.FtpSend(session; local; \"pub/up.bin\"; 0)"), "");
  ASSERT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(ReadFileBytes(server.Pub("up.bin")), awkward);  // byte for byte, no line-end changes

  // A relative listing leaves the working folder where it was.
  ASSERT_EQ(host.Run("folder := \"pub\"\nstatus := Corvid.FtpList(session; folder; names; sizes; kinds; dates)"), "");
  ASSERT_EQ(host.GetLongint("status"), 0);
  ASSERT_EQ(host.Eval("size(names)"), "1");
  EXPECT_EQ(host.Eval("names[1]"), "up.bin");
  EXPECT_EQ(host.Eval("sizes[1]"), std::to_string(awkward.size()));
  EXPECT_EQ(host.Eval("kinds[1]"), "0");
  EXPECT_NE(host.Eval("dates[1]"), host.Eval("date(0; 0; 0)"));
  ASSERT_EQ(host.Run("folder := \"\"\nstatus := Corvid.FtpList(session; folder; names; sizes; kinds; dates)"), "");
  EXPECT_EQ(host.GetText("folder"), server.Home());
  EXPECT_EQ(host.Eval("names[1]"), "pub");
  EXPECT_EQ(host.Eval("kinds[1]"), "1");

  ASSERT_EQ(host.Run("status := Corvid.FtpFileInfo(session; \"pub/up.bin\"; size; when)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(host.GetLongint("size"), int32_t(awkward.size()));
  ASSERT_EQ(host.Run("status := Corvid.FtpFileInfo(session; \"pub\"; size; when)"), "");
  EXPECT_EQ(host.GetLongint("status"), 10065);  // a folder
  EXPECT_EQ(host.GetLongint("size"), 0);

  host.SetText("back", drive.Path("back.bin"));
  ASSERT_EQ(host.Run("status := Corvid.FtpReceive(session; \"pub/up.bin\"; back; 1)"), "");
  ASSERT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(drive.Read("back.bin"), awkward);
  // An existing local file is never overwritten.
  drive.Write("keep.txt", "mine");
  host.SetText("keep", drive.Path("keep.txt"));
  ASSERT_EQ(host.Run("status := Corvid.FtpReceive(session; \"pub/up.bin\"; keep; 0)"), "");
  EXPECT_EQ(host.GetLongint("status"), -48);
  EXPECT_EQ(drive.Read("keep.txt"), "mine");
  // A failed download leaves nothing behind.
  host.SetText("missing", drive.Path("missing.bin"));
  ASSERT_EQ(host.Run("status := Corvid.FtpReceive(session; \"pub/none.bin\"; missing; 0)"), "");
  EXPECT_EQ(host.GetLongint("status"), 10060);  // 550
  EXPECT_FALSE(std::filesystem::exists(drive.Linux("missing.bin")));

  // The save dialog: the host file's name offered, the chosen path written back, and a file
  // already there replaced only once the transfer has succeeded.
  drive.Write("chosen.bin", "old");
  PushFileDialogReplyPath(drive.Path("chosen.bin").c_str());
  ASSERT_EQ(host.Run("back := \"\"\nstatus := Corvid.FtpReceive(session; \"pub/none.bin\"; back; 0)"), "");
  EXPECT_EQ(host.GetLongint("status"), 10060);
  EXPECT_EQ(drive.Read("chosen.bin"), "old");
  PushFileDialogReplyPath(drive.Path("chosen.bin").c_str());
  ASSERT_EQ(host.Run("back := \"\"\nstatus := Corvid.FtpReceive(session; \"pub/up.bin\"; back; 0)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(host.GetText("back"), drive.Path("chosen.bin"));
  EXPECT_EQ(drive.Read("chosen.bin"), awkward);
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(drive.dir())) files += e.is_regular_file();
  EXPECT_EQ(files, 4u);  // up, back, keep, chosen: no stray temporary file

  ASSERT_EQ(host.Run("status := Corvid.FtpLogout(session)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(host.GetLongint("session"), 0);
}

// With standard error on a terminal, a download with its window also shows a progress line
// there; standard error that is no terminal gets nothing.
TEST(FtpVsftpd, TheProgressLineShowsOnATerminal) {
  REQUIRE_VSFTPD(server);
  WriteFileBytes(server.Pub("big.bin"), AwkwardBytes(100000));
  TestDrive drive;
  testkit::TestHost host({"Corvid"});
  ASSERT_EQ(host.Run(kDeclarations), "");
  ASSERT_EQ(host.Run(login("anonymous", "x")), "");
  ASSERT_EQ(host.GetLongint("status"), 0);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::string seen;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    char buffer[4096];
    while (!done) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) seen.append(buffer, size_t(n));
    }
  });
  fflush(stderr);
  int saved = dup(2);
  dup2(slave, 2);
  host.SetText("local", drive.Path("big.bin"));
  std::string ran = host.Run("status := Corvid.FtpReceive(session; \"pub/big.bin\"; local; 1)");
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  done = true;
  reader.join();
  close(slave);
  close(master);
  ASSERT_EQ(ran, "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_NE(seen.find("Receiving big.bin Bytes: 100000/100000"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\r"), std::string::npos);
}

TEST(FtpVsftpd, FoldersDeletionAndRefusedLineBreaks) {
  REQUIRE_VSFTPD(server);
  WriteFileBytes(server.Pub("a.txt"), "hello\n");
  testkit::TestHost host({"Corvid"});
  ASSERT_EQ(host.Run(kDeclarations), "");
  ASSERT_EQ(host.Run(login("ftp", "")), "");
  ASSERT_EQ(host.GetLongint("status"), 0);
  struct Case {
    const char* code;
    int32_t status;
  } cases[] = {
      {"status := Corvid.FtpMakeFolder(session; \"pub/made\")", 0},
      {"status := Corvid.FtpMakeFolder(session; \"\")", 0},  // nothing sent
      {"status := Corvid.FtpRemoveFolder(session; \"\")", 0},
      {"status := Corvid.FtpDelete(session; \"\")", 10065},
      {"status := Corvid.FtpNoop(session)", 0},
      {"mode := 1\nstatus := Corvid.FtpMacBinary(session; mode)", 10053},  // vsftpd: 500
      {"status := Corvid.FtpDelete(session; \"pub/nothing\")", 10060},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(host.Run(c.code), "");
    EXPECT_EQ(host.GetLongint("status"), c.status) << c.code;
  }
  EXPECT_TRUE(std::filesystem::is_directory(server.Pub("made")));
  host.SetText("made", server.Absolute("pub/made"));
  ASSERT_EQ(host.Run("status := Corvid.FtpRemoveFolder(session; made)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_FALSE(std::filesystem::exists(server.Pub("made")));

  // A line break in a path would make a second command: refused before anything is sent.
  for (const char* bad : {"x\r\nDELE /pub/a.txt", "x\nDELE /pub/a.txt", "x\rDELE /pub/a.txt"}) {
    host.SetText("bad", bad);
    ASSERT_EQ(host.Run("status := Corvid.FtpDelete(session; bad)"), "");
    EXPECT_EQ(host.GetLongint("status"), -50) << bad;
    ASSERT_EQ(host.Run("status := Corvid.FtpFileInfo(session; bad; size; when)"), "");
    EXPECT_EQ(host.GetLongint("status"), -50);
  }
  host.SetTextRaw("bad", std::string("a.txt\0x", 7));
  ASSERT_EQ(host.Run("status := Corvid.FtpMakeFolder(session; bad)"), "");
  EXPECT_EQ(host.GetLongint("status"), -50);
  EXPECT_TRUE(std::filesystem::exists(server.Pub("a.txt")));
  host.SetText("gone", server.Absolute("pub/a.txt"));
  ASSERT_EQ(host.Run("status := Corvid.FtpDelete(session; gone)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_FALSE(std::filesystem::exists(server.Pub("a.txt")));

  // Line breaks in the user name or password never reach the server either.
  host.SetString("user", "anonymous\r\nDELE x");
  ASSERT_EQ(host.Run("var other: longint\nstatus := Corvid.FtpLogin(\"127.0.0.1\"; user; \"p\"; other; reply)"), "");
  EXPECT_EQ(host.GetLongint("status"), -50);
  EXPECT_EQ(host.GetLongint("other"), 0);
}

TEST(FtpVsftpd, SizesAboveTwoGigabytesDoNotWrap) {
  REQUIRE_VSFTPD(server);
  int fd = open(server.Pub("big.img").c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t(3) << 30), 0);  // sparse: 3 GiB of nothing
  close(fd);
  testkit::TestHost host({"Corvid"});
  ASSERT_EQ(host.Run(kDeclarations), "");
  ASSERT_EQ(host.Run(login("anonymous", "x")), "");
  host.SetText("big", server.Absolute("pub/big.img"));
  ASSERT_EQ(host.Run("status := Corvid.FtpFileInfo(session; big; size; when)"), "");
  EXPECT_EQ(host.GetLongint("status"), 0);
  EXPECT_EQ(host.GetLongint("size"), 2147483647);  // the longint's largest, never negative
  host.SetText("folder", server.Absolute("pub/"));
  ASSERT_EQ(host.Run("status := Corvid.FtpList(session; folder; names; sizes; kinds; dates)"), "");
  EXPECT_EQ(host.Eval("sizes[1]"), "2147483647");
}

TEST(FtpFaults, ServerQuirksStillTransfer) {
  for (const char* mode : {"macb502", "split", "together"}) {
    SCOPED_TRACE(mode);
    REQUIRE_FAULT_SERVER(server, mode);
    WriteFileBytes(server.Root("small.txt"), "tiny\r\n");
    TestDrive drive;
    drive.Write("up.txt", "uploaded");
    testkit::TestHost host({"Corvid"});
    ASSERT_EQ(host.Run(kDeclarations), "");
    host.SetLongint("timeout", 5);
    ASSERT_EQ(host.Run("status := Corvid.SetTimeout(timeout)"), "");
    ASSERT_EQ(host.Run(login("carol", "pw")), "");
    ASSERT_EQ(host.GetLongint("status"), 0);
    host.SetText("local", drive.Path("small.txt"));
    ASSERT_EQ(host.Run("status := Corvid.FtpReceive(session; \"small.txt\"; local; 0)"), "");
    EXPECT_EQ(host.GetLongint("status"), 0);
    EXPECT_EQ(drive.Read("small.txt"), "tiny\r\n");
    host.SetText("local", drive.Path("up.txt"));
    ASSERT_EQ(host.Run("status := Corvid.FtpSend(session; local; \"up.txt\"; 0)"), "");
    EXPECT_EQ(host.GetLongint("status"), 0);
    EXPECT_EQ(ReadFileBytes(server.Root("up.txt")), "uploaded");
    ASSERT_EQ(host.Run("folder := \"/\"\nstatus := Corvid.FtpList(session; folder; names; sizes; kinds; dates)"), "");
    EXPECT_EQ(host.GetLongint("status"), 0);
    EXPECT_EQ(host.Eval("size(names)"), "2");
    ASSERT_EQ(host.Run("status := Corvid.FtpNoop(session)"), "");
    EXPECT_EQ(host.GetLongint("status"), 0);  // no reply was left behind or taken twice
  }
}

TEST(FtpFaults, ADownloadThatStopsHalfWayLeavesNoPartialFile) {
  REQUIRE_FAULT_SERVER(server, "abort");
  WriteFileBytes(server.Root("data.bin"), AwkwardBytes(20000));
  TestDrive drive;
  testkit::TestHost host({"Corvid"});
  ASSERT_EQ(host.Run(kDeclarations), "");
  ASSERT_EQ(host.Run(login("carol", "pw")), "");
  ASSERT_EQ(host.GetLongint("status"), 0);
  host.SetText("local", drive.Path("data.bin"));
  ASSERT_EQ(host.Run("status := Corvid.FtpReceive(session; \"data.bin\"; local; 0)"), "");
  EXPECT_EQ(host.GetLongint("status"), 10049);  // 426
  EXPECT_FALSE(std::filesystem::exists(drive.Linux("data.bin")));
  // The server has gone: the session is released.
  ASSERT_EQ(host.Run("status := Corvid.FtpNoop(session)"), "");
  EXPECT_EQ(host.GetLongint("status"), 10069);
  EXPECT_EQ(host.GetLongint("session"), 0);
}

TEST(FtpFaults, CancelEndsAStalledDownload) {
  struct Case {
    const char* how;
  } cases[] = {{"escape"}, {"click"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    REQUIRE_FAULT_SERVER(server, "stall");
    WriteFileBytes(server.Root("slow.bin"), "never sent");
    TestDrive drive;
    testkit::TestHost host({"Corvid"});
    ASSERT_EQ(host.Run(kDeclarations), "");
    // After a cancel the session still waits, up to the timeout, for the server's last reply,
    // which a stalled server never sends: a short timeout keeps that wait short.
    ASSERT_EQ(host.Run("status := Corvid.SetTimeout(3)"), "");
    ASSERT_EQ(host.Run("status := Corvid.FtpProgress(40; 60; \"Download\"; \"*\"; \"*\")"), "");
    ASSERT_EQ(host.Run(login("carol", "pw")), "");
    ASSERT_EQ(host.GetLongint("status"), 0);
    ResetInputScript();
    ScriptMouseRest(30);
    if (std::string(c.how) == "escape") {
      ScriptKeyPress(27, 0x35, 0);
    } else {
      // The window of these settings: content at 40, 80 (a 20-pixel title above); the button
      // sits at the bottom right, 80 wide and 20 high, 10 from the edges.
      corvid::ProgressWindow probe;
      corvid::InitProgressWindow(&probe);
      const uint8_t title[] = "\x08" "Download", cancel[] = "\x06" "Cancel";
      corvid::OpenProgressWindow(&probe, 40, 60, title, cancel);
      ShortPoint on{int16_t(80 + (probe.buttonRect.top + probe.buttonRect.bottom) / 2),
                    int16_t(40 + (probe.buttonRect.left + probe.buttonRect.right) / 2)};
      corvid::CloseProgressWindow(&probe);
      ScriptMouseClick(on, 2, 0);
    }
    host.SetText("local", drive.Path("slow.bin"));
    ASSERT_EQ(host.Run("status := Corvid.FtpReceive(session; \"slow.bin\"; local; 1)"), "");
    EXPECT_EQ(host.GetLongint("status"), 10000);
    EXPECT_FALSE(std::filesystem::exists(drive.Linux("slow.bin")));
    ResetInputScript();
  }
}

}  // namespace
