// A host with Relayon on the virtual clock, and a clean DDE layer before and after.
#pragma once

#include <gtest/gtest.h>
#include <strings.h>

#include <memory>
#include <string>
#include <vector>

#include "host/mantlet/events.h"
#include "host/win32/dde.h"
#include "runtime/testkit/testkit.h"

struct RelayonHost : ::testing::Test {
  std::unique_ptr<testkit::TestHost> host;
  std::vector<std::string> plugins{"Relayon"};  // the plug-ins the host loads
  void SetUp() override {
    ResetDde();
    host = std::make_unique<testkit::TestHost>(plugins);
    ASSERT_EQ(host->Problems(), "");
    ASSERT_TRUE(host->UseVirtualClock(true));
    UseVirtualEventClock(true);
  }
  void TearDown() override {
    UseVirtualEventClock(false);
    if (host) host->UseVirtualClock(false);
    host.reset();
    ResetDde();
  }
  std::string Out(const std::string& code) {
    host->ClearOutput();
    std::string err = host->Run(code);
    return err.empty() ? host->Output() : "error: " + err;
  }
  static DdeCounts Counts() {
    DdeCounts c{};
    GetDdeCounts(&c);
    return c;
  }
};
