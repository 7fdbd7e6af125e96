// A host with Gridmere loaded and a form holding one list area named "list", for tests that
// drive the area through host code and the form's events. Host code reaches the area through
// the longint variable `area`.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "area/records.h"
#include "host/mantlet/clock.h"
#include "host/mantlet/dialogs.h"
#include "host/mantlet/graphics_png.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/windows.h"
#include "runtime/ostra/forms.h"
#include "runtime/ostra/host.h"
#include "runtime/testkit/testkit.h"

class GridTest : public ::testing::Test {
 protected:
  // The form's content rectangle (global) and the area's rectangle in it.
  static constexpr ShortRect kFormBounds{60, 40, 260, 440};
  static constexpr ShortRect kAreaRect{10, 10, 190, 390};

  void SetUp() override {
    UseVirtualClock(true);
    ResetInputScript();
    ClearAlertReplies();
    host_ = std::make_unique<testkit::TestHost>(std::initializer_list<std::string>{"Gridmere"});
    ASSERT_EQ(host_->Problems(), "");
    OpenForm(kAreaRect);
  }
  void TearDown() override {
    form_.reset();
    host_.reset();
    ResetInputScript();
    ClearAlertReplies();
    UseVirtualClock(false);
  }
  void OpenForm(const ShortRect& areaRect) {
    form_.reset();
    form_ = std::make_unique<ostra::Form>(host_->host(), kFormBounds, "Grid");
    ASSERT_TRUE(form_->ok());
    index_ = form_->AddArea(*host_->Plugin("Gridmere"), 1, "list", areaRect);
    host_->SetLongint("area", form_->Area(index_).handle);
  }

  testkit::TestHost& host() { return *host_; }
  ostra::Form& form() { return *form_; }
  void Run(const std::string& code) { ASSERT_EQ(host_->Run(code), "") << code; }
  int Number(const std::string& expression) { return std::stoi(host_->Eval(expression)); }
  BlockHandle Handle() const { return BlockHandle(form_->Area(index_).handle); }
  // The area's record as the plug-in keeps it (read between calls only).
  const gridmere::ListAreaRecord& Record() const {
    return *static_cast<const gridmere::ListAreaRecord*>(BlockData(Handle()));
  }
  const gridmere::ColumnRecord& Column(int i) const {
    return static_cast<const gridmere::ColumnRecord*>(BlockData(Record().columns))[i];
  }
  DrawingPort Port() const { return GetWindowPort(form_->window()); }
  uint32_t Pixel(int h, int v) const { return GetPortPixel(Port(), int16_t(h), int16_t(v)); }
  // Every pixel of r, rows from the top.
  std::vector<uint32_t> Pixels(const ShortRect& r) const {
    std::vector<uint32_t> out(size_t((r.bottom - r.top) * (r.right - r.left)));
    ReadPortPixels(Port(), &r, out.data());
    return out;
  }
  // Draws the whole window as the host does on an update event.
  void Update() {
    ShortRect all;
    GetPortRect(Port(), &all);
    AddWindowRectToUpdate(form_->window(), &all);
    form_->Update();
  }
  // Text arrays names/counts... of n rows bound as the area's columns.
  void BindSample(int rows) {
    std::vector<std::string> names;
    std::vector<int32_t> counts;
    for (int i = 1; i <= rows; ++i) {
      names.push_back("row " + std::to_string(i));
      counts.push_back(i * 10);
    }
    host_->SetTextArray("names", names);
    host_->SetLongintArray("counts", counts);
    ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 2; names; counts)"), 0);
  }
  // A global point inside the form for a local one.
  ShortPoint Global(int h, int v) const {
    return ShortPoint{int16_t(v + kFormBounds.top), int16_t(h + kFormBounds.left)};
  }

  std::unique_ptr<testkit::TestHost> host_;
  std::unique_ptr<ostra::Form> form_;
  int32_t index_ = 0;
};
