// Drawing throughput on a 1920 x 1080 world: fills, frames, text, a grid of text cells, scrolls
// and copies, against a plain memset of the same pixels as the limit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_text.h"

namespace {

// 16-bit, like the coordinates of ShortRect, whose order is top, left, bottom, right; height
// therefore comes before width in the rectangles below.
constexpr int16_t kWidth = 1920, kHeight = 1080;

// A 32-bit world made current for its lifetime. Drawing calls that name no target land in it, so a
// benchmark must create its Screen before it draws.
struct Screen {
  OffscreenWorld world = 0;
  Screen() {
    ShortRect b{0, 0, kHeight, kWidth};
    NewOffscreenWorld(&world, 32, &b, nullptr, 0, 0);
    SetCurrentDrawingWorld(world, 0);
  }
  ~Screen() { FreeOffscreenWorld(world); }
};

void BM_MemsetLimit(benchmark::State& state) {
  Screen s;
  const PixelMap* m = GetPortPixelMap(s.world);
  // Uses rowBytes instead of width * 4, so padding at the end of rows, if there is some, is both
  // written and counted.
  size_t bytes = size_t(m->rowBytes) * kHeight;
  int v = 0;
  for (auto _ : state) {
    std::memset(m->baseAddress, v++ & 0xFF, bytes);
    // Makes the compiler assume that the pixels are read, so it cannot drop the writes as unused.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MemsetLimit);

void BM_PaintFullScreen(benchmark::State& state) {
  Screen s;
  ShortRect all{0, 0, kHeight, kWidth};
  for (auto _ : state) {
    PaintRectWithPen(&all);
    benchmark::ClobberMemory();
  }
  // The 64-bit factor comes first, so the whole product is 64-bit. A frame is 8,294,400 bytes, and
  // 259 frames would already overflow 32 bits.
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_PaintFullScreen);

void BM_FillPatternFullScreen(benchmark::State& state) {
  Screen s;
  ShortRect all{0, 0, kHeight, kWidth};
  Pattern gray;
  GetStandardPattern(2, &gray);
  for (auto _ : state) {
    FillRectWithPattern(&all, &gray);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_FillPatternFullScreen);

// Inverting depends on the pixels already there, so unlike a fill it has to read them too.
void BM_InvertFullScreen(benchmark::State& state) {
  Screen s;
  ShortRect all{0, 0, kHeight, kWidth};
  for (auto _ : state) {
    InvertRectArea(&all);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_InvertFullScreen);

void BM_FrameRects(benchmark::State& state) {
  Screen s;
  int64_t n = 0;
  for (auto _ : state) {
    // i runs from 0 to 495 in steps of 5, which gives the 100 frames added to n below. The
    // innermost still spans 495 to 585 vertically, so none is empty.
    for (int16_t i = 0; i < 500; i += 5) {
      ShortRect r{i, i, int16_t(kHeight - i), int16_t(kWidth - i)};
      FrameRectangle(&r);
    }
    n += 100;
  }
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_FrameRects);

void BM_DrawString(benchmark::State& state) {
  Screen s;
  SetTextFont(3);
  SetTextSize(12);
  std::string text = "The quick brown fox jumps over the lazy dog 0123456789";
  // A Pascal string starts with a length byte, here 54, which limits the text to 255 characters.
  std::string p(1, char(text.size()));
  p += text;
  int64_t chars = 0;
  int16_t y = 20;
  for (auto _ : state) {
    MovePenTo(10, y);
    DrawPascalString(reinterpret_cast<const uint8_t*>(p.data()));
    y = int16_t(y + 16);
    // Baselines run from 20 to 1060; the next, 1076, would pass 1070, so drawing starts again at
    // the top after 66 lines.
    if (y > kHeight - 10) y = 20;
    chars += int64_t(text.size());
  }
  state.SetItemsProcessed(chars);
}
BENCHMARK(BM_DrawString);

// What a list area does for one full redraw: 50 rows of 20 cells, each clipped, erased and
// given its text.
void BM_TextGrid50x20(benchmark::State& state) {
  Screen s;
  SetTextFont(3);
  SetTextSize(10);
  FontMetrics m;
  GetCurrentFontMetrics(&m);
  const int16_t cellW = 90, cellH = 20;
  std::vector<std::string> cells;
  for (int i = 0; i < 1000; ++i) {
    std::string t = "Cell " + std::to_string(i) + " value";
    cells.push_back(std::string(1, char(t.size())) + t);
  }
  // Keeps the clip region from before the loop, because the cells replace it. It is put back after
  // each redraw.
  RegionHandle saved = NewRegion();
  GetClipRegion(saved);
  for (auto _ : state) {
    for (int row = 0; row < 50; ++row)
      for (int col = 0; col < 20; ++col) {
        // One pixel is left free at the right and bottom for the gap between cells: row 1, column
        // 2 gives top 20, left 180, bottom 39, right 269.
        ShortRect r{int16_t(row * cellH), int16_t(col * cellW), int16_t(row * cellH + cellH - 1),
                    int16_t(col * cellW + cellW - 1)};
        SetClipRect(&r);
        EraseRectArea(&r);
        MovePenTo(int16_t(r.left + 3), int16_t(r.top + m.ascent + 2));
        DrawPascalString(reinterpret_cast<const uint8_t*>(cells[size_t(row * 20 + col)].data()));
      }
    SetClipRegion(saved);
    benchmark::ClobberMemory();
  }
  FreeRegion(saved);
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_TextGrid50x20)->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmarks further down still run: BENCHMARK registers them during static initialization,
// before main starts.
BENCHMARK_MAIN();

// Scrolling the whole world up by one 16-pixel row of text, the uncovered strip erased.
void BM_ScrollFullScreen(benchmark::State& state) {
  Screen s;
  ShortRect all{0, 0, kHeight, kWidth};
  Pattern gray;
  GetStandardPattern(2, &gray);
  // Gives the world a pattern, so the scroll moves more than blank pixels.
  FillRectWithPattern(&all, &gray);
  for (auto _ : state) {
    ScrollRect(&all, 0, -16, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_ScrollFullScreen);

// An unscaled copy of a whole second world into the first.
void BM_CopyBitsFullScreen(benchmark::State& state) {
  Screen s;
  OffscreenWorld other = 0;
  ShortRect all{0, 0, kHeight, kWidth};
  NewOffscreenWorld(&other, 32, &all, nullptr, 0, 0);
  const PixelMap* from = GetPortPixelMap(other);
  const PixelMap* to = GetPortPixelMap(s.world);
  for (auto _ : state) {
    // The same rectangle for source and target means no scaling takes place.
    CopyBitsWithMode(from, to, &all, &all, kModeSrcCopy, 0);
    benchmark::ClobberMemory();
  }
  // Both pixel map pointers were fetched once before the loop; from must not be used after this.
  FreeOffscreenWorld(other);
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_CopyBitsFullScreen);
