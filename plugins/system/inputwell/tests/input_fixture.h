// A host with Inputwell on the virtual clock, a fresh mouse script and an empty queue, and the
// windows a test made closed afterwards.
#pragma once

#include <gtest/gtest.h>

#include "host/mantlet/events.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/input.h"
#include "host/mantlet/windows.h"
#include "runtime/testkit/testkit.h"

inline ShortPoint P(int16_t h, int16_t v) { return ShortPoint{v, h}; }

struct InputHost : ::testing::Test {
  testkit::TestHost host{"Inputwell"};
  void SetUp() override {
    ASSERT_EQ(host.Problems(), "");
    ASSERT_TRUE(host.UseVirtualClock(true));
    UseVirtualEventClock(true);
    ResetInputScript();
    FlushEvents(kEveryEvent);
    SetModifierKeys(0);
  }
  void TearDown() override {
    CloseAllWindows();
    FlushEvents(kEveryEvent);
    ResetInputScript();
    SetModifierKeys(0);
    SetDoubleClickInterval(30);
    ClearAlertBeeps();
    UseVirtualEventClock(false);
    host.UseVirtualClock(false);
  }
  // Runs host code and answers its output, or the error.
  std::string Out(const std::string& code) {
    host.ClearOutput();
    std::string err = host.Run(code);
    return err.empty() ? host.Output() : "error: " + err;
  }
};
