// A host with Forkwell loaded and a scratch drive T:, for tests that drive the plug-in through
// host code. The host stops (and closes what the plug-in left open) before the drive goes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/mantlet/resources.h"
#include "runtime/mantlet/files/test_drive.h"
#include "runtime/testkit/testkit.h"

class ForkwellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<testkit::TestHost>(std::initializer_list<std::string>{"Forkwell"});
    ASSERT_EQ(host_->Problems(), "");
  }
  void TearDown() override {
    // Files a test left open are closed before the drive goes away.
    for (ResourceFileRef f : opened_) CloseResourceFile(f);
    host_.reset();
  }

  testkit::TestHost& host() { return *host_; }
  // Runs host code that must succeed.
  void Run(const std::string& code) { ASSERT_EQ(host_->Run(code), "") << code; }
  std::string Eval(const std::string& expression) { return host_->Eval(expression); }
  int Number(const std::string& expression) { return std::stoi(host_->Eval(expression)); }
  // Creates the companion of T:\<document> through the plug-in and answers its reference.
  int CreateCompanion(const std::string& document) {
    int f = Number("Forkwell.CreateCompanion(\"T:\\\\" + document + "\")");
    if (f > 0) opened_.push_back(ResourceFileRef(f));
    return f;
  }
  int OpenCompanion(const std::string& document) {
    int f = Number("Forkwell.OpenCompanion(\"T:\\\\" + document + "\")");
    if (f > 0) opened_.push_back(ResourceFileRef(f));
    return f;
  }

  TestDrive drive_;
  std::unique_ptr<testkit::TestHost> host_;
  std::vector<ResourceFileRef> opened_;
};
