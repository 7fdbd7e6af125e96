// A host with Startwell on the virtual clock, a drive T: of its own, and the record of requests
// and the association table cleared before and after.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/mantlet/clock.h"
#include "host/win32/processes.h"
#include "runtime/testkit/testkit.h"

struct StartHost : ::testing::Test {
  testkit::TestHost host{"Startwell"};
  std::string drive;  // the Linux folder of T:
  void SetUp() override {
    ASSERT_EQ(host.Problems(), "");
    ASSERT_TRUE(host.UseVirtualClock(true));
    drive = host.MapTempDrive('T');
    ASSERT_FALSE(drive.empty());
    ClearRecordedRequests();
  }
  void TearDown() override {
    WaitForStartedPrograms();
    SetShellAssociation(".txt", nullptr);
    ClearRecordedRequests();
    host.UseVirtualClock(false);
  }
  std::string Out(const std::string& code) {
    host.ClearOutput();
    std::string err = host.Run(code);
    return err.empty() ? host.Output() : "error: " + err;
  }
};

// A host-code text literal: backslashes and quotes escaped.
inline std::string Q(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}
