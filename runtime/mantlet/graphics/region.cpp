// Regions: banded lists of spans, and their blocks.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "runtime/mantlet/graphics/gfx.h"

namespace mantlet::gfx {

// Keeps a region as bands of rows from top to bottom, each with a sorted list of half-open column
// spans, and does set algebra on that form. combine cuts both operands at every band edge,
// combineSpans merges the spans of each slice, and appendBand joins equal neighbours again. The
// extern "C" functions decode a handle's block into a Rgn, work on it in 32 bits and write it back
// as 16-bit rectangles. load and store also keep the shared error code.
uint64_t regionSteps = 0;

IRect fromShort(const ShortRect& r) { return IRect{r.top, r.left, r.bottom, r.right}; }

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and put
// the edge on the wrong side.
static int16_t clamp16(int32_t v) {
  return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

ShortRect toShort(const IRect& r) {
  return ShortRect{clamp16(r.top), clamp16(r.left), clamp16(r.bottom), clamp16(r.right)};
}

// Rectangles that lie apart give crossed edges, as columns [0,10) and [20,30) give left 20 and
// right 10, so those come back as the default rectangle.
IRect intersect(const IRect& a, const IRect& b) {
  IRect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
          std::min(a.right, b.right)};
  if (r.empty()) return IRect{};
  return r;
}

// An empty rectangle gives no band at all, because the rest of the code expects every band to hold
// at least one span.
Rgn Rgn::fromRect(const IRect& r) {
  Rgn g;
  if (!r.empty()) g.bands.push_back(Band{r.top, r.bottom, {Span{r.left, r.right}}});
  return g;
}

Rgn Rgn::wideOpen() { return fromRect(IRect{-kWideOpen - 1, -kWideOpen - 1, kWideOpen, kWideOpen}); }

IRect Rgn::bounds() const {
  if (bands.empty()) return IRect{};
  IRect r{bands.front().top, INT32_MAX, bands.back().bottom, INT32_MIN};
  // The ordering gives top and bottom from the end bands, but any band may reach furthest
  // sideways. Within a band the first and last spans are enough.
  for (const Band& b : bands) {
    r.left = std::min(r.left, b.spans.front().x0);
    r.right = std::max(r.right, b.spans.back().x1);
  }
  return r;
}

bool Rgn::contains(int32_t h, int32_t v) const {
  for (const Band& b : bands) {
    // Bands run downwards, so a row above this band lies in a gap or above the region, and no
    // later band can hold it.
    if (v < b.top) return false;
    if (v >= b.bottom) continue;
    for (const Span& s : b.spans)
      if (h >= s.x0 && h < s.x1) return true;
    return false;
  }
  return false;
}

// A shift moves every edge alike, so the order of bands and spans holds and nothing has to be
// merged again.
void Rgn::offset(int32_t dh, int32_t dv) {
  for (Band& b : bands) {
    b.top += dv;
    b.bottom += dv;
    for (Span& s : b.spans) {
      s.x0 += dh;
      s.x1 += dh;
    }
  }
}

// Compares the band lists, not the areas. Two regions of the same shape match only when both are
// cut into the same bands, which is the form appendBand builds.
bool Rgn::operator==(const Rgn& o) const {
  if (bands.size() != o.bands.size()) return false;
  for (size_t i = 0; i < bands.size(); ++i)
    if (bands[i].top != o.bands[i].top || bands[i].bottom != o.bands[i].bottom ||
        bands[i].spans != o.bands[i].spans)
      return false;
  return true;
}

namespace {

// Tells whether a pixel belongs to the result, given whether it is in each operand. Only Subtract
// depends on the order of the operands.
bool apply(Op op, bool a, bool b) {
  switch (op) {
    case Op::Union: return a || b;
    case Op::Intersect: return a && b;
    case Op::Subtract: return a && !b;
    case Op::Xor: return a != b;
  }
  return false;
}

// Both lists are sorted and disjoint, so their edges merge in one pass.
std::vector<Span> combineSpans(const std::vector<Span>& a, const std::vector<Span>& b, Op op) {
  // A running count of work: spans are added here and band edges in combine.
  regionSteps += a.size() + b.size();
  std::vector<int32_t> ea, eb, xs;
  ea.reserve(a.size() * 2);
  eb.reserve(b.size() * 2);
  for (const Span& s : a) { ea.push_back(s.x0); ea.push_back(s.x1); }
  for (const Span& s : b) { eb.push_back(s.x0); eb.push_back(s.x1); }
  xs.reserve(ea.size() + eb.size());
  std::merge(ea.begin(), ea.end(), eb.begin(), eb.end(), std::back_inserter(xs));
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::vector<Span> out;
  size_t ia = 0, ib = 0;
  // Membership can't change between neighbouring edges, so testing the left one settles the slice.
  // For [0,10) and [5,15) the edges are 0, 5, 10, 15: Union keeps all three slices, joined to
  // [0,15), and Subtract keeps only [0,5).
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    int32_t x = xs[i];
    while (ia < a.size() && a[ia].x1 <= x) ++ia;
    while (ib < b.size() && b[ib].x1 <= x) ++ib;
    // The loops above stop at the first span that ends after x, so x is inside it exactly when it
    // starts at or before x.
    bool inA = ia < a.size() && a[ia].x0 <= x;
    bool inB = ib < b.size() && b[ib].x0 <= x;
    if (!apply(op, inA, inB)) continue;
    // Slices that touch become one span. readRgn refuses touching spans within a band, so a region
    // written without this join could not be read back.
    if (!out.empty() && out.back().x1 == x) out.back().x1 = xs[i + 1];
    else out.push_back(Span{x, xs[i + 1]});
  }
  return out;
}

// Must be called from top to bottom. Slices with no spans are dropped, and one that touches the
// last band with equal spans extends it: rows 3 and 4 with span [0,8) end as one band from 3 to 5.
void appendBand(Rgn& r, int32_t top, int32_t bottom, std::vector<Span>&& spans) {
  if (spans.empty() || top >= bottom) return;
  if (!r.bands.empty() && r.bands.back().bottom == top && r.bands.back().spans == spans) {
    r.bands.back().bottom = bottom;
    return;
  }
  r.bands.push_back(Band{top, bottom, std::move(spans)});
}

// The caller keeps i between calls and it only moves forward, so y must not decrease during a
// sweep. A row in a gap or past the end gets the shared empty list, never null.
const std::vector<Span>* spansAt(const Rgn& r, size_t& i, int32_t y) {
  static const std::vector<Span> none;
  while (i < r.bands.size() && r.bands[i].bottom <= y) ++i;
  if (i < r.bands.size() && r.bands[i].top <= y) return &r.bands[i].spans;
  return &none;
}

}  // namespace

Rgn combine(const Rgn& a, const Rgn& b, Op op) {
  // Fast paths for the common cases of clipping.
  if (op == Op::Intersect && (a.empty() || b.empty())) return Rgn{};
  // Two rectangles overlap in one rectangle at most, so the sweep is not needed.
  if (op == Op::Intersect && a.isRect() && b.isRect()) {
    IRect ra = a.bounds(), rb = b.bounds();
    return Rgn::fromRect(intersect(ra, rb));
  }
  if ((op == Op::Union || op == Op::Subtract || op == Op::Xor) && b.empty()) return a;
  if ((op == Op::Union || op == Op::Xor) && a.empty()) return b;
  // Band edges are already in order in each region: merged, not sorted.
  std::vector<int32_t> ya, yb, ys;
  ya.reserve(a.bands.size() * 2);
  yb.reserve(b.bands.size() * 2);
  for (const Band& x : a.bands) { ya.push_back(x.top); ya.push_back(x.bottom); }
  for (const Band& x : b.bands) { yb.push_back(x.top); yb.push_back(x.bottom); }
  regionSteps += ya.size() + yb.size();
  ys.reserve(ya.size() + yb.size());
  std::merge(ya.begin(), ya.end(), yb.begin(), yb.end(), std::back_inserter(ys));
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Rgn out;
  size_t ia = 0, ib = 0;
  // Each slice lies wholly inside or outside every band, so its top row answers for all of it.
  // Bands 0 to 10 and 5 to 15 give the slices 0 to 5, 5 to 10 and 10 to 15.
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    const std::vector<Span>* sa = spansAt(a, ia, ys[i]);
    const std::vector<Span>* sb = spansAt(b, ib, ys[i]);
    if (sa->empty() && sb->empty()) continue;
    appendBand(out, ys[i], ys[i + 1], combineSpans(*sa, *sb, op));
  }
  return out;
}

// Makes a band one row high for each y and lets appendBand fold equal rows, so 20 identical rows
// end as one band. The grouping needs spans of the same row next to each other, in the order
// normalise leaves them.
Rgn rgnFromRowSpans(std::vector<RowSpan> spans) {
  normalise(spans);
  Rgn out;
  size_t i = 0;
  while (i < spans.size()) {
    int32_t y = spans[i].y;
    std::vector<Span> row;
    for (; i < spans.size() && spans[i].y == y; ++i) row.push_back(Span{spans[i].x0, spans[i].x1});
    if (!out.bands.empty() && out.bands.back().bottom != y) {
      // A gap of empty rows: nothing to add, the next band starts at y.
    }
    appendBand(out, y, y + 1, std::move(row));
  }
  return out;
}

// Positive amounts shrink and negative ones grow. With mixed signs the growing is done first, then
// one recursive call shrinks along the other axis, with no negative amount left.
Rgn insetRgn(const Rgn& r, int32_t dh, int32_t dv) {
  if (dh == 0 && dv == 0) return r;
  if (dh < 0 || dv < 0) {
    // Growing: the union of the region moved each way.
    int32_t gh = dh < 0 ? -dh : 0, gv = dv < 0 ? -dv : 0;
    Rgn out = r;
    for (int32_t sh : {-gh, gh})
      for (int32_t sv : {-gv, gv}) {
        Rgn m = r;
        m.offset(sh, sv);
        out = combine(out, m, Op::Union);
      }
    // Fill the cross between the corners for rectangular parts.
    Rgn h = r, v = r;
    h.offset(-gh, 0);
    out = combine(out, h, Op::Union);
    h = r; h.offset(gh, 0); out = combine(out, h, Op::Union);
    v.offset(0, -gv); out = combine(out, v, Op::Union);
    v = r; v.offset(0, gv); out = combine(out, v, Op::Union);
    if (dh > 0 || dv > 0) return insetRgn(out, dh > 0 ? dh : 0, dv > 0 ? dv : 0);
    return out;
  }
  // Shrinking: a pixel stays when its neighbours dh away sideways and dv away up and down are
  // in the region too.
  Rgn out = r;
  // Each copy is moved from r, not from the partial result. With dh 2 the span [0,10) meets [-2,8)
  // and [2,12), which leaves [2,8).
  for (auto [sh, sv] : {std::pair{-dh, 0}, std::pair{dh, 0}, std::pair{0, -dv}, std::pair{0, dv}}) {
    if (sh == 0 && sv == 0) continue;
    Rgn m = r;
    m.offset(sh, sv);
    out = combine(out, m, Op::Intersect);
  }
  return out;
}

// The block holds a 32-bit count, a bounding rectangle that is skipped here, and the rectangles
// from byte 12. On false, out may be partly filled and must not be used.
bool readRgn(RegionHandle h, Rgn* out) {
  int32_t size = GetRelocatableBlockSize(h);
  if (!IsValidBlock(h) || size < 12) return false;
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(h));
  int32_t n;
  std::memcpy(&n, p, 4);
  // Computed in 64 bits so a huge count can't wrap round and pass. A block of 28 bytes has room
  // for two rectangles.
  if (n < 0 || int64_t(n) * 8 + 12 > size) return false;
  out->bands.clear();
  const uint8_t* q = p + 12;
  for (int32_t i = 0; i < n; ++i, q += 8) {
    ShortRect r;
    std::memcpy(&r, q, 8);
    if (r.bottom <= r.top || r.right <= r.left) return false;
    // The same top and bottom as the last band means another span of that band. Anything else
    // starts a new band, which may touch the last one but not overlap it.
    if (!out->bands.empty() && out->bands.back().top == r.top && out->bands.back().bottom == r.bottom) {
      if (r.left <= out->bands.back().spans.back().x1) return false;
      out->bands.back().spans.push_back(Span{r.left, r.right});
    } else {
      if (!out->bands.empty() && r.top < out->bands.back().bottom) return false;
      out->bands.push_back(Band{r.top, r.bottom, {Span{r.left, r.right}}});
    }
  }
  return true;
}

bool writeRgn(RegionHandle h, const Rgn& r) {
  int32_t n = 0;
  for (const Band& b : r.bands) n += int32_t(b.spans.size());
  if (ResizeRelocatableBlock(h, 12 + n * 8) != kNoErr) return false;
  // Fetched after the resize, since a relocatable block may move when its size changes.
  uint8_t* p = static_cast<uint8_t*>(BlockData(h));
  std::memcpy(p, &n, 4);
  ShortRect bb = toShort(r.bounds());
  std::memcpy(p + 4, &bb, 8);
  uint8_t* q = p + 12;
  for (const Band& b : r.bands)
    for (const Span& s : b.spans) {
      ShortRect x = toShort(IRect{b.top, s.x0, b.bottom, s.x1});
      std::memcpy(q, &x, 8);
      q += 8;
    }
  return true;
}

}  // namespace mantlet::gfx

using namespace mantlet::gfx;

namespace {
// Overwritten by each load and store, so a success clears an earlier error.
LayerError g_regionError = 0;

bool load(RegionHandle h, Rgn* r) {
  if (!readRgn(h, r)) {
    g_regionError = kErrBadHandle;
    return false;
  }
  g_regionError = 0;
  return true;
}
void store(RegionHandle h, const Rgn& r) {
  g_regionError = writeRgn(h, r) ? 0 : LastMemoryError();
}
}  // namespace

extern "C" {

RegionHandle NewRegion(void) {
  // Twelve zero bytes read back as a count of 0, which is a valid empty region.
  RegionHandle h = AllocZeroedRelocatableBlock(12);
  g_regionError = h ? 0 : kErrMemory;
  return h;
}

void FreeRegion(RegionHandle rgn) {
  if (rgn) FreeRelocatableBlock(rgn);
}

LayerError LastRegionError(void) { return g_regionError; }

void SetEmptyRegion(RegionHandle rgn) {
  Rgn r;
  if (!IsValidBlock(rgn)) { g_regionError = kErrBadHandle; return; }
  store(rgn, r);
}

void SetRegionToRect(RegionHandle rgn, const ShortRect* r) {
  if (!IsValidBlock(rgn) || !r) { g_regionError = kErrBadHandle; return; }
  store(rgn, Rgn::fromRect(fromShort(*r)));
}

void CopyRegion(RegionHandle source, RegionHandle destination) {
  Rgn r;
  if (!load(source, &r) || !IsValidBlock(destination)) return;
  store(destination, r);
}

}  // extern "C"

namespace {
// Both operands are decoded into locals before anything is written, so out may be the same handle
// as a or b.
void binary(RegionHandle a, RegionHandle b, RegionHandle out, Op op) {
  Rgn ra, rb;
  if (!load(a, &ra) || !load(b, &rb) || !IsValidBlock(out)) {
    g_regionError = kErrBadHandle;
    return;
  }
  store(out, combine(ra, rb, op));
}

}  // namespace

extern "C" {

void UnionRegions(RegionHandle a, RegionHandle b, RegionHandle out) { binary(a, b, out, Op::Union); }
void IntersectRegions(RegionHandle a, RegionHandle b, RegionHandle out) { binary(a, b, out, Op::Intersect); }
void SubtractRegions(RegionHandle a, RegionHandle b, RegionHandle out) { binary(a, b, out, Op::Subtract); }
void XorRegions(RegionHandle a, RegionHandle b, RegionHandle out) { binary(a, b, out, Op::Xor); }

void OffsetRegion(RegionHandle rgn, int16_t dh, int16_t dv) {
  Rgn r;
  if (!load(rgn, &r)) return;
  // Moved in 32 bits and clamped on writing: a right edge of 32760 moved by 20 is stored as 32767.
  r.offset(dh, dv);
  store(rgn, r);
}

void InsetRegion(RegionHandle rgn, int16_t dh, int16_t dv) {
  Rgn r;
  if (!load(rgn, &r)) return;
  store(rgn, insetRgn(r, dh, dv));
}

void GetRegionBounds(RegionHandle rgn, ShortRect* bounds) {
  Rgn r;
  if (!bounds) return;
  *bounds = ShortRect{0, 0, 0, 0};
  if (!load(rgn, &r)) return;
  *bounds = toShort(r.bounds());
}

bool RegionIsEmpty(RegionHandle rgn) {
  Rgn r;
  // A handle that can't be read counts as empty; LastRegionError tells the two cases apart.
  if (!load(rgn, &r)) return true;
  return r.empty();
}

bool RegionsEqual(RegionHandle a, RegionHandle b) {
  Rgn ra, rb;
  if (!load(a, &ra) || !load(b, &rb)) return false;
  return ra == rb;
}

bool PointInRegion(ShortPoint p, RegionHandle rgn) {
  Rgn r;
  if (!load(rgn, &r)) return false;
  return r.contains(p.h, p.v);
}

bool RectInRegion(const ShortRect* rect, RegionHandle rgn) {
  Rgn r;
  if (!rect || !load(rgn, &r)) return false;
  return !combine(r, Rgn::fromRect(fromShort(*rect)), Op::Intersect).empty();
}

int32_t RegionRectCount(RegionHandle rgn) {
  Rgn r;
  if (!load(rgn, &r)) return 0;
  int32_t n = 0;
  for (const Band& b : r.bands) n += int32_t(b.spans.size());
  return n;
}

bool GetRegionRect(RegionHandle rgn, int32_t index, ShortRect* out) {
  Rgn r;
  if (!out || !load(rgn, &r)) return false;
  for (const Band& b : r.bands)
    for (const Span& s : b.spans)
      if (index-- == 0) {
        *out = toShort(IRect{b.top, s.x0, b.bottom, s.x1});
        return true;
      }
  return false;
}

void PolygonToRegion(PolygonHandle poly, RegionHandle out) {
  std::vector<ShortPoint> pts;
  if (!readPolygon(poly, &pts) || !IsValidBlock(out)) {
    g_regionError = kErrBadHandle;
    return;
  }
  std::vector<RowSpan> spans;
  polySpans(pts, spans);
  store(out, rgnFromRowSpans(std::move(spans)));
}

}  // extern "C"
