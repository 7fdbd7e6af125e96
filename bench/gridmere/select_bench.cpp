// 32,000 rows of ten columns on a host form: Select All then Copy of every row to the
// clipboard, and paging through the rows with the vertical bar's page part (time per page)
// beside a full redraw of the same area.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "area/records.h"
#include "host/mantlet/clipboard.h"
#include "host/mantlet/clock.h"
#include "host/mantlet/controls.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/windows.h"
#include "runtime/ostra/forms.h"
#include "runtime/ostra/host.h"
#include "runtime/testkit/testkit.h"

namespace {

constexpr int kRows = 32000;

// Builds a form with one list area whose ten columns alternate between the text and the number
// array, and gives it the focus that the edit commands need.
struct LongGrid {
  std::unique_ptr<testkit::TestHost> host;
  std::unique_ptr<ostra::Form> form;

  LongGrid() {
    // The final 0 keeps a plugin folder that is already set in the environment.
    setenv("OSTRA_PLUGIN_DIR", GRIDMERE_PLUGIN_DIR, 0);
    UseVirtualClock(true);
    host = std::make_unique<testkit::TestHost>(std::initializer_list<std::string>{"Gridmere"});
    form = std::make_unique<ostra::Form>(host->host(), ShortRect{40, 20, 560, 820}, "Long");
    form->AddArea(*host->Plugin("Gridmere"), 1, "grid", ShortRect{5, 5, 515, 795});
    host->SetLongint("area", form->Area(0).handle);
    std::vector<std::string> texts;
    std::vector<int32_t> longs;
    for (int i = 1; i <= kRows; ++i) {
      texts.push_back("name " + std::to_string(i));
      longs.push_back(i * 7);
    }
    host->SetTextArray("t", texts);
    host->SetLongintArray("l", longs);
    host->Run("Gridmere.SetArrays(area; 1; 10; t; l; t; l; t; l; t; l; t; l)");
    host->Run("Gridmere.SetRowOptions(area; 1; 0; 0; 0; 1; 0)");
    Redraw();
    form->SetFocus(0);
  }
  ~LongGrid() {
    // The form was built on the host, so it goes first. The input script and the clock are shared
    // by the whole process and are reset for the next benchmark.
    form.reset();
    host.reset();
    ResetInputScript();
    UseVirtualClock(false);
  }
  // Looks at the area's live record without copying it, so its fields show the state after the
  // latest event.
  const gridmere::ListAreaRecord& Record() const {
    return *static_cast<const gridmere::ListAreaRecord*>(BlockData(BlockHandle(form->Area(0).handle)));
  }
  void Redraw() {
    ShortRect all;
    GetPortRect(GetWindowPort(form->window()), &all);
    AddWindowRectToUpdate(form->window(), &all);
    form->Update();
  }
};

void BM_SelectAllThenCopy(benchmark::State& state) {
  LongGrid g;
  int32_t bytes = 0;
  for (auto _ : state) {
    g.form->EditCommand(kAreaEditSelectAll);
    g.form->EditCommand(kAreaEditCopy);
    // Reads back the size of the copied text, which the byte counters need.
    bytes = ReadClipboardData(0, FourCC("TEXT"));
  }
  state.counters["rows"] = kRows;
  state.counters["text_bytes"] = bytes;
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_SelectAllThenCopy)->Unit(benchmark::kMillisecond);

// One page down per iteration through the bar's page part; back to the top at the end.
void BM_PageDown(benchmark::State& state) {
  LongGrid g;
  ShortRect bar;
  GetControlRect(g.Record().verticalBar, &bar);
  // Moves the point from window to screen coordinates with the form's origin, top 40 and left 20.
  // 24 pixels above the bar's end lies in the page part, clear of the arrow.
  ShortPoint page{int16_t(40 + bar.bottom - 24), int16_t(20 + bar.left + 7)};
  for (auto _ : state) {
    // Near row 32,000 a click could no longer move a full page, so the list returns to row 1 with
    // the clock paused.
    if (g.Record().lastVisibleRow >= kRows - 1) {
      state.PauseTiming();
      g.host->Run("Gridmere.SetScroll(area; 1; 1)");
      g.Redraw();
      state.ResumeTiming();
    }
    ScriptMouseClick(page, 1, 0);
    g.form->RunEvents(4);
    // The clock is virtual, so it must be moved on by hand between the two rounds of event
    // handling.
    AdvanceVirtualTicks(2);
    g.form->RunEvents(4);
  }
  state.counters["rows_per_page"] = g.Record().visibleRowCount - 1;
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMicrosecond);

void BM_FullRedrawLong(benchmark::State& state) {
  LongGrid g;
  // Sends the update event straight to the area, so the window's own erasing is not part of the
  // time.
  for (auto _ : state) g.form->Send(0, 6, int32_t(g.form->window()));
}
BENCHMARK(BM_FullRedrawLong)->Unit(benchmark::kMicrosecond);

}  // namespace
