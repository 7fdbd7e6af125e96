// A list area of 50 rows by 20 columns of mixed cells on a host form: a full redraw, and a
// one-row scroll through the vertical bar (the moved pixels and one new row), each per frame,
// beside a plain fill of the same pixels, the memory-bandwidth limit of the list's rectangle.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/mantlet/clock.h"
#include "host/mantlet/controls.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/windows.h"
#include "runtime/ostra/forms.h"
#include "runtime/ostra/host.h"
#include "area/records.h"
#include "runtime/testkit/testkit.h"

namespace {

struct Grid {
  std::unique_ptr<testkit::TestHost> host;
  std::unique_ptr<ostra::Form> form;
  int16_t rows = 0, columns = 0;
  ShortRect area{};

  Grid() {
    setenv("OSTRA_PLUGIN_DIR", GRIDMERE_PLUGIN_DIR, 0);
    UseVirtualClock(true);
    // A screen large enough that every pixel of the form is visible and scrolls.
    ShortRect screen{0, 0, 1200, 1600};
    int16_t depth = 32;
    SetGraphicsDevices(1, &screen, &depth);
    host = std::make_unique<testkit::TestHost>(std::initializer_list<std::string>{"Gridmere"});
    form = std::make_unique<ostra::Form>(host->host(), ShortRect{40, 20, 40 + 1000, 20 + 960},
                                         "Bench");
    form->AddArea(*host->Plugin("Gridmere"), 1, "grid", ShortRect{5, 5, 995, 955});
    host->SetLongint("area", form->Area(0).handle);
    // 200 rows of five kinds of cells, four columns of each kind: 20 columns of 46 pixels.
    std::vector<std::string> texts;
    std::vector<int32_t> longs;
    std::vector<double> reals;
    std::vector<DateValue> dates;
    std::vector<bool> flags;
    for (int i = 1; i <= 200; ++i) {
      texts.push_back("item " + std::to_string(i));
      longs.push_back(i * 37);
      reals.push_back(i * 1.5);
      dates.push_back(DateValue{int16_t(i % 28 + 1), int16_t(i % 12 + 1), 2026});
      flags.push_back(i % 2 == 0);
    }
    host->SetTextArray("t", texts);
    host->SetLongintArray("l", longs);
    host->SetRealArray("r", reals);
    host->SetDateArray("d", dates);
    host->SetBooleanArray("b", flags);
    host->Run("Gridmere.SetArrays(area; 1; 15; t; l; r; d; b; t; l; r; d; b; t; l; r; d; b)");
    host->Run("Gridmere.SetArrays(area; 16; 5; t; l; r; d; b)");
    host->Run("Gridmere.SetColumnWidths(area; 1; 15; 46; 46; 46; 46; 46; 46; 46; 46; 46; 46; 46; 46; 46; 46; 46)");
    host->Run("Gridmere.SetColumnWidths(area; 16; 5; 46; 46; 46; 46; 46)");
    host->Run("Gridmere.SetColumnFormat(area; 0; \"\"; 0; 0; 0; 0)");
    host->Run("Gridmere.SetGridLines(area; \"dotted\"; \"\"; 0; \"light gray\"; \"\"; 0)");
    host->Run("Gridmere.SetLineCounts(area; 0; -1; 0; " + std::to_string(0) + "; 0; -1)");
    Redraw();
    // The area's height set so that exactly 50 rows show.
    const auto* a = static_cast<const gridmere::ListAreaRecord*>(
        BlockData(BlockHandle(form->Area(0).handle)));
    int16_t height = int16_t(a->listRect.top - 5 + 50 * a->rowHeight + 15);
    area = ShortRect{5, 5, int16_t(5 + height), 955};
    form->MoveArea(0, area);
    Redraw();
    rows = a->visibleRowCount;
    columns = int16_t(a->lastVisibleColumn - a->firstVisibleColumn + 1);
  }
  ~Grid() {
    form.reset();
    host.reset();
    ResetInputScript();
    UseVirtualClock(false);
  }
  int TopRow() {
    host->Run("var gtop, gleft: integer");
    host->Run("Gridmere.GetScroll(area; gtop; gleft)");
    return host->GetInteger("gtop");
  }
  void Redraw() {
    ShortRect all;
    GetPortRect(GetWindowPort(form->window()), &all);
    AddWindowRectToUpdate(form->window(), &all);
    form->Update();
  }
  // A press on the down (or up) arrow of the vertical bar, one tick long: one row.
  void ScrollOneRow(bool down, const ShortRect& barRect) {
    ShortPoint p{int16_t(40 + (down ? barRect.bottom - 5 : barRect.top + 5)),
                 int16_t(20 + barRect.left + 7)};
    ScriptMouseClick(p, 1, 0);
    form->RunEvents(4);
    AdvanceVirtualTicks(2);
    form->RunEvents(4);
  }
};

void BM_FullRedraw(benchmark::State& state) {
  Grid g;
  // The area's update event alone, as the form sends it inside the window's update.
  for (auto _ : state) g.form->Send(0, 6, int32_t(g.form->window()));
  state.counters["rows"] = g.rows;
  state.counters["columns"] = g.columns;
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

// The whole window's update as the host makes it: the host erases the window first.
void BM_WindowUpdate(benchmark::State& state) {
  Grid g;
  for (auto _ : state) g.Redraw();
}
BENCHMARK(BM_WindowUpdate)->Unit(benchmark::kMicrosecond);

void BM_ScrollOneRow(benchmark::State& state) {
  Grid g;
  ControlRef bar = FirstControlOfWindow(g.form->window());
  ShortRect r{};
  for (ControlRef c = bar; c; c = NextControlOfWindow(c)) {
    GetControlRect(c, &r);
    if (r.bottom - r.top > r.right - r.left) break;
  }
  bool down = true;
  int n = 0;
  size_t before = g.form->Replies().size();
  int moved = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int before = g.TopRow();
    state.ResumeTiming();
    g.ScrollOneRow(down, r);
    state.PauseTiming();
    moved += std::abs(g.TopRow() - before);
    if (++n % 40 == 0) down = !down;
    state.ResumeTiming();
  }
  state.counters["rowsPerFrame"] = double(moved) / double(n);
  int updates = 0, clicks = 0;
  for (size_t i = before; i < g.form->Replies().size(); ++i) {
    updates += g.form->Replies()[i].code == 6;
    clicks += g.form->Replies()[i].code == 1;
  }
  state.counters["updates"] = updates;
  state.counters["clicks"] = clicks;
}
BENCHMARK(BM_ScrollOneRow)->Unit(benchmark::kMicrosecond);

// The plain fill of the same window pixels: the bandwidth limit for a full redraw.
void BM_PlainFill(benchmark::State& state) {
  Grid g;
  DrawingPort port = GetWindowPort(g.form->window());
  SetCurrentDrawingPort(port);
  ShortRect r = g.area;
  Pattern black, white;
  GetStandardPattern(4, &black);
  GetStandardPattern(0, &white);
  int i = 0;
  for (auto _ : state) {
    FillRectWithPattern(&r, (i++ & 1) ? &black : &white);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * (r.bottom - r.top) * (r.right - r.left) * 4);
}
BENCHMARK(BM_PlainFill)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
