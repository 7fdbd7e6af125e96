// Inner workings of the drawing layer, shared by its source files (and by the window layer,
// which gives each window a port of its own through NewOffscreenWorld and SetPortVisibleRegion).
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_text.h"

namespace mantlet::gfx {

struct IRect {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  bool empty() const { return bottom <= top || right <= left; }
};
IRect fromShort(const ShortRect& r);
ShortRect toShort(const IRect& r);
IRect intersect(const IRect& a, const IRect& b);

constexpr int32_t kWideOpen = 32767;

// A region: bands sorted from the top, each with sorted, disjoint, non-touching spans;
// neighbouring bands with equal spans are merged.
struct Span {
  int32_t x0, x1;
  bool operator==(const Span& o) const { return x0 == o.x0 && x1 == o.x1; }
};
struct Band {
  int32_t top, bottom;
  std::vector<Span> spans;
};
struct Rgn {
  std::vector<Band> bands;
  static Rgn fromRect(const IRect& r);
  static Rgn wideOpen();
  bool empty() const { return bands.empty(); }
  bool isRect() const { return bands.size() == 1 && bands[0].spans.size() == 1; }
  IRect bounds() const;
  bool contains(int32_t h, int32_t v) const;
  void offset(int32_t dh, int32_t dv);
  bool operator==(const Rgn& o) const;
};
enum class Op { Union, Intersect, Subtract, Xor };
// Spans and band edges the region code has walked, ever: callers that must bound their work
// (picture playback) read it before and after.
extern uint64_t regionSteps;
Rgn combine(const Rgn& a, const Rgn& b, Op op);
// Builds a region from spans (y, x0, x1), overlapping or not.
struct RowSpan {
  int32_t y, x0, x1;
};
Rgn rgnFromRowSpans(std::vector<RowSpan> spans);
Rgn insetRgn(const Rgn& r, int32_t dh, int32_t dv);

// Region blocks: [int32 rect count][bbox 8][rects 8 each], native order.
bool readRgn(RegionHandle h, Rgn* out);
bool writeRgn(RegionHandle h, const Rgn& r);

struct Recorder;  // picture.cpp

struct Port {
  uint32_t id = 0;
  bool ownsPixels = false;      // an off-screen world
  bool deviceScreen = false;    // the pixels of a device
  std::vector<uint32_t> own;
  uint32_t* pixels = nullptr;   // row 0 is the buffer's top
  int32_t width = 0, height = 0, stride = 0;
  int32_t originH = 0, originV = 0;  // local coordinates of buffer pixel (0, 0)
  int32_t globalH = 0, globalV = 0;  // global coordinates of buffer pixel (0, 0)
  int16_t depth = 32;
  GraphicsDevice device = 0;
  PixelMap map{};
  IRect portRect;
  Rgn clip = Rgn::wideOpen();
  Rgn vis = Rgn::wideOpen();
  // Pen
  int32_t penH = 0, penV = 0;
  int16_t penWidth = 1, penHeight = 1, penMode = kModePatCopy;
  Pattern penPat{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  Pattern backPat{{0, 0, 0, 0, 0, 0, 0, 0}};
  bool penVisible = true;       // off while a polygon is recorded
  // Colours
  RGBColor fore{0, 0, 0}, back{0xFFFF, 0xFFFF, 0xFFFF};
  RGBColor opColor{0x8000, 0x8000, 0x8000};
  // Text
  int16_t txFont = 0, txSize = 0, txFace = 0, txMode = kModeSrcOr;
  // Recording
  std::unique_ptr<Recorder> recorder;
  std::unique_ptr<std::vector<ShortPoint>> polygon;  // open polygon recording
  BlockHandle polygonHandle = 0;
  int32_t locks = 0;
  ~Port();

  void refreshMap();
};

// Registry.
Port* port(DrawingPort id);
Port* current();
uint32_t pixelOf(const RGBColor& c);
RGBColor rgbOf(uint32_t px);

// What a drawing call may touch, in local coordinates: clip, visible region, port rectangle
// and the buffer.
struct Clip {
  Rgn rgn;
  bool rect = false;
  IRect box;
};
Clip effectiveClip(const Port& p, const Rgn* extra = nullptr);
// Cuts a span (y, x0, x1) by the clip and calls f(y, a, b) for each piece.
template <class F>
void clipSpan(const Clip& c, int32_t y, int32_t x0, int32_t x1, F&& f);

// How spans are painted.
struct Ink {
  enum Kind { Pattern, Invert } kind = Pattern;
  ::Pattern pat{};
  int16_t mode = kModePatCopy;
  uint32_t fore = 0xFF000000, back = 0xFFFFFFFF;
  RGBColor opColor{0x8000, 0x8000, 0x8000};
};
Ink penInk(const Port& p);
Ink eraseInk(const Port& p);
Ink fillInk(const Port& p, const ::Pattern& pat);
Ink invertInk();
void paintSpans(Port& p, const std::vector<RowSpan>& spans, const Ink& ink, const Clip& clip);
void paintRgn(Port& p, const Rgn& r, const Ink& ink);

// Mode rules shared by patterns, CopyBits and text.
uint32_t applyBit(uint32_t d, bool black, int16_t mode, uint32_t fore, uint32_t back);
uint32_t applyColor(uint32_t d, uint32_t s, int16_t mode, uint32_t fore, uint32_t back,
                    const RGBColor& op);

// Shapes as spans. Only rows inside `lim` are made (and arcs test only pixels inside it), so
// a huge shape costs what the visible part of it costs.
const IRect kNoLimit{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
void rectSpans(const IRect& r, std::vector<RowSpan>& out, const IRect& lim = kNoLimit);
void frameRectSpans(const IRect& r, int32_t pw, int32_t ph, std::vector<RowSpan>& out,
                    const IRect& lim = kNoLimit);
void ovalSpans(const IRect& r, std::vector<RowSpan>& out, const IRect& lim = kNoLimit);
void frameOvalSpans(const IRect& r, int32_t pw, int32_t ph, std::vector<RowSpan>& out,
                    const IRect& lim = kNoLimit);
void rrectSpans(const IRect& r, int32_t ow, int32_t oh, std::vector<RowSpan>& out,
                const IRect& lim = kNoLimit);
void frameRRectSpans(const IRect& r, int32_t ow, int32_t oh, int32_t pw, int32_t ph,
                     std::vector<RowSpan>& out, const IRect& lim = kNoLimit);
void arcSpans(const IRect& r, int32_t start, int32_t arc, bool frame, int32_t pw, int32_t ph,
              std::vector<RowSpan>& out, const IRect& lim = kNoLimit);
void lineSpans(int32_t h0, int32_t v0, int32_t h1, int32_t v1, int32_t pw, int32_t ph,
               std::vector<RowSpan>& out, const IRect& lim = kNoLimit);
void polySpans(const std::vector<ShortPoint>& pts, std::vector<RowSpan>& out,
               const IRect& lim = kNoLimit);
void normalise(std::vector<RowSpan>& spans);  // sorted, overlaps merged
bool readPolygon(PolygonHandle h, std::vector<ShortPoint>* pts);

// Drawing log.
void logRectCall(const char* name, const ShortRect* r);
bool logging();
void logCall(const std::string& line);

// Text (text.cpp): the string drawn at the pen through the clip, pen advanced.
void drawText(Port& p, const uint8_t* text, int32_t count);
int32_t textWidth(const Port& p, const uint8_t* text, int32_t count);
FontMetrics metricsOf(const Port& p);

// CopyBits core (copybits.cpp).
void copyBits(const PixelMap* src, const PixelMap* mask, bool deepMask, const PixelMap* dst,
              const IRect& sr, const IRect& mr, const IRect& dr, int16_t mode, const Rgn* maskRgn);
Port* portOfMap(const PixelMap* m);

// Picture recording hooks (picture.cpp); each is a no-op when the port is not recording.
enum class Verb : uint8_t { Frame = 0, Paint = 1, Erase = 2, Invert = 3, Fill = 4 };
void recLine(Port& p, int32_t h0, int32_t v0, int32_t h1, int32_t v1);
void recRect(Port& p, Verb v, const IRect& r, const Pattern* fill);
void recRRect(Port& p, Verb v, const IRect& r, int32_t ow, int32_t oh, const Pattern* fill);
void recOval(Port& p, Verb v, const IRect& r, const Pattern* fill);
void recArc(Port& p, Verb v, const IRect& r, int32_t start, int32_t arc, const Pattern* fill);
void recPoly(Port& p, Verb v, const std::vector<ShortPoint>& pts, const Pattern* fill);
void recRgn(Port& p, Verb v, const Rgn& r, const Pattern* fill);
void recText(Port& p, int32_t h, int32_t v, const uint8_t* text, int32_t count);
void recBits(Port& p, const PixelMap* src, const IRect& sr, const IRect& dr, int16_t mode,
             const Rgn* maskRgn);
void recOrigin(Port& p, int32_t dh, int32_t dv);

template <class F>
void clipSpan(const Clip& c, int32_t y, int32_t x0, int32_t x1, F&& f) {
  if (c.rect) {
    if (y < c.box.top || y >= c.box.bottom) return;
    int32_t a = x0 < c.box.left ? c.box.left : x0;
    int32_t b = x1 > c.box.right ? c.box.right : x1;
    if (a < b) f(y, a, b);
    return;
  }
  // Binary search for the band holding y.
  const auto& bands = c.rgn.bands;
  size_t lo = 0, hi = bands.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (bands[mid].bottom <= y) lo = mid + 1; else hi = mid;
  }
  if (lo == bands.size() || bands[lo].top > y) return;
  for (const Span& s : bands[lo].spans) {
    if (s.x0 >= x1) break;
    int32_t a = x0 < s.x0 ? s.x0 : x0;
    int32_t b = x1 > s.x1 ? s.x1 : x1;
    if (a < b) f(y, a, b);
  }
}

}  // namespace mantlet::gfx
