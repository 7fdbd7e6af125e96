// The rasteriser: shapes become row spans on the pixel grid, spans are clipped and painted with
// a pattern in a transfer mode. Every shape is normalised to cover each pixel once, so xor and
// invert undo themselves.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/mantlet/graphics/gfx.h"

namespace mantlet::gfx {

// Turns drawing calls on the current port into pixels. Each call for a rectangle, oval, arc,
// polygon or region, and each line not taken by an open polygon, is recorded first and then drawn
// if the pen is visible. Shape functions append half-open row spans, cutting rows to the clip's
// box early; draw() sorts and merges them, and paintSpans clips them exactly before paintRun
// applies the ink. Rectangles skip the merge because their spans never overlap, and regions go
// straight from their bands to paintRun. While a polygon is open, lines add points to it and draw
// nothing, until the closing call writes them into the handle given out at the start.
void logRectCall(const char* name, const ShortRect* r);

// ---- mode rules ------------------------------------------------------------------------------

uint32_t applyBit(uint32_t d, bool black, int16_t mode, uint32_t fore, uint32_t back) {
  // The low three bits pick the rule, so modes 8 to 15 act exactly as 0 to 7. For a given bit and
  // mode the result is d, d with its colour flipped, or a constant; paintRun's probes depend on
  // there being just these three outcomes. The flips leave the top byte alone, so black 0xFF000000
  // becomes 0xFFFFFFFF and back.
  switch (mode & 7) {
    case 0: return black ? fore : back;
    case 1: return black ? fore : d;
    case 2: return black ? d ^ 0x00FFFFFFu : d;
    case 3: return black ? back : d;
    case 4: return black ? back : fore;
    case 5: return black ? d : fore;
    case 6: return black ? d : d ^ 0x00FFFFFFu;
    case 7: return black ? d : back;
  }
  return d;
}

namespace {

inline uint32_t ch(uint32_t px, int shift) { return (px >> shift) & 0xFF; }
inline uint32_t pack(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

// Mixes each channel with rounding to the nearest step and forces the top byte to 0xFF. wb must
// stay within 0..255, or 255 - wb wraps. With a = 0, b = 255 and wb = 100 a channel gives (25500 +
// 127) / 255 = 100.
uint32_t lerp(uint32_t a, uint32_t b, uint32_t wb /*0..255 toward b*/) {
  uint32_t out = 0xFF000000u;
  for (int s : {16, 8, 0}) {
    uint32_t v = (ch(a, s) * (255 - wb) + ch(b, s) * wb + 127) / 255;
    out |= v << s;
  }
  return out;
}

}  // namespace

uint32_t applyColor(uint32_t d, uint32_t s, int16_t mode, uint32_t fore, uint32_t back,
                    const RGBColor& op) {
  // The top byte is ignored. With black on white the copy, or and inverse copy modes below can use
  // the source's own colours instead of mixing fore and back by darkness.
  bool plain = (fore & 0xFFFFFF) == 0 && (back & 0xFFFFFF) == 0xFFFFFF;
  switch (mode) {
    case kModeBlend: {
      uint32_t out = 0xFF000000u;
      // The op colour serves as three 16-bit weights toward the source: 65535 takes s, 0 keeps d.
      // With s = 200, d = 100 and weight 32768, a channel comes to 150.
      const uint16_t w[3] = {op.red, op.green, op.blue};
      int i = 0;
      for (int sh : {16, 8, 0}) {
        uint32_t v = uint32_t((uint64_t(ch(s, sh)) * w[i] + uint64_t(ch(d, sh)) * (65535 - w[i]) + 32767) / 65535);
        out |= v << sh;
        ++i;
      }
      return out;
    }
    case kModeAddPin: case kModeAddOver: case kModeSubPin: case kModeAddMax:
    case kModeSubOver: case kModeAdMin: {
      // The op colour is now a limit per channel, cut from 16 bits to 8 to match the pixels.
      const uint32_t pin[3] = {uint32_t(op.red >> 8), uint32_t(op.green >> 8), uint32_t(op.blue >> 8)};
      uint32_t out = 0xFF000000u;
      int i = 0;
      for (int sh : {16, 8, 0}) {
        // Signed values are needed because a difference can go below zero before it is pinned or
        // wrapped. With d = 50 and s = 100, the pinned subtraction gives max(-50, pin), while the
        // wrapping one gives -50 & 0xFF = 206.
        int32_t a = int32_t(ch(d, sh)), b = int32_t(ch(s, sh)), v = 0;
        switch (mode) {
          case kModeAddPin: v = std::min<int32_t>(a + b, int32_t(pin[i])); break;
          case kModeAddOver: v = (a + b) & 0xFF; break;
          case kModeSubPin: v = std::max<int32_t>(a - b, int32_t(pin[i])); break;
          case kModeAddMax: v = std::max(a, b); break;
          case kModeSubOver: v = (a - b) & 0xFF; break;
          case kModeAdMin: v = std::min(a, b); break;
        }
        out |= uint32_t(v) << sh;
        ++i;
      }
      return out;
    }
    // A source pixel in the back colour lets the destination show through; the comparison skips
    // the top byte.
    case kModeTransparent: return (s & 0xFFFFFF) == (back & 0xFFFFFF) ? d : s;
    case kModeHilite: return d ^ 0x00FFFFFFu;
    default: break;
  }
  // The boolean modes on coloured pixels: how near the source is to black decides how much of
  // the fore (or back) colour goes in, as on colour screens.
  uint32_t k = 255 - (ch(s, 16) * 30 + ch(s, 8) * 59 + ch(s, 0) * 11) / 100;  // darkness
  // k is 0 for a white source and 255 for a black one, since the weights add up to 100. Pure red
  // gives 255 - 76 = 179, so it counts as dark.
  switch (mode & 7) {
    case 0: return plain ? (s | 0xFF000000u) : lerp(back, fore, k);
    case 1: return plain ? pack(std::min(ch(d, 16), ch(s, 16)), std::min(ch(d, 8), ch(s, 8)),
                                std::min(ch(d, 0), ch(s, 0)))
                         : lerp(d, fore, k);
    // An inversion cannot be mixed in by degrees and still undo itself, so the source is cut at
    // half darkness: red, at 179, flips the pixel.
    case 2: return k >= 128 ? d ^ 0x00FFFFFFu : d;
    case 3: return lerp(d, back, k);
    case 4: return plain ? ((~s & 0x00FFFFFFu) | 0xFF000000u) : lerp(back, fore, 255 - k);
    case 5: return lerp(d, fore, 255 - k);
    case 6: return k < 128 ? d ^ 0x00FFFFFFu : d;
    case 7: return lerp(d, back, 255 - k);
  }
  return d;
}

// ---- inks ------------------------------------------------------------------------------------

Ink penInk(const Port& p) {
  Ink k;
  k.pat = p.penPat;
  k.mode = p.penMode;
  k.fore = pixelOf(p.fore);
  k.back = pixelOf(p.back);
  k.opColor = p.opColor;
  return k;
}

// Starts from penInk for the port's colours, then replaces both pattern and mode, so the pen's
// transfer mode has no effect on an erase.
Ink eraseInk(const Port& p) {
  Ink k = penInk(p);
  k.pat = p.backPat;
  k.mode = kModePatCopy;
  return k;
}

Ink fillInk(const Port& p, const ::Pattern& pat) {
  Ink k = penInk(p);
  k.pat = pat;
  k.mode = kModePatCopy;
  return k;
}

// Only the kind matters: paintRun returns for Invert before it reads the pattern, mode or colours.
Ink invertInk() {
  Ink k;
  k.kind = Ink::Invert;
  return k;
}

namespace {

// Paints x0 up to but not including x1 on one row. Nothing is checked against the pixel buffer
// here, so callers must pass runs that are already clipped.
void paintRun(Port& p, int32_t y, int32_t x0, int32_t x1, const Ink& ink) {
  // The pointer is shifted by originH so that row[x] takes the port's own x. With originV 10,
  // originH 20 and stride 100, the pixel at y 12, x 25 is element 200 - 20 + 25 = 205.
  uint32_t* row = p.pixels + size_t(y - p.originV) * size_t(p.stride) - p.originH;
  if (ink.kind == Ink::Invert) {
    for (int32_t x = x0; x < x1; ++x) row[x] ^= 0x00FFFFFFu;
    return;
  }
  // Patterns are aligned to local coordinates, so moving the origin moves them.
  uint8_t bits = ink.pat.bits[y & 7];
  int16_t mode = ink.mode;
  // Modes from kModeBlend up work on whole colours, so a pattern bit is first turned into the fore
  // or back colour and then treated as a source pixel.
  if (mode >= kModeBlend) {
    for (int32_t x = x0; x < x1; ++x) {
      // Column 0 of the pattern is the highest bit. The mask also holds for negative x: -1 & 7 is
      // 7, the last column of the tile to the left.
      bool b = (bits >> (7 - (x & 7))) & 1;
      row[x] = applyColor(row[x], b ? ink.fore : ink.back, mode, ink.fore, ink.back, ink.opColor);
    }
    return;
  }
  // A row of the pattern that is all ones or all zeros treats each pixel alike, so no column table
  // is needed.
  if (bits == 0xFF || bits == 0) {
    bool b = bits == 0xFF;
    switch (mode & 7) {
      case 0: case 4: {
        // The two copy modes ignore the destination. Mode 0 gives fore for a set bit and mode 4
        // gives fore for a clear one; the double comparison covers both, and must agree with cases
        // 0 and 4 of applyBit.
        uint32_t v = ((mode & 7) == 0) == b ? ink.fore : ink.back;
        std::fill(row + x0, row + x1, v);
        return;
      }
      default: {
        // One probe is not enough: a rule that sets black leaves a black pixel unchanged too. Only
        // a rule that keeps the destination returns both black and white as they were, as mode 1
        // does with a clear bit.
        uint32_t probe = applyBit(0, b, mode, ink.fore, ink.back);
        uint32_t probe2 = applyBit(0x00FFFFFFu, b, mode, ink.fore, ink.back);
        if (probe == 0 && probe2 == 0x00FFFFFFu) return;  // leaves every pixel as it is
        for (int32_t x = x0; x < x1; ++x) row[x] = applyBit(row[x], b, mode, ink.fore, ink.back);
        return;
      }
    }
  }
  if (x1 - x0 < 8) {
    // A short run (the dots of a thin line): each pixel by the rule itself.
    for (int32_t x = x0; x < x1; ++x)
      row[x] = applyBit(row[x], (bits >> (7 - (x & 7))) & 1, mode, ink.fore, ink.back);
    return;
  }
  // Mixed bits: what each of the eight columns of the pattern does, worked out once a row.
  uint32_t value[8], keep[8], flip[8];
  // Probing with black and white sorts each column into keep, flip or set. A column that is
  // neither kept nor flipped gives the same answer for both probes, so onBlack can stand as its
  // value.
  for (int i = 0; i < 8; ++i) {
    bool b = (bits >> (7 - i)) & 1;
    uint32_t onBlack = applyBit(0xFF000000u, b, mode, ink.fore, ink.back);
    uint32_t onWhite = applyBit(0xFFFFFFFFu, b, mode, ink.fore, ink.back);
    keep[i] = (onBlack == 0xFF000000u && onWhite == 0xFFFFFFFFu) ? 1 : 0;
    flip[i] = (onBlack == 0xFFFFFFFFu && onWhite == 0xFF000000u) ? 0x00FFFFFFu : 0;
    value[i] = onBlack;
  }
  // True when no column depends on what is already there, which is what allows copying the table
  // over the pixels.
  bool plain = true;
  for (int i = 0; i < 8; ++i) plain = plain && !keep[i] && !flip[i];
  if (plain) {
    // Every column is set outright: whole runs of eight at a time.
    int32_t x = x0;
    // Single pixels up to a multiple of eight, so that each block copy starts at pattern column 0.
    // A run from 5 to 22 sets 5..7 singly, copies 8..15 as a block and finishes with 16..21.
    for (; x < x1 && (x & 7); ++x) row[x] = value[x & 7];
    for (; x + 8 <= x1; x += 8) std::memcpy(row + x, value, sizeof value);
    for (; x < x1; ++x) row[x] = value[x & 7];
    return;
  }
  for (int32_t x = x0; x < x1; ++x) {
    int i = x & 7;
    if (flip[i]) row[x] ^= flip[i];
    else if (!keep[i]) row[x] = value[i];
  }
}

}  // namespace

// Spans are painted as given, so two that overlap would invert their shared pixels twice. Pass
// them through normalise first unless they are known to be apart.
void paintSpans(Port& p, const std::vector<RowSpan>& spans, const Ink& ink, const Clip& clip) {
  if (!p.pixels) return;
  for (const RowSpan& s : spans)
    clipSpan(clip, s.y, s.x0, s.x1, [&](int32_t y, int32_t a, int32_t b) { paintRun(p, y, a, b, ink); });
}

// The region goes into effectiveClip, and the bands of the result are painted directly without
// another pass through clipSpan.
void paintRgn(Port& p, const Rgn& r, const Ink& ink) {
  Clip c = effectiveClip(p, &r);
  if (!p.pixels) return;
  for (const Band& b : c.rgn.bands)
    for (int32_t y = b.top; y < b.bottom; ++y)
      for (const Span& s : b.spans) paintRun(p, y, s.x0, s.x1, ink);
}

// ---- shapes ----------------------------------------------------------------------------------

void normalise(std::vector<RowSpan>& spans) {
  // Order by row and then by left edge means a span can only join the last one kept, so one pass
  // is enough.
  std::sort(spans.begin(), spans.end(), [](const RowSpan& a, const RowSpan& b) {
    return a.y != b.y ? a.y < b.y : a.x0 < b.x0;
  });
  // Compacts in place: out never gets ahead of i, so no span is overwritten before it has been
  // read.
  size_t out = 0;
  for (size_t i = 0; i < spans.size(); ++i) {
    if (spans[i].x1 <= spans[i].x0) continue;
    // Touching spans join as well as overlapping ones: [0,4) and [4,9) become [0,9). The max below
    // matters when one lies inside another, as [2,5) in [0,10), where the right edge must stay at
    // 10.
    if (out > 0 && spans[out - 1].y == spans[i].y && spans[i].x0 <= spans[out - 1].x1) {
      spans[out - 1].x1 = std::max(spans[out - 1].x1, spans[i].x1);
    } else {
      spans[out++] = spans[i];
    }
  }
  spans.resize(out);
}

// lim cuts the rows only; left and right edges stay whole and are clipped when painted. This keeps
// a very tall rectangle from producing spans for rows that can't show.
void rectSpans(const IRect& r, std::vector<RowSpan>& out, const IRect& lim) {
  if (r.empty()) return;
  for (int32_t y = std::max(r.top, lim.top); y < std::min(r.bottom, lim.bottom); ++y) out.push_back(RowSpan{y, r.left, r.right});
}

void frameRectSpans(const IRect& r, int32_t pw, int32_t ph, std::vector<RowSpan>& out,
                    const IRect& lim) {
  if (r.empty() || pw <= 0 || ph <= 0) return;
  // When the two sides would meet or overlap, the frame is simply the solid rectangle. Without
  // this the side spans could cross, and rectOp does not merge spans, so an xor pen would hit
  // those pixels twice. A width of 4 with a pen of 2 is solid; a width of 5 leaves one column
  // open.
  if (r.right - r.left <= 2 * pw || r.bottom - r.top <= 2 * ph) {
    rectSpans(r, out, lim);
    return;
  }
  for (int32_t y = std::max(r.top, lim.top); y < std::min(r.bottom, lim.bottom); ++y) {
    if (y < r.top + ph || y >= r.bottom - ph) {
      out.push_back(RowSpan{y, r.left, r.right});
    } else {
      out.push_back(RowSpan{y, r.left, r.left + pw});
      out.push_back(RowSpan{y, r.right - pw, r.right});
    }
  }
}

namespace {

// The pixels of row y inside the oval inscribed in r: those whose centres lie inside it,
// and at least the middle one; symmetric left to right.
bool ovalRow(const IRect& r, int32_t y, int32_t* x0, int32_t* x1) {
  if (r.empty() || y < r.top || y >= r.bottom) return false;
  double w = r.right - r.left, h = r.bottom - r.top;
  double cy = (r.top + r.bottom) / 2.0, cx = (r.left + r.right) / 2.0;
  // The row's centre scaled so that the oval's top and bottom are -1 and 1; half is then the
  // oval's half width at that height.
  double dy = (y + 0.5 - cy) / (h / 2.0);
  double t = 1.0 - dy * dy;
  double half = t > 0 ? (w / 2.0) * std::sqrt(t) : 0.0;
  // The first column whose centre is not left of the edge; the tiny slack keeps a centre lying
  // exactly on the edge inside despite rounding. In a 4 by 4 oval at the origin, row 0 has half
  // about 1.32, so a = ceil(0.18) = 1 and the mirrored b is 3.
  int32_t a = int32_t(std::ceil(cx - half - 0.5 - 1e-9));
  if (a < r.left) a = r.left;
  int32_t b = r.left + r.right - a;  // mirror
  // Near the tip of a narrow oval no centre may fall inside. The row then takes the middle pixel,
  // or the middle two when the width is even. The top row of an oval 2 wide and 100 tall gets both
  // its pixels this way.
  if (b <= a) {
    a = int32_t(std::floor(cx - 0.5));
    if (a < r.left) a = r.left;
    b = r.left + r.right - a;
    if (b <= a) b = a + 1;
  }
  *x0 = a;
  *x1 = b;
  return true;
}

// Appends the outer row [a, b) less the inner row [c, d). With no inner row the whole outer row is
// used, which forms the top and bottom of a frame. Outer [0,10) and inner [2,8) leave [0,2) and
// [8,10).
void ringSpans(int32_t y, int32_t a, int32_t b, bool inner, int32_t c, int32_t d,
               std::vector<RowSpan>& out) {
  if (!inner || c >= d) {
    out.push_back(RowSpan{y, a, b});
    return;
  }
  if (c > a) out.push_back(RowSpan{y, a, std::min(c, b)});
  if (d < b) out.push_back(RowSpan{y, std::max(d, a), b});
}

// ow and oh are the full width and height of the oval whose quarters round the corners. Gives the
// row's extent, or false when y is outside the rectangle.
bool rrectRow(const IRect& r, int32_t ow, int32_t oh, int32_t y, int32_t* x0, int32_t* x1) {
  if (r.empty() || y < r.top || y >= r.bottom) return false;
  // Corners larger than the rectangle shrink to fit, so at the limit the shape becomes the
  // inscribed oval.
  ow = std::min(ow, r.right - r.left);
  oh = std::min(oh, r.bottom - r.top);
  // No corner size means square corners. Frames rely on this: their inner corner size, less two
  // pens, can drop to zero or below.
  if (ow <= 0 || oh <= 0) {
    *x0 = r.left;
    *x1 = r.right;
    return true;
  }
  // An odd height gives its extra row to the bottom corners: with oh = 5 the top takes two rows
  // and the bottom three. Together they cover exactly oh rows, even when that is the full height.
  int32_t half = oh / 2;
  IRect corner;
  if (y < r.top + half) corner = IRect{r.top, r.left, r.top + oh, r.left + ow};
  else if (y >= r.bottom - (oh - half)) corner = IRect{r.bottom - oh, r.left, r.bottom, r.left + ow};
  else {
    *x0 = r.left;
    *x1 = r.right;
    return true;
  }
  int32_t a, b;
  if (!ovalRow(corner, y, &a, &b)) {
    *x0 = r.left;
    *x1 = r.right;
    return true;
  }
  *x0 = a;
  *x1 = r.right - (a - r.left);
  // Only the left corner's oval is worked out; the right edge is its mirror image. A left inset of
  // 1 in a rectangle from 0 to 20 gives [1,19).
  return true;
}

}  // namespace

void ovalSpans(const IRect& r, std::vector<RowSpan>& out, const IRect& lim) {
  for (int32_t y = std::max(r.top, lim.top); y < std::min(r.bottom, lim.bottom); ++y) {
    int32_t a, b;
    if (ovalRow(r, y, &a, &b)) out.push_back(RowSpan{y, a, b});
  }
}

void frameOvalSpans(const IRect& r, int32_t pw, int32_t ph, std::vector<RowSpan>& out,
                    const IRect& lim) {
  if (pw <= 0 || ph <= 0) return;
  // The hole is the same shape inset by the pen, so the frame lies wholly within r. If the pen is
  // too thick for a hole, in is empty and each row comes out solid.
  IRect in{r.top + ph, r.left + pw, r.bottom - ph, r.right - pw};
  for (int32_t y = std::max(r.top, lim.top); y < std::min(r.bottom, lim.bottom); ++y) {
    int32_t a, b, c = 0, d = 0;
    if (!ovalRow(r, y, &a, &b)) continue;
    bool inner = !in.empty() && ovalRow(in, y, &c, &d);
    ringSpans(y, a, b, inner, c, d, out);
  }
}

void rrectSpans(const IRect& r, int32_t ow, int32_t oh, std::vector<RowSpan>& out,
                const IRect& lim) {
  for (int32_t y = std::max(r.top, lim.top); y < std::min(r.bottom, lim.bottom); ++y) {
    int32_t a, b;
    if (rrectRow(r, ow, oh, y, &a, &b)) out.push_back(RowSpan{y, a, b});
  }
}

void frameRRectSpans(const IRect& r, int32_t ow, int32_t oh, int32_t pw, int32_t ph,
                     std::vector<RowSpan>& out, const IRect& lim) {
  if (pw <= 0 || ph <= 0) return;
  IRect in{r.top + ph, r.left + pw, r.bottom - ph, r.right - pw};
  for (int32_t y = std::max(r.top, lim.top); y < std::min(r.bottom, lim.bottom); ++y) {
    int32_t a, b, c = 0, d = 0;
    if (!rrectRow(r, ow, oh, y, &a, &b)) continue;
    // The inner corners lose a pen's width on both sides, so the hole's curve follows the outer
    // one: a corner 16 wide with a pen of 1 has an inner corner 14 wide.
    bool inner = !in.empty() && rrectRow(in, ow - 2 * pw, oh - 2 * ph, y, &c, &d);
    ringSpans(y, a, b, inner, c, d, out);
  }
}

void arcSpans(const IRect& r, int32_t start, int32_t arc, bool frame, int32_t pw, int32_t ph,
              std::vector<RowSpan>& out, const IRect& lim) {
  if (r.empty() || arc == 0) return;
  std::vector<RowSpan> shape;
  if (frame) frameOvalSpans(r, pw, ph, shape, lim);
  else ovalSpans(r, shape, lim);
  // Unlike the other shapes, arcs are cut to the clip sideways too, because each remaining pixel
  // costs an atan2. A span wholly outside ends up empty or reversed, which the scan below skips
  // and normalise drops.
  for (RowSpan& s : shape) {
    s.x0 = std::max(s.x0, lim.left);
    s.x1 = std::min(s.x1, lim.right);
  }
  if (arc >= 360 || arc <= -360) {
    out.insert(out.end(), shape.begin(), shape.end());
    return;
  }
  // A backward arc becomes the same wedge swept forward: start 90 with arc -90 turns into start 0
  // with arc 90.
  if (arc < 0) {
    start += arc;
    arc = -arc;
  }
  // C++ keeps the sign in %, so a second step is needed to bring the angle into 0..359: -30
  // becomes 330.
  start = ((start % 360) + 360) % 360;
  double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  double hw = (r.right - r.left) / 2.0, hh = (r.bottom - r.top) / 2.0;
  for (const RowSpan& s : shape) {
    int32_t run = -1;
    for (int32_t x = s.x0; x <= s.x1; ++x) {
      bool in = false;
      if (x < s.x1) {
        double dx = (x + 0.5 - cx) / hw, dy = (s.y + 0.5 - cy) / hh;
        // Swapping the usual arguments puts 0 at the top and makes angles grow clockwise. Because
        // dx and dy were scaled by the half width and half height, the direction of the
        // rectangle's top right corner is 45 degrees whatever its proportions.
        double a = std::atan2(dx, -dy) * 180.0 / M_PI;
        if (a < 0) a += 360.0;
        double rel = a - start;
        // Measuring from the start lets a wedge pass through the top: with start 350 and arc 20,
        // an angle of 5 gives -345, then 15, which is inside. The end angle itself is excluded, so
        // wedges laid end to end don't share pixels.
        if (rel < 0) rel += 360.0;
        in = rel < arc;
      }
      if (in && run < 0) run = x;
      if (!in && run >= 0) {
        out.push_back(RowSpan{s.y, run, x});
        run = -1;
      }
    }
  }
}

void lineSpans(int32_t h0, int32_t v0, int32_t h1, int32_t v1, int32_t pw, int32_t ph,
               std::vector<RowSpan>& out, const IRect& lim) {
  if (pw <= 0 || ph <= 0) return;
  // The points of the line (Bresenham), from the top one down; the pen's rectangle hangs below
  // and right of each. A row meets the pens of the points at most ph - 1 rows above it, a run
  // of points whose columns are contiguous, so each row is one span.
  if (v0 > v1) {
    // The loop below only ever moves y down, so it would never meet its end point if the line ran
    // upward.
    std::swap(h0, h1);
    std::swap(v0, v1);
  }
  std::vector<ShortPoint> pts;
  int32_t dx = std::abs(h1 - h0), dy = -std::abs(v1 - v0);
  int32_t sx = h0 < h1 ? 1 : -1;
  int32_t err = dx + dy, x = h0, y = v0;
  while (true) {
    pts.push_back(ShortPoint{int16_t(y), int16_t(x)});
    if (x == h1 && y == v1) break;
    int32_t e2 = 2 * err;
    // Both tests use the same e2, so one pass can step both ways and move diagonally.
    if (e2 >= dy) { err += dy; x += sx; }
    if (e2 <= dx) { err += dx; ++y; }
  }
  // Both indexes only move forward as the rows go down, so finding each row's points costs one
  // walk along the line in total.
  size_t first = 0, last = 0;  // points with v in (row - ph, row]
  int32_t rowTop = std::max(v0, lim.top), rowEnd = std::min(v1 + ph, lim.bottom);
  for (int32_t row = rowTop; row < rowEnd; ++row) {
    while (first < pts.size() && pts[first].v <= row - ph) ++first;
    if (last < first) last = first;
    while (last + 1 < pts.size() && pts[last + 1].v <= row) ++last;
    if (first >= pts.size() || pts[first].v > row) continue;
    // Columns run in one direction along the line, so the first and last points hold the extremes.
    // A flat line from column 0 to 3 with a pen 1 wide gives [0,4), and a pen 2 high repeats that
    // on the next row.
    int32_t a = std::min(pts[first].h, pts[last].h), b = std::max(pts[first].h, pts[last].h);
    out.push_back(RowSpan{row, a, b + pw});
  }
}

void polySpans(const std::vector<ShortPoint>& pts, std::vector<RowSpan>& out, const IRect& lim) {
  if (pts.size() < 3) return;
  int32_t top = INT32_MAX, bottom = INT32_MIN;
  for (const ShortPoint& p : pts) {
    top = std::min<int32_t>(top, p.v);
    bottom = std::max<int32_t>(bottom, p.v);
  }
  std::vector<double> xs;
  size_t n = pts.size();
  for (int32_t y = std::max(top, lim.top); y < std::min(bottom, lim.bottom); ++y) {
    double yc = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < n; ++i) {
      const ShortPoint& a = pts[i];
      // The index wraps, so the outline is closed from the last point back to the first even if
      // the caller didn't repeat it.
      const ShortPoint& b = pts[(i + 1) % n];
      if (a.v == b.v) continue;
      double y0 = a.v, y1 = b.v;
      // Points have whole coordinates and yc lies halfway between rows, so a row never passes
      // exactly through a vertex and each crossing counts once.
      if ((yc >= y0 && yc < y1) || (yc >= y1 && yc < y0))
        xs.push_back(a.h + (yc - y0) * (b.h - a.h) / (y1 - y0));
    }
    std::sort(xs.begin(), xs.end());
    // Crossings are taken in pairs, the even-odd rule, so areas the outline encloses twice are
    // left open.
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Takes the pixels whose centres lie between the crossings: 1.2 and 4.7 give [1,5), centres
      // 1.5 to 4.5. Both ends round alike, so two shapes meeting at the same crossing neither
      // overlap nor leave a gap.
      int32_t x0 = int32_t(std::ceil(xs[i] - 0.5));
      int32_t x1 = int32_t(std::ceil(xs[i + 1] - 0.5));
      if (x1 > x0) out.push_back(RowSpan{y, x0, x1});
    }
  }
}

bool readPolygon(PolygonHandle h, std::vector<ShortPoint>* pts) {
  int32_t size = GetRelocatableBlockSize(h);
  if (!IsValidBlock(h) || size < 10) return false;
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(h));
  // The count comes from the block's size, not from the size word stored in it. Ten header bytes
  // come first, then four bytes a point; a header alone reads as a polygon with no points and
  // still succeeds.
  int32_t n = (size - 10) / 4;
  pts->resize(size_t(n));
  for (int32_t i = 0; i < n; ++i) std::memcpy(&(*pts)[size_t(i)], p + 10 + 4 * i, 4);
  return true;
}

}  // namespace mantlet::gfx

using namespace mantlet::gfx;

namespace {

// The block's length is stored as a signed 16-bit number: 10 + 4 * 8189 = 32766 fits, and one more
// point would not.
constexpr int16_t kMaxPolygonPoints = (32767 - 10) / 4;

// Merging before painting matters most for framed polygons, whose lines overlap at the joints; an
// xor pen would otherwise undo itself there.
void draw(Port& p, std::vector<RowSpan>& spans, const Ink& ink, const Clip& c) {
  normalise(spans);
  paintSpans(p, spans, ink, c);
}

Ink inkFor(Port& p, Verb v, const Pattern* fill) {
  switch (v) {
    case Verb::Frame: case Verb::Paint: return penInk(p);
    case Verb::Erase: return eraseInk(p);
    case Verb::Invert: return invertInk();
    case Verb::Fill: return fillInk(p, fill ? *fill : p.penPat);
  }
  return penInk(p);
}

const char* verbName(Verb v) {
  // Indexed by the verb's numeric value, so the names must stay in the order of Verb's members.
  static const char* names[] = {"Frame", "Paint", "Erase", "Invert", "Fill"};
  return names[int(v)];
}

void rectOp(Verb v, const ShortRect* r, const Pattern* fill) {
  Port* p = current();
  if (!p || !r) return;
  if (logging()) logRectCall((std::string(verbName(v)) + "Rect").c_str(), r);
  // Recording comes before the visibility test, so a shape drawn with a hidden pen is still
  // recorded. The other shape operations keep the same order.
  recRect(*p, v, fromShort(*r), fill);
  if (!p->penVisible) return;
  std::vector<RowSpan> spans;
  IRect ir = fromShort(*r);
  Clip c = effectiveClip(*p);
  if (v == Verb::Frame) frameRectSpans(ir, p->penWidth, p->penHeight, spans, c.box);
  else rectSpans(ir, spans, c.box);
  // A rectangle's rows, and those of its frame, are already in order and apart.
  paintSpans(*p, spans, inkFor(*p, v, fill), c);
}

void rrectOp(Verb v, const ShortRect* r, int16_t ow, int16_t oh, const Pattern* fill) {
  Port* p = current();
  if (!p || !r) return;
  if (logging()) logRectCall((std::string(verbName(v)) + "RoundRect").c_str(), r);
  recRRect(*p, v, fromShort(*r), ow, oh, fill);
  if (!p->penVisible) return;
  std::vector<RowSpan> spans;
  Clip c = effectiveClip(*p);
  if (v == Verb::Frame) frameRRectSpans(fromShort(*r), ow, oh, p->penWidth, p->penHeight, spans, c.box);
  else rrectSpans(fromShort(*r), ow, oh, spans, c.box);
  draw(*p, spans, inkFor(*p, v, fill), c);
}

void ovalOp(Verb v, const ShortRect* r, const Pattern* fill) {
  Port* p = current();
  if (!p || !r) return;
  if (logging()) logRectCall((std::string(verbName(v)) + "Oval").c_str(), r);
  recOval(*p, v, fromShort(*r), fill);
  if (!p->penVisible) return;
  std::vector<RowSpan> spans;
  Clip c = effectiveClip(*p);
  if (v == Verb::Frame) frameOvalSpans(fromShort(*r), p->penWidth, p->penHeight, spans, c.box);
  else ovalSpans(fromShort(*r), spans, c.box);
  draw(*p, spans, inkFor(*p, v, fill), c);
}

void arcOp(Verb v, const ShortRect* r, int16_t start, int16_t arc, const Pattern* fill) {
  Port* p = current();
  if (!p || !r) return;
  if (logging()) logRectCall((std::string(verbName(v)) + "Arc").c_str(), r);
  recArc(*p, v, fromShort(*r), start, arc, fill);
  if (!p->penVisible) return;
  std::vector<RowSpan> spans;
  Clip c = effectiveClip(*p);
  arcSpans(fromShort(*r), start, arc, v == Verb::Frame, p->penWidth, p->penHeight, spans, c.box);
  draw(*p, spans, inkFor(*p, v, fill), c);
}

void polyOp(Verb v, PolygonHandle poly, const Pattern* fill) {
  Port* p = current();
  std::vector<ShortPoint> pts;
  if (!p || !readPolygon(poly, &pts)) return;
  if (logging()) logCall(std::string(verbName(v)) + "Poly " + std::to_string(pts.size()));
  recPoly(*p, v, pts, fill);
  if (!p->penVisible) return;
  std::vector<RowSpan> spans;
  Clip c = effectiveClip(*p);
  if (v == Verb::Frame) {
    // A frame draws only the lines between successive points and does not close the outline,
    // whereas the filled verbs do so through polySpans.
    for (size_t i = 0; i + 1 < pts.size(); ++i)
      lineSpans(pts[i].h, pts[i].v, pts[i + 1].h, pts[i + 1].v, p->penWidth, p->penHeight, spans, c.box);
    if (!pts.empty()) {
      // Framing leaves the pen at the last point, as drawing the lines one by one would.
      p->penH = pts.back().h;
      p->penV = pts.back().v;
    }
  } else {
    polySpans(pts, spans, c.box);
  }
  draw(*p, spans, inkFor(*p, v, fill), c);
}

void rgnOp(Verb v, RegionHandle rgn, const Pattern* fill) {
  Port* p = current();
  Rgn r;
  if (!p || !readRgn(rgn, &r)) return;
  if (logging()) logCall(std::string(verbName(v)) + "Rgn");
  recRgn(*p, v, r, fill);
  if (!p->penVisible) return;
  // The frame is what is left after taking away the region inset by the pen, so it stays inside
  // the region. r is a local copy, so the caller's region does not change.
  if (v == Verb::Frame) r = combine(r, insetRgn(r, p->penWidth, p->penHeight), Op::Subtract);
  paintRgn(*p, r, inkFor(*p, v, fill));
}

}  // namespace

extern "C" {

void DrawLineTo(int16_t h, int16_t v) {
  Port* p = current();
  if (!p) return;
  // The old position must be saved before the pen moves. The pen moves in all cases, including
  // when the line goes into a polygon or the pen is hidden.
  int32_t h0 = p->penH, v0 = p->penV;
  p->penH = h;
  p->penV = v;
  if (p->polygon) {
    // A line that starts a polygon starts where the pen was.
    if (p->polygon->empty()) p->polygon->push_back(ShortPoint{int16_t(v0), int16_t(h0)});
    p->polygon->push_back(ShortPoint{v, h});
    return;
  }
  if (logging())
    logCall("Line " + std::to_string(h0) + " " + std::to_string(v0) + " " + std::to_string(h) +
            " " + std::to_string(v));
  recLine(*p, h0, v0, h, v);
  if (!p->penVisible) return;
  std::vector<RowSpan> spans;
  Clip c = effectiveClip(*p);
  lineSpans(h0, v0, h, v, p->penWidth, p->penHeight, spans, c.box);
  draw(*p, spans, penInk(*p), c);
}

void DrawLineBy(int16_t dh, int16_t dv) {
  Port* p = current();
  if (p) DrawLineTo(int16_t(p->penH + dh), int16_t(p->penV + dv));
}

void FrameRectangle(const ShortRect* r) { rectOp(Verb::Frame, r, nullptr); }
void PaintRectWithPen(const ShortRect* r) { rectOp(Verb::Paint, r, nullptr); }
void EraseRectArea(const ShortRect* r) { rectOp(Verb::Erase, r, nullptr); }
void InvertRectArea(const ShortRect* r) { rectOp(Verb::Invert, r, nullptr); }
void FillRectWithPattern(const ShortRect* r, const Pattern* pat) {
  // A null pattern draws nothing. Without this test inkFor would fall back to the pen's pattern;
  // the other fill calls guard against it in the same way.
  if (pat) rectOp(Verb::Fill, r, pat);
}

void FrameRoundedRectangle(const ShortRect* r, int16_t w, int16_t h) { rrectOp(Verb::Frame, r, w, h, nullptr); }
void PaintRoundedRectangle(const ShortRect* r, int16_t w, int16_t h) { rrectOp(Verb::Paint, r, w, h, nullptr); }
void EraseRoundedRectangle(const ShortRect* r, int16_t w, int16_t h) { rrectOp(Verb::Erase, r, w, h, nullptr); }
void InvertRoundedRectangle(const ShortRect* r, int16_t w, int16_t h) { rrectOp(Verb::Invert, r, w, h, nullptr); }
void FillRoundedRectangle(const ShortRect* r, int16_t w, int16_t h, const Pattern* pat) {
  if (pat) rrectOp(Verb::Fill, r, w, h, pat);
}

void FrameOval(const ShortRect* r) { ovalOp(Verb::Frame, r, nullptr); }
void PaintOval(const ShortRect* r) { ovalOp(Verb::Paint, r, nullptr); }
void EraseOval(const ShortRect* r) { ovalOp(Verb::Erase, r, nullptr); }
void InvertOval(const ShortRect* r) { ovalOp(Verb::Invert, r, nullptr); }
void FillOval(const ShortRect* r, const Pattern* pat) {
  if (pat) ovalOp(Verb::Fill, r, pat);
}

void FrameArc(const ShortRect* r, int16_t s, int16_t a) { arcOp(Verb::Frame, r, s, a, nullptr); }
void PaintArc(const ShortRect* r, int16_t s, int16_t a) { arcOp(Verb::Paint, r, s, a, nullptr); }
void EraseArc(const ShortRect* r, int16_t s, int16_t a) { arcOp(Verb::Erase, r, s, a, nullptr); }
void InvertArc(const ShortRect* r, int16_t s, int16_t a) { arcOp(Verb::Invert, r, s, a, nullptr); }
void FillArc(const ShortRect* r, int16_t s, int16_t a, const Pattern* pat) {
  if (pat) arcOp(Verb::Fill, r, s, a, pat);
}

PolygonHandle NewPolygon(const ShortPoint* points, int16_t count) {
  // The size word is 16 bits: at most 8189 points.
  if (count < 0 || count > kMaxPolygonPoints || (count > 0 && !points)) return 0;
  PolygonHandle h = AllocZeroedRelocatableBlock(10 + 4 * count);
  if (!h) return 0;
  uint8_t* p = static_cast<uint8_t*>(BlockData(h));
  int16_t size = int16_t(10 + 4 * count);
  // Stays all zero for a polygon without points.
  ShortRect bb{0, 0, 0, 0};
  for (int16_t i = 0; i < count; ++i) {
    const ShortPoint& q = points[i];
    // The first point starts the box; growing it from zeros would pull in the origin. Points (v
    // 10, h 20) and (v 30, h 5) give top 10, left 5, bottom 30, right 20.
    if (i == 0) bb = ShortRect{q.v, q.h, q.v, q.h};
    bb.top = std::min(bb.top, q.v);
    bb.left = std::min(bb.left, q.h);
    bb.bottom = std::max(bb.bottom, q.v);
    bb.right = std::max(bb.right, q.h);
    std::memcpy(p + 10 + 4 * i, &q, 4);
  }
  // The layout is the size at byte 0, the bounding box at bytes 2 to 9 and the points from byte
  // 10, which readPolygon depends on.
  std::memcpy(p, &size, 2);
  std::memcpy(p + 2, &bb, 8);
  return h;
}

PolygonHandle OpenPolygonRecording(void) {
  Port* p = current();
  // Only one polygon can be open per port; a second request returns 0 and leaves the first
  // recording as it is.
  if (!p || p->polygon) return 0;
  // The caller gets this handle before there are any points, so it begins as a zeroed header,
  // which reads as an empty polygon until the recording is closed.
  PolygonHandle h = AllocZeroedRelocatableBlock(10);
  if (!h) return 0;
  p->polygon = std::make_unique<std::vector<ShortPoint>>();
  p->polygonHandle = h;
  p->penVisible = false;
  return h;
}

void ClosePolygonRecording(void) {
  Port* p = current();
  if (!p || !p->polygon) return;
  // The points are taken out before the recording is dropped, because reset() destroys the vector
  // that held them.
  std::vector<ShortPoint> pts = std::move(*p->polygon);
  p->polygon.reset();
  p->penVisible = true;
  // Points past what a polygon can hold are dropped; the outline recorded so far stays.
  PolygonHandle made = NewPolygon(pts.data(), int16_t(std::min<size_t>(pts.size(), kMaxPolygonPoints)));
  // The polygon is built in a separate block and copied, since the caller already holds the first
  // handle and that one must receive the result. If building or resizing fails, it keeps its empty
  // header.
  if (made) {
    int32_t size = GetRelocatableBlockSize(made);
    if (ResizeRelocatableBlock(p->polygonHandle, size) == kNoErr)
      std::memcpy(BlockData(p->polygonHandle), BlockData(made), size_t(size));
    FreeRelocatableBlock(made);
  }
  p->polygonHandle = 0;
}

void FreePolygon(PolygonHandle poly) {
  if (poly) FreeRelocatableBlock(poly);
}

void OffsetPolygon(PolygonHandle poly, int16_t dh, int16_t dv) {
  std::vector<ShortPoint> pts;
  if (!readPolygon(poly, &pts)) return;
  for (ShortPoint& q : pts) {
    q.h = int16_t(q.h + dh);
    q.v = int16_t(q.v + dv);
  }
  // Rebuilding works out the bounding box afresh from the moved points. The new block holds no
  // more bytes than the old one, because the point count was derived from that block's size, so it
  // can be copied back in place.
  PolygonHandle made = NewPolygon(pts.data(), int16_t(pts.size()));
  if (!made) return;
  std::memcpy(BlockData(poly), BlockData(made), size_t(GetRelocatableBlockSize(made)));
  FreeRelocatableBlock(made);
}

void FramePolygon(PolygonHandle poly) { polyOp(Verb::Frame, poly, nullptr); }
void PaintPolygon(PolygonHandle poly) { polyOp(Verb::Paint, poly, nullptr); }
void ErasePolygon(PolygonHandle poly) { polyOp(Verb::Erase, poly, nullptr); }
void InvertPolygon(PolygonHandle poly) { polyOp(Verb::Invert, poly, nullptr); }
void FillPolygon(PolygonHandle poly, const Pattern* pat) {
  if (pat) polyOp(Verb::Fill, poly, pat);
}

void FrameRegion(RegionHandle rgn) { rgnOp(Verb::Frame, rgn, nullptr); }
void PaintRegion(RegionHandle rgn) { rgnOp(Verb::Paint, rgn, nullptr); }
void EraseRegion(RegionHandle rgn) { rgnOp(Verb::Erase, rgn, nullptr); }
void InvertRegion(RegionHandle rgn) { rgnOp(Verb::Invert, rgn, nullptr); }
void FillRegion(RegionHandle rgn, const Pattern* pat) {
  if (pat) rgnOp(Verb::Fill, rgn, pat);
}

void ScrollRect(const ShortRect* rect, int16_t dh, int16_t dv, RegionHandle updateRgn) {
  Port* p = current();
  if (!p || !rect) return;
  if (logging()) logRectCall("ScrollRect", rect);
  IRect r = fromShort(*rect);
  Clip c = effectiveClip(*p, nullptr);
  // Only pixels that are both in the rectangle and visible may be moved or overwritten.
  Rgn area = combine(Rgn::fromRect(r), c.rgn, Op::Intersect);
  Rgn moved = area;
  moved.offset(dh, dv);
  // Keeps the destinations whose source also lies in the area. For columns [0,10) and dh = 3 this
  // is [3,10), leaving [0,3) uncovered.
  moved = combine(moved, area, Op::Intersect);
  if (p->pixels && !moved.empty()) {
    // Copy row by row in the direction that never reads a row already written; within a row,
    // each span is moved whole (memmove reads before it writes), and spans go against the move
    // so that none reads pixels another has already written.
    auto rowAt = [&](int32_t y) { return p->pixels + size_t(y - p->originV) * size_t(p->stride) - p->originH; };
    auto copyBand = [&](const Band& band, int32_t y) {
      uint32_t* dst = rowAt(y);
      // Shifted by dh so that src + x reads column x - dh: with dh = 3, destination column 3 is
      // filled from column 0.
      const uint32_t* src = rowAt(y - dv) - dh;
      auto move = [&](const Span& s) {
        std::memmove(dst + s.x0, src + s.x0, size_t(s.x1 - s.x0) * sizeof(uint32_t));
      };
      if (dh > 0) std::for_each(band.spans.rbegin(), band.spans.rend(), move);
      else std::for_each(band.spans.begin(), band.spans.end(), move);
    };
    // Moving down must start at the bottom: with dv = 2 row 5 reads row 3, which going downward
    // would already hold row 1. For dv of zero each row reads itself, so the order of rows doesn't
    // matter.
    if (dv > 0) {
      for (auto band = moved.bands.rbegin(); band != moved.bands.rend(); ++band)
        for (int32_t y = band->bottom - 1; y >= band->top; --y) copyBand(*band, y);
    } else {
      for (const Band& band : moved.bands)
        for (int32_t y = band.top; y < band.bottom; ++y) copyBand(band, y);
    }
  }
  // Subtracts from the whole rectangle rather than the visible area, so parts hidden by the clip
  // are also reported for redrawing. The erase below clips for itself.
  Rgn uncovered = combine(Rgn::fromRect(r), moved, Op::Subtract);
  paintRgn(*p, uncovered, eraseInk(*p));
  if (updateRgn) writeRgn(updateRgn, uncovered);
}

}  // extern "C"
