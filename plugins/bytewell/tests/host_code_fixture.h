// Bytewell driven by host code on a scratch drive: the fixture of the byte-file and table tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/mantlet/files.h"
#include "plugins/bytewell/tests/scratch_drive.h"
#include "runtime/testkit/testkit.h"

class BytewellHostCode : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(drive.mapped());
    ASSERT_EQ(host.Problems(), "");
  }
  // A test that failed half-way may leave files open; the next one starts with none.
  void TearDown() override {
    OpenFileInfoBlock b{};
    b.index = 1;
    while (GetOpenFileInfoByBlockSync(&b) == kNoErr) CloseFileByRef(b.refNum);
  }
  // Runs host code and answers what it printed.
  std::string Printed(const std::string& code) {
    host.ClearOutput();
    std::string error = host.Run(code);
    EXPECT_EQ(error, "") << code << "\nprinted:\n" << host.Output();
    return host.Output();
  }
  ScratchDrive drive;
  testkit::TestHost host{"Bytewell"};
};
