// Ports, the pixel grid, transfer modes, regions, clipping, scrolling and CopyBits.
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_png.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks drawing by its results: a test draws into a small offscreen world through the current
// port, then reads pixels back and compares them with coordinates or counts worked out by hand.
// The Canvas fixture supplies a fresh world for each test and puts the earlier port back
// afterwards, since drawing calls name no target of their own. Colour results and before-and-after
// comparisons go through raw pixel values, plain shapes through the set of black pixels. Region
// tests build their operands from rectangle lists and judge the outcome by area, bounds and sample
// points, while the port tests save and restore or replace the shared state they change
// themselves.
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// Vertical comes first here, as in ShortPoint, while px takes h before v. Bottom and right are
// exclusive: R(2, 3, 6, 9) covers rows 2 to 5 and columns 3 to 8.
ShortRect R(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  return ShortRect{top, left, bottom, right};
}

bool SameRect(const ShortRect& a, const ShortRect& b) { return RectsEqual(&a, &b); }

// A 64 x 48 white world as the current port.
struct Canvas : ::testing::Test {
  OffscreenWorld world = 0;
  DrawingPort saved = 0;
  GraphicsDevice savedDevice = 0;
  // The old port is read before anything can fail, because gtest still runs TearDown after a
  // failed ASSERT here, and TearDown puts that port back.
  void SetUp() override {
    GetCurrentDrawingWorld(&saved, &savedDevice);
    ShortRect b = R(0, 0, 48, 64);
    ASSERT_EQ(NewOffscreenWorld(&world, 32, &b, nullptr, 0, 0), kNoErr);
    SetCurrentDrawingWorld(world, 0);
  }
  // The earlier port becomes current again before the world is freed, so the current port never
  // names a freed world.
  void TearDown() override {
    SetCurrentDrawingWorld(saved, savedDevice);
    FreeOffscreenWorld(world);
  }
  uint32_t px(int h, int v) const { return GetPortPixel(world, int16_t(h), int16_t(v)); }
  // The set of black pixels.
  std::set<std::pair<int, int>> black() const {
    // Only exact 0x000000 counts, so a pixel of any other colour is missing from the set just as a
    // white one is. Tests that draw in colour compare snapshots or single pixels instead.
    std::set<std::pair<int, int>> s;
    for (int v = 0; v < 48; ++v)
      for (int h = 0; h < 64; ++h)
        if (px(h, v) == kBlack) s.insert({h, v});
    return s;
  }
  std::vector<uint32_t> snapshot() const {
    // ReadPortPixels writes through a bare pointer, so the buffer must already hold one entry per
    // pixel of the rectangle, 64 * 48 = 3072.
    std::vector<uint32_t> out(64 * 48);
    ShortRect all = R(0, 0, 48, 64);
    ReadPortPixels(world, &all, out.data());
    return out;
  }
};

TEST_F(Canvas, FrameCoversExactlyTheEdgePixelsOfItsRectangle) {
  ShortRect r = R(5, 10, 15, 30);
  FrameRectangle(&r);
  std::set<std::pair<int, int>> want;
  // Right 30 and bottom 15 are exclusive, so the last column is 29 and the last row 14. Both loops
  // add the four corners and the set keeps each once: 40 + 20 - 4 = 56 pixels.
  for (int h = 10; h < 30; ++h) want.insert({h, 5}), want.insert({h, 14});
  for (int v = 5; v < 15; ++v) want.insert({10, v}), want.insert({29, v});
  EXPECT_EQ(black(), want);
}

TEST_F(Canvas, PaintCoversLeftToRightMinusOneAndPenGrowsDownAndRight) {
  ShortRect r = R(2, 3, 6, 9);
  PaintRectWithPen(&r);
  // Columns 3 to 8 by rows 2 to 5 give 6 * 4 = 24.
  EXPECT_EQ(black().size(), 24u);
  EXPECT_EQ(px(3, 2), kBlack);
  EXPECT_EQ(px(8, 5), kBlack);
  EXPECT_EQ(px(9, 5), kWhite);
  EXPECT_EQ(px(8, 6), kWhite);
  // Clears the first shape, since the next check compares the whole set of black pixels.
  EraseRectArea(&r);
  // A 3 x 2 pen at one point covers the 3 x 2 pixels below and right of it.
  SetPenSize(3, 2);
  MovePenTo(20, 20);
  // A line that ends where it starts still leaves one print of the pen.
  DrawLineTo(20, 20);
  std::set<std::pair<int, int>> want{{20, 20}, {21, 20}, {22, 20}, {20, 21}, {21, 21}, {22, 21}};
  EXPECT_EQ(black(), want);
  // A wider pen frames inward: the rectangle's outside stays untouched.
  ShortRect f = R(30, 30, 40, 50);
  FrameRectangle(&f);
  // The pen is still 3 x 2, so the left band is columns 30 to 32 and the top band rows 30 and 31.
  // That makes (33, 32) the first untouched pixel inside.
  EXPECT_EQ(px(30, 30), kBlack);
  EXPECT_EQ(px(32, 31), kBlack);
  EXPECT_EQ(px(33, 32), kWhite);
  EXPECT_EQ(px(49, 39), kBlack);
  EXPECT_EQ(px(50, 39), kWhite);
  EXPECT_EQ(px(29, 30), kWhite);
}

TEST_F(Canvas, LinesIncludeBothEndsAndEveryPixelOnce) {
  // With xor on white, a pixel hit a second time would turn white again and drop out of the count.
  // The line spans 10 columns and 5 rows, so both ends included it needs 10 + 1 = 11 pixels.
  SetPenMode(kModePatXor);
  MovePenTo(2, 2);
  DrawLineTo(12, 7);
  std::set<std::pair<int, int>> pts = black();
  EXPECT_EQ(pts.size(), 11u);  // one per column: xor never hit a pixel twice
  EXPECT_TRUE(pts.count({2, 2}) && pts.count({12, 7}));
  ShortPoint at;
  GetPenLocation(&at);
  EXPECT_EQ(at.h, 12);
  EXPECT_EQ(at.v, 7);
}

TEST_F(Canvas, XorAndInvertUndoThemselves) {
  // A coloured background so inversion is visible on every channel.
  RGBColor teal{0x1111, 0x8888, 0xCCCC};
  SetForeColorRGB(&teal);
  ShortRect all = R(0, 0, 48, 64);
  PaintRectWithPen(&all);
  RGBColor black{0, 0, 0};
  SetForeColorRGB(&black);
  ShortRect r = R(4, 4, 30, 40);
  ShortRect circle = R(10, 10, 40, 50);
  Pattern gray;
  GetStandardPattern(2, &gray);
  // Taken after the teal background is painted, as this is the state that each pair of draws must
  // return to.
  std::vector<uint32_t> before = snapshot();
  // Every entry has the same signature so that one loop can run them all; each lambda uses the
  // rectangle it needs and ignores the other. Lambdas without captures convert to plain function
  // pointers.
  struct Case {
    const char* name;
    void (*draw)(const ShortRect*, const ShortRect*);
  } cases[] = {
      {"invert rect", [](const ShortRect* a, const ShortRect*) { InvertRectArea(a); }},
      {"invert oval", [](const ShortRect*, const ShortRect* b) { InvertOval(b); }},
      {"invert round rect", [](const ShortRect* a, const ShortRect*) { InvertRoundedRectangle(a, 12, 8); }},
      {"invert arc", [](const ShortRect*, const ShortRect* b) { InvertArc(b, 30, 200); }},
      {"xor frame", [](const ShortRect* a, const ShortRect*) { SetPenMode(kModePatXor); FrameRectangle(a); }},
      {"xor oval frame", [](const ShortRect*, const ShortRect* b) { SetPenSize(2, 3); SetPenMode(kModePatXor); FrameOval(b); }},
      {"not-pat xor line", [](const ShortRect*, const ShortRect*) { SetPenMode(kModeNotPatXor); MovePenTo(0, 0); DrawLineTo(63, 47); }},
  };
  for (const Case& c : cases) {
    // ResetPen follows each draw and undoes pen changes, so the pattern is set again before the
    // second draw. Both draws have to run with the same pen, or they would not cancel.
    SetPenPattern(&gray);
    c.draw(&r, &circle);
    ResetPen();
    // Without this check a call that draws nothing would pass the restore check below.
    EXPECT_NE(snapshot(), before) << c.name << " changed nothing";
    SetPenPattern(&gray);
    c.draw(&r, &circle);
    ResetPen();
    EXPECT_EQ(snapshot(), before) << c.name << " twice did not restore";
  }
}

TEST_F(Canvas, PatternModesFollowTheBitsAndTheColours) {
  Pattern gray;
  GetStandardPattern(2, &gray);
  RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF};
  // Copy paints set bits in the fore colour and clear bits in the back colour; or leaves clear
  // bits alone; bic paints set bits in the back colour; the not forms swap the roles of set and
  // clear bits. Xor turns white into 0x000000 even though the fore colour is red, so it inverts
  // the pixel instead of combining it with 0xFF0000.
  struct Case {
    int16_t mode;
    uint32_t onSetBit, onClearBit;  // starting from white; set bit at (0,0), clear at (1,0)
  } cases[] = {
      {kModePatCopy, 0xFF0000, 0x0000FF},
      {kModePatOr, 0xFF0000, kWhite},
      {kModePatXor, 0x000000, kWhite},
      {kModePatBic, 0x0000FF, kWhite},
      {kModeNotPatCopy, 0x0000FF, 0xFF0000},
      {kModeNotPatOr, kWhite, 0xFF0000},
  };
  ShortRect r = R(0, 0, 2, 2);
  for (const Case& c : cases) {
    // The erase runs before the back colour turns blue, so that the modes start from white.
    EraseRectArea(&r);
    SetForeColorRGB(&red);
    SetBackColorRGB(&blue);
    SetPenPattern(&gray);
    SetPenMode(c.mode);
    PaintRectWithPen(&r);
    // Colours and pen return to their defaults before the checks, because the next round's erase
    // depends on a white back colour.
    RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
    SetForeColorRGB(&black);
    SetBackColorRGB(&white);
    ResetPen();
    EXPECT_EQ(px(0, 0), c.onSetBit) << "mode " << c.mode;
    EXPECT_EQ(px(1, 0), c.onClearBit) << "mode " << c.mode;
    ShortRect w = R(0, 0, 2, 2);
    SetForeColorRGB(&white);
    PaintRectWithPen(&w);
    SetForeColorRGB(&black);
  }
}

TEST_F(Canvas, PatternsAlignToTheOrigin) {
  Pattern gray;
  GetStandardPattern(2, &gray);
  ShortRect r = R(0, 0, 1, 1);
  FillRectWithPattern(&r, &gray);
  EXPECT_EQ(px(0, 0), kBlack);  // bit 7 of row 0
  EraseRectArea(&r);
  // With the origin one pixel along, the same pixel takes the pattern's next bit.
  SetPortOrigin(1, 0);
  ShortRect moved = R(0, 1, 1, 2);
  FillRectWithPattern(&moved, &gray);
  // px reads in local coordinates, so the origin must be back at zero for (0, 0) to mean the top
  // left pixel again.
  SetPortOrigin(0, 0);
  EXPECT_EQ(px(0, 0), kWhite);
}

TEST_F(Canvas, ShapesStayInsideTheirRectangles) {
  ShortRect r = R(4, 6, 24, 40);
  struct Case {
    const char* name;
    void (*paint)(const ShortRect*);
  } cases[] = {
      {"oval", [](const ShortRect* x) { PaintOval(x); }},
      {"round rect", [](const ShortRect* x) { PaintRoundedRectangle(x, 10, 10); }},
      {"arc", [](const ShortRect* x) { PaintArc(x, 0, 90); }},
      {"framed oval", [](const ShortRect* x) { FrameOval(x); }},
  };
  for (const Case& c : cases) {
    ShortRect all = R(0, 0, 48, 64);
    EraseRectArea(&all);
    c.paint(&r);
    std::set<std::pair<int, int>> b = black();
    // The loop below accepts an empty set, so a shape that drew nothing has to be caught here.
    EXPECT_FALSE(b.empty()) << c.name;
    for (auto [h, v] : b) {
      EXPECT_TRUE(h >= 6 && h < 40 && v >= 4 && v < 24) << c.name << " at " << h << "," << v;
    }
  }
  // An oval touches the middle of each side of its rectangle and not its corners.
  ShortRect all = R(0, 0, 48, 64);
  EraseRectArea(&all);
  PaintOval(&r);
  // The rectangle covers columns 6 to 39 and rows 4 to 23, with its middle at h = (6 + 40) / 2 =
  // 23 and v = (4 + 24) / 2 = 14. The four probes sit where those middle lines meet the outermost
  // columns and rows.
  EXPECT_EQ(px(6, 14), kBlack);
  EXPECT_EQ(px(39, 14), kBlack);
  EXPECT_EQ(px(23, 4), kBlack);
  EXPECT_EQ(px(23, 23), kBlack);
  EXPECT_EQ(px(6, 4), kWhite);
  EXPECT_EQ(px(39, 23), kWhite);
  // A quarter arc from twelve o'clock clockwise fills the top right quarter only.
  EraseRectArea(&all);
  PaintArc(&r, 0, 90);
  // The centre is (23, 14), so the top right quarter is h from 23 up and v below 14.
  for (auto [h, v] : black()) EXPECT_TRUE(h >= 23 && v < 14) << h << "," << v;
}

TEST_F(Canvas, EquivalentCallsDrawTheSamePixels) {
  // Each pair reaches one shape by two routes. For instance, an arc from 90 sweeping -90 covers
  // the same quarter as one from 0 sweeping 90, and a sweep of 360 is a full oval whatever its
  // start angle.
  struct Case {
    const char* name;
    void (*a)();
    void (*b)();
  } cases[] = {
      {"framed region = framed rectangle",
       [] { RegionHandle r = NewRegion(); ShortRect x = R(5, 6, 30, 40); SetRegionToRect(r, &x); SetPenSize(2, 3); FrameRegion(r); FreeRegion(r); },
       [] { ShortRect x = R(5, 6, 30, 40); SetPenSize(2, 3); FrameRectangle(&x); }},
      {"arc run backwards",
       [] { ShortRect x = R(2, 2, 40, 60); PaintArc(&x, 90, -90); },
       [] { ShortRect x = R(2, 2, 40, 60); PaintArc(&x, 0, 90); }},
      {"full arc = oval",
       [] { ShortRect x = R(2, 2, 40, 60); PaintArc(&x, 30, 360); },
       [] { ShortRect x = R(2, 2, 40, 60); PaintOval(&x); }},
      {"round rect without corners = rectangle",
       [] { ShortRect x = R(3, 3, 20, 30); FrameRoundedRectangle(&x, 0, 0); },
       [] { ShortRect x = R(3, 3, 20, 30); FrameRectangle(&x); }},
      {"line drawn either way",
       [] { MovePenTo(3, 40); DrawLineTo(50, 7); },
       [] { MovePenTo(50, 7); DrawLineTo(3, 40); }},
      {"painted region = painted polygon",
       [] { ShortPoint t[3] = {{5, 5}, {40, 30}, {40, 2}}; PolygonHandle p = NewPolygon(t, 3); RegionHandle r = NewRegion(); PolygonToRegion(p, r); PaintRegion(r); FreeRegion(r); FreePolygon(p); },
       [] { ShortPoint t[3] = {{5, 5}, {40, 30}, {40, 2}}; PolygonHandle p = NewPolygon(t, 3); PaintPolygon(p); FreePolygon(p); }},
  };
  ShortRect all = R(0, 0, 48, 64);
  for (const Case& c : cases) {
    EraseRectArea(&all);
    c.a();
    // Some cases widen the pen, and that must not carry over into the second drawing or the next
    // pair.
    ResetPen();
    std::vector<uint32_t> first = snapshot();
    EraseRectArea(&all);
    c.b();
    ResetPen();
    EXPECT_EQ(snapshot(), first) << c.name;
    // Two blank canvases would also be equal, so the shared result has to contain something.
    EXPECT_FALSE(black().empty()) << c.name;
  }
}

TEST_F(Canvas, PolygonsFillByPixelCentresAndFrameWithThePen) {
  // From here until the recording is closed, pen moves and lines supply the polygon's points. The
  // handle is returned at once but is used for drawing only after the close.
  PolygonHandle poly = OpenPolygonRecording();
  ASSERT_NE(poly, 0u);
  MovePenTo(10, 10);
  DrawLineTo(30, 10);
  DrawLineTo(30, 20);
  DrawLineTo(10, 20);
  DrawLineTo(10, 10);
  ClosePolygonRecording();
  EXPECT_TRUE(black().empty()) << "nothing is drawn while a polygon is recorded";
  PaintPolygon(poly);
  // Filling takes columns 10 to 29 and rows 10 to 19, 20 * 10 pixels, and leaves out the right and
  // bottom edges.
  EXPECT_EQ(black().size(), 200u);  // the same pixels as the rectangle 10,10,20,30
  RegionHandle rgn = NewRegion();
  PolygonToRegion(poly, rgn);
  ShortRect b;
  GetRegionBounds(rgn, &b);
  EXPECT_TRUE(SameRect(b, R(10, 10, 20, 30)));
  FreeRegion(rgn);
  ShortRect all = R(0, 0, 48, 64);
  EraseRectArea(&all);
  // Framing draws lines that include both end points, so it reaches column 30 and row 20, one
  // pixel beyond what painting covers.
  FramePolygon(poly);
  EXPECT_EQ(px(10, 10), kBlack);
  EXPECT_EQ(px(30, 20), kBlack);  // the pen hangs below right of the last point
  EXPECT_EQ(px(20, 15), kWhite);
  FreePolygon(poly);
}

// One row of the operations table: a and b are rectangle lists that are united into the operands,
// area is the pixel count of the result, and points pairs sample positions, vertical first, with
// whether they lie inside.
struct RegionCase {
  const char* name;
  std::vector<ShortRect> a, b;
  void (*op)(RegionHandle, RegionHandle, RegionHandle);
  int area;
  ShortRect bounds;
  std::vector<std::pair<ShortPoint, bool>> points;
};

// Unites the rectangles one at a time into r, which is both input and output of each union, so
// overlapping rectangles count once and an empty list gives an empty region. The caller frees the
// result.
RegionHandle regionOf(const std::vector<ShortRect>& rects) {
  RegionHandle r = NewRegion(), t = NewRegion();
  for (const ShortRect& x : rects) {
    SetRegionToRect(t, &x);
    UnionRegions(r, t, r);
  }
  FreeRegion(t);
  return r;
}

// Adds up the region's rectangles, which equals its area only if they do not overlap. The first
// table row would expose an overlap: 100 + 100 - 25 must give 175.
int areaOf(RegionHandle r) {
  int n = 0;
  for (int32_t i = 0; i < RegionRectCount(r); ++i) {
    ShortRect x;
    GetRegionRect(r, i, &x);
    n += (x.bottom - x.top) * (x.right - x.left);
  }
  return n;
}

TEST(Regions, OperationsTable) {
  // The areas follow from the operands: the L is 100 - 25 = 75, the hole 900 - 100 = 800, and the
  // xor 100 + 100 - 2 * 25 = 150. Bounds span gaps, so the disjoint union reaches from column 0 to
  // 15 with an area of just 50, and an empty result has all-zero bounds.
  const RegionCase cases[] = {
      {"union of overlapping", {R(0, 0, 10, 10)}, {R(5, 5, 15, 15)}, UnionRegions, 175, R(0, 0, 15, 15),
       {{{2, 2}, true}, {{12, 12}, true}, {{12, 2}, false}, {{2, 12}, false}}},
      {"intersection", {R(0, 0, 10, 10)}, {R(5, 5, 15, 15)}, IntersectRegions, 25, R(5, 5, 10, 10),
       {{{5, 5}, true}, {{9, 9}, true}, {{10, 10}, false}, {{4, 4}, false}}},
      {"difference leaves an L", {R(0, 0, 10, 10)}, {R(5, 5, 15, 15)}, SubtractRegions, 75, R(0, 0, 10, 10),
       {{{2, 2}, true}, {{7, 7}, false}, {{9, 2}, true}}},
      {"hole in the middle", {R(0, 0, 30, 30)}, {R(10, 10, 20, 20)}, SubtractRegions, 800, R(0, 0, 30, 30),
       {{{15, 15}, false}, {{5, 15}, true}, {{25, 15}, true}, {{15, 25}, true}}},
      {"xor", {R(0, 0, 10, 10)}, {R(5, 5, 15, 15)}, XorRegions, 150, R(0, 0, 15, 15),
       {{{7, 7}, false}, {{2, 2}, true}, {{12, 12}, true}}},
      {"disjoint union", {R(0, 0, 5, 5)}, {R(0, 10, 5, 15)}, UnionRegions, 50, R(0, 0, 5, 15),
       {{{2, 7}, false}, {{2, 12}, true}}},
      {"touching rectangles merge", {R(0, 0, 10, 5)}, {R(0, 5, 10, 10)}, UnionRegions, 100, R(0, 0, 10, 10),
       {{{5, 5}, true}}},
      {"empty intersection", {R(0, 0, 5, 5)}, {R(10, 10, 20, 20)}, IntersectRegions, 0, R(0, 0, 0, 0), {}},
  };
  for (const RegionCase& c : cases) {
    RegionHandle a = regionOf(c.a), b = regionOf(c.b), out = NewRegion();
    c.op(a, b, out);
    EXPECT_EQ(areaOf(out), c.area) << c.name;
    ShortRect bb;
    GetRegionBounds(out, &bb);
    EXPECT_TRUE(RectsEqual(&bb, &c.bounds)) << c.name << ": " << bb.top << "," << bb.left << ","
                                             << bb.bottom << "," << bb.right;
    for (auto [pt, in] : c.points) EXPECT_EQ(PointInRegion(pt, out), in) << c.name << " at " << pt.h << "," << pt.v;
    EXPECT_EQ(RegionIsEmpty(out), c.area == 0) << c.name;
    // The operation can write over one of its inputs.
    c.op(a, b, a);
    // The separate output was computed while a still held its first value, so it serves as the
    // reference for the overwritten one.
    EXPECT_TRUE(RegionsEqual(a, out)) << c.name;
    FreeRegion(a);
    FreeRegion(b);
    FreeRegion(out);
  }
}

TEST(Regions, OffsetInsetAndBadHandles) {
  // An L of 10 x 10 plus 10 rows of 5, area 150, with bounds (0, 0, 20, 10).
  RegionHandle r = regionOf({R(0, 0, 10, 10), R(10, 0, 20, 5)});
  // The horizontal distance comes first: columns move by 5 and rows by -3, which takes the bounds
  // to (-3, 5, 17, 15) and keeps the area.
  OffsetRegion(r, 5, -3);
  ShortRect b;
  GetRegionBounds(r, &b);
  EXPECT_TRUE(SameRect(b, R(-3, 5, 17, 15)));
  EXPECT_EQ(areaOf(r), 150);
  InsetRegion(r, 1, 1);
  // Insetting by 1 strips the old corner at v = -3, h = 5, and the pixel diagonally inside it
  // remains.
  EXPECT_FALSE(PointInRegion(ShortPoint{-3, 5}, r));
  EXPECT_TRUE(PointInRegion(ShortPoint{-2, 6}, r));
  FreeRegion(r);
  // A freed or never-issued handle is refused, not read.
  EXPECT_TRUE(RegionIsEmpty(r));
  // The error is read straight after the call it belongs to, before another region call can
  // replace it.
  EXPECT_EQ(LastRegionError(), kErrBadHandle);
  RegionHandle ok = NewRegion();
  UnionRegions(r, 0x00ABCDEF, ok);
  EXPECT_EQ(LastRegionError(), kErrBadHandle);
  // A block that is not a region's is refused too.
  BlockHandle junk = AllocZeroedRelocatableBlock(20);
  // The handle names a live block, so showing that the handle is valid is not enough to refuse it
  // as a region.
  static_cast<int32_t*>(BlockData(junk))[0] = 1000000;
  CopyRegion(junk, ok);
  EXPECT_EQ(LastRegionError(), kErrBadHandle);
  FreeRelocatableBlock(junk);
  FreeRegion(ok);
}

TEST_F(Canvas, DrawingStaysInsideTheClipRegion) {
  RegionHandle clip = regionOf({R(0, 0, 10, 10), R(20, 20, 30, 30)});
  SetClipRegion(clip);
  ShortRect all = R(0, 0, 48, 64);
  PaintRectWithPen(&all);
  // Two squares of 10 x 10, although the paint call covered the whole port.
  EXPECT_EQ(black().size(), 200u);
  EXPECT_EQ(px(5, 5), kBlack);
  EXPECT_EQ(px(15, 15), kWhite);
  EXPECT_EQ(px(25, 25), kBlack);
  RegionHandle back = NewRegion();
  GetClipRegion(back);
  EXPECT_TRUE(RegionsEqual(back, clip));
  // The port rectangle clips too.
  ShortRect wide = R(-100, -100, 100, 100);
  // The clip is opened far beyond the port, so that the port rectangle alone can limit the next
  // paint.
  SetClipRect(&wide);
  ShortRect small = R(0, 0, 10, 10);
  SetPortRect(world, &small);
  PaintRectWithPen(&all);
  // This pixel lies outside the 10 x 10 port rectangle and outside both earlier clip squares, so
  // it was still white before the second paint.
  EXPECT_EQ(px(12, 12), kWhite);
  ShortRect full = R(0, 0, 48, 64);
  SetPortRect(world, &full);
  FreeRegion(back);
  FreeRegion(clip);
}

TEST_F(Canvas, ScrollRectMovesPixelsAndReportsTheUncoveredPart) {
  ShortRect dot = R(10, 10, 12, 12);
  PaintRectWithPen(&dot);
  ShortRect area = R(0, 0, 40, 40);
  RegionHandle update = NewRegion();
  // Positive moves go right and down: 5 and -3 shift the dot from columns 10 and 11, rows 10 and
  // 11, to columns 15 and 16, rows 7 and 8.
  ScrollRect(&area, 5, -3, update);
  EXPECT_EQ(px(10, 10), kWhite);
  EXPECT_EQ(px(15, 7), kBlack);
  EXPECT_EQ(px(16, 8), kBlack);
  EXPECT_EQ(black().size(), 4u);
  // Uncovered: a 5-wide strip on the left and a 3-high strip at the bottom.
  EXPECT_EQ(areaOf(update), 40 * 5 + 35 * 3);
  // Points are vertical first: the first has h = 2, in the left strip of columns 0 to 4, and the
  // second has v = 38, in the bottom strip of rows 37 to 39. The area above counts the corner they
  // share once, 200 + 105 = 305.
  EXPECT_TRUE(PointInRegion(ShortPoint{20, 2}, update));
  EXPECT_TRUE(PointInRegion(ShortPoint{38, 20}, update));
  EXPECT_FALSE(PointInRegion(ShortPoint{20, 20}, update));
  FreeRegion(update);
}

TEST_F(Canvas, CopyBitsModesStretchAndMasks) {
  // A 2 x 2 checkerboard bitmap, stretched to 8 x 8.
  uint8_t bits[4] = {0x80, 0, 0x40, 0};  // rows of 2 bytes: (0,0) and (1,1) black
  // Value initialisation leaves the fields not set below at zero, including the colour table,
  // which this one-bit image goes without.
  PixelMap bm{};
  bm.baseAddress = bits;
  bm.rowBytes = 2;
  bm.bounds = R(0, 0, 2, 2);
  bm.pixelSize = 1;
  ShortRect src = R(0, 0, 2, 2), dst = R(0, 0, 8, 8);
  const PixelMap* me = GetPortPixelMap(world);
  // Each source pixel grows to a 4 x 4 block, so the two black ones give 2 * 16 = 32 black pixels.
  CopyBitsWithMode(&bm, me, &src, &dst, kModeSrcCopy, 0);
  EXPECT_EQ(px(0, 0), kBlack);
  EXPECT_EQ(px(3, 3), kBlack);
  EXPECT_EQ(px(4, 0), kWhite);
  EXPECT_EQ(px(7, 7), kBlack);
  EXPECT_EQ(black().size(), 32u);
  // Xor of the same bits twice restores.
  std::vector<uint32_t> before = snapshot();
  CopyBitsWithMode(&bm, me, &src, &dst, kModeSrcXor, 0);
  EXPECT_TRUE(black().empty());
  CopyBitsWithMode(&bm, me, &src, &dst, kModeSrcXor, 0);
  EXPECT_EQ(snapshot(), before);
  // Transparent: the back colour of the source lets the destination through.
  ShortRect all = R(0, 0, 48, 64);
  EraseRectArea(&all);
  OffscreenWorld other;
  ShortRect ob = R(0, 0, 4, 4);
  ASSERT_EQ(NewOffscreenWorld(&other, 32, &ob, nullptr, 0, 0), kNoErr);
  // Drawing calls go to the current port, so the source world is made current just long enough to
  // paint its green middle, leaving a white border one pixel wide.
  SetCurrentDrawingWorld(other, 0);
  ShortRect mid = R(1, 1, 3, 3);
  RGBColor green{0, 0xFFFF, 0};
  SetForeColorRGB(&green);
  PaintRectWithPen(&mid);
  SetCurrentDrawingWorld(world, 0);
  ShortRect red = R(20, 20, 24, 24);
  RGBColor redc{0xFFFF, 0, 0};
  SetForeColorRGB(&redc);
  PaintRectWithPen(&red);
  // One-bit images are drawn in the fore colour, so red left in place here would spoil the black
  // checks of the mask copies below.
  RGBColor blackc{0, 0, 0};
  SetForeColorRGB(&blackc);
  CopyBitsWithMode(GetPortPixelMap(other), me, &ob, &red, kModeTransparent, 0);
  // The corner of the source is white, its back colour, so the red shows through; the green middle
  // replaces it.
  EXPECT_EQ(px(20, 20), 0xFF0000u);
  EXPECT_EQ(px(21, 21), 0x00FF00u);
  // Blend: half of each.
  CopyBitsWithMode(GetPortPixelMap(other), me, &ob, &red, kModeBlend, 0);
  // White blended over red keeps red at 0xFF, while blue goes from 0 to about half of 0xFF. The
  // tolerance of 2 leaves room for rounding.
  uint32_t mixed = px(20, 20);
  EXPECT_EQ(mixed >> 16, 0xFFu);
  EXPECT_NEAR(int(mixed & 0xFF), 0x80, 2);
  // Through a one-bit mask only the mask's black pixels are copied.
  EraseRectArea(&all);
  uint8_t maskBits[4] = {0x40, 0, 0x80, 0};  // (1,0) and (0,1)
  // Copying bm keeps its row bytes, bounds and depth, so only the address of the bits has to
  // change.
  PixelMap mask = bm;
  mask.baseAddress = maskBits;
  // 0xC0 sets the top two bits, which makes both pixels of each row black.
  uint8_t allBlack[4] = {0xC0, 0, 0xC0, 0};
  PixelMap solid = bm;
  solid.baseAddress = allBlack;
  CopyBitsThroughMask(&solid, &mask, me, &src, &src, &src);
  EXPECT_EQ(px(1, 0), kBlack);
  EXPECT_EQ(px(0, 1), kBlack);
  EXPECT_EQ(px(0, 0), kWhite);
  // A mask region limits the copy as well.
  EraseRectArea(&all);
  RegionHandle m = regionOf({R(0, 0, 4, 4)});
  CopyBitsWithMode(&solid, me, &src, &dst, kModeSrcCopy, m);
  // The source would fill 8 x 8 = 64 pixels; the region lets through its own 4 x 4.
  EXPECT_EQ(black().size(), 16u);
  FreeRegion(m);
  FreeOffscreenWorld(other);
}

TEST_F(Canvas, DeepMaskWeighsByDarkness) {
  ShortRect all = R(0, 0, 48, 64);
  EraseRectArea(&all);
  uint8_t gray[4] = {0x00, 0x80, 0xFF, 0x00};  // 8-bit gray levels through a gray table
  ColorTable* grays = LoadColorTable(40);
  ASSERT_NE(grays, nullptr);
  PixelMap mask{};
  mask.baseAddress = gray;
  mask.rowBytes = 4;
  mask.bounds = R(0, 0, 1, 4);
  mask.pixelSize = 8;
  mask.colors = grays;
  // The top four bits are set, giving one black source pixel for each of the four mask pixels, so
  // any difference in the result comes from the mask.
  uint8_t black[1] = {0xF0};
  PixelMap src{};
  src.baseAddress = black;
  src.rowBytes = 1;
  src.bounds = R(0, 0, 1, 4);
  src.pixelSize = 1;
  ShortRect r = R(0, 0, 1, 4);
  CopyBitsThroughDeepMask(&src, &mask, GetPortPixelMap(world), &r, &r, &r, kModeSrcCopy, 0);
  EXPECT_EQ(px(0, 0), kWhite);          // gray index 0 is white: nothing copied
  EXPECT_EQ(px(2, 0), kBlack);          // index 255 black: all
  // Black weighed by a middle gray over white lands near the middle. The range is wide because the
  // exact gray of index 0x80 depends on the table and on rounding.
  uint32_t half = px(1, 0) & 0xFF;
  EXPECT_GT(half, 0x40u);
  EXPECT_LT(half, 0xC0u);
  FreeColorTable(grays);
}

TEST(Ports, DevicesAreConfigurableWithTheMainOneFirst) {
  // The second screen starts where the first ends, at column 800, and is 1024 wide and 768 high.
  // The main screen is the shallower one, so being first and being deepest can be told apart.
  ShortRect screens[2] = {R(0, 0, 600, 800), R(0, 800, 768, 1824)};
  int16_t depths[2] = {8, 32};
  ASSERT_EQ(SetGraphicsDevices(2, screens, depths), kNoErr);
  GraphicsDevice main = MainGraphicsDevice();
  EXPECT_EQ(FirstGraphicsDevice(), main);
  EXPECT_TRUE(DeviceHasAttribute(main, kDeviceIsMain));
  EXPECT_TRUE(DeviceHasAttribute(main, kDeviceIsScreen));
  GraphicsDevice second = NextGraphicsDevice(main);
  ASSERT_NE(second, 0u);
  EXPECT_FALSE(DeviceHasAttribute(second, kDeviceIsMain));
  EXPECT_EQ(NextGraphicsDevice(second), 0u);
  EXPECT_EQ(GetDevicePixelDepth(main), 8);
  ShortRect b;
  GetDeviceBounds(second, &b);
  EXPECT_TRUE(RectsEqual(&b, &screens[1]));
  // Without a rectangle all devices compete and the 32-bit one wins; the rectangle below touches
  // just the 8-bit main screen.
  EXPECT_EQ(DeepestDeviceForRect(nullptr), second);
  ShortRect onMain = R(10, 10, 20, 20);
  EXPECT_EQ(DeepestDeviceForRect(&onMain), main);
  EXPECT_EQ(MenuBarHeight(), 20);
  RegionHandle desk = NewRegion();
  GetDesktopRegion(desk);
  ShortRect db;
  GetRegionBounds(desk, &db);
  // The bounds still begin at row 0 although the menu bar is cut out, because the bar takes its 20
  // rows from the main screen only.
  EXPECT_TRUE(SameRect(db, R(0, 0, 768, 1824)));
  EXPECT_FALSE(PointInRegion(ShortPoint{5, 5}, desk));    // the menu bar
  EXPECT_TRUE(PointInRegion(ShortPoint{5, 900}, desk));
  EXPECT_FALSE(PointInRegion(ShortPoint{700, 100}, desk)); // below the smaller screen
  FreeRegion(desk);
  RGBColor w{0xFFFF, 0xFFFF, 0xFFFF}, k{0, 0, 0}, g;
  EXPECT_TRUE(GetIntermediateGray(main, &w, &k, &g));
  // Halfway between 0 and 0xFFFF is 32767.5, which is cut down to 0x7FFF.
  EXPECT_EQ(g.red, 0x7FFF);
  // A colour port opens on the main screen and reports its depth.
  DrawingPort p = OpenColorDrawingPort();
  EXPECT_EQ(GetCurrentDrawingPort(), p);
  EXPECT_EQ(GetPortPixelDepth(p), 8);
  ShortRect pr;
  GetPortRect(p, &pr);
  EXPECT_TRUE(RectsEqual(&pr, &screens[0]));
  ShortRect dot = R(100, 100, 101, 101);
  PaintRectWithPen(&dot);
  // The dot was painted through the new port and is read through the device's own, so both show
  // the same screen pixels.
  EXPECT_EQ(GetPortPixel(DevicePort(main), 100, 100), 0u);
  CloseColorDrawingPort(p);
  EXPECT_FALSE(IsValidDrawingPort(p));
  // Closing the port that is current leaves no current port instead of a stale number.
  EXPECT_EQ(GetCurrentDrawingPort(), 0u);
  PaintRectWithPen(&dot);  // no current port: nothing happens
  ShortRect one = R(0, 0, 768, 1024);
  int16_t d32 = 32;
  // The device list outlives this test, so a single 32-bit screen replaces the pair before others
  // run.
  ASSERT_EQ(SetGraphicsDevices(1, &one, &d32), kNoErr);
  EXPECT_EQ(SetGraphicsDevices(0, &one, &d32), kErrParam);
}

TEST(Ports, WorldsPenAndColourStateAndBadNumbers) {
  OffscreenWorld w;
  ShortRect b = R(-10, -20, 10, 20);
  // A depth of 3 bits is refused, as is the rectangle of zero height below.
  EXPECT_EQ(NewOffscreenWorld(&w, 3, &b, nullptr, 0, 0), kErrParam);
  ShortRect empty = R(0, 0, 0, 10);
  EXPECT_EQ(NewOffscreenWorld(&w, 32, &empty, nullptr, 0, 0), kErrParam);
  ASSERT_EQ(NewOffscreenWorld(&w, 8, &b, nullptr, 0, 0), kNoErr);
  EXPECT_TRUE(LockPixelImage(w));
  UnlockPixelImage(w);
  const PixelMap* m = GetPortPixelMap(w);
  ASSERT_NE(m, nullptr);
  // The pixel map keeps the bounds it was given, without shifting them to start at zero.
  EXPECT_EQ(m->bounds.left, -20);
  EXPECT_EQ(GetPortPixelDepth(w), 8);
  DrawingPort before;
  GraphicsDevice dev;
  GetCurrentDrawingWorld(&before, &dev);
  SetCurrentDrawingWorld(w, 0);
  // Local coordinates are the bounds' own: (-20, -10) is the first pixel.
  ShortRect corner = R(-10, -20, -9, -19);
  PaintRectWithPen(&corner);
  EXPECT_EQ(GetPortPixel(w, -20, -10), 0u);
  ShortPoint p{-10, -20};
  LocalPointToGlobal(&p);
  // No screen position has been set yet, so global and local coordinates agree and the point is
  // unchanged.
  EXPECT_EQ(p.h, -20);
  // A window's owner places its port on the screen: the first pixel is then at (100, 50).
  SetPortGlobalPosition(w, 100, 50);
  // The point still holds h = -20, v = -10. Placing that first pixel at (100, 50) means adding 120
  // and 60, and the conversion back takes them off again.
  LocalPointToGlobal(&p);
  EXPECT_EQ(p.h, 100);
  EXPECT_EQ(p.v, 50);
  GlobalPointToLocal(&p);
  EXPECT_EQ(p.h, -20);
  EXPECT_EQ(p.v, -10);
  PenState s;
  SetPenSize(4, 5);
  SetPenMode(kModePatXor);
  MovePenTo(3, 4);
  SavePenState(&s);
  ResetPen();
  // The saved state is a copy, so resetting the pen does not reach it.
  EXPECT_EQ(s.size.h, 4);
  RestorePenState(&s);
  PenState t;
  SavePenState(&t);
  EXPECT_EQ(t.mode, kModePatXor);
  EXPECT_EQ(t.location.h, 3);
  SetForeColorNumber(kBasicRed);
  RGBColor c;
  GetForeColorRGB(&c);
  EXPECT_GT(c.red, 0xD000);
  SetForeColorNumber(12345);  // not a basic colour: unchanged
  RGBColor c2;
  GetForeColorRGB(&c2);
  EXPECT_EQ(c2.red, c.red);
  // The earlier port is put back before the world is freed; this test has no fixture to do it.
  SetCurrentDrawingWorld(before, dev);
  FreeOffscreenWorld(w);
  EXPECT_EQ(GetPortPixelMap(w), nullptr);
  EXPECT_EQ(GetPortPixelMap(0x1234), nullptr);
  // Colours read from a port fit in 24 bits, so a value with all 32 bits set cannot be mistaken
  // for a pixel, not even a white one.
  EXPECT_EQ(GetPortPixel(w, 0, 0), 0xFFFFFFFFu);
}

TEST(Rects, Helpers) {
  ShortRect a, b, c;
  // The arguments run left, top, right, bottom, unlike the order that R takes.
  AssignRect(&a, 10, 20, 30, 40);
  EXPECT_EQ(a.top, 20);
  EXPECT_EQ(a.left, 10);
  AssignRect(&b, 25, 35, 50, 60);
  EXPECT_TRUE(IntersectRects(&a, &b, &c));
  EXPECT_TRUE(SameRect(c, R(35, 25, 40, 30)));
  AssignRect(&b, 100, 100, 110, 110);
  EXPECT_FALSE(IntersectRects(&a, &b, &c));
  // A failed intersection still writes its output and leaves an empty rectangle there.
  EXPECT_TRUE(RectIsEmpty(&c));
  EXPECT_TRUE(PointInRect(ShortPoint{20, 10}, &a));
  // v = 40 equals the bottom, which is already outside.
  EXPECT_FALSE(PointInRect(ShortPoint{40, 10}, &a));
  ShiftRect(&a, 5, -5);
  EXPECT_EQ(a.left, 15);
  EXPECT_EQ(a.top, 15);
  // 5/7 in 16.16 fixed point is cut to 46811, and times 14 that is 655354, just short of 10 *
  // 65536 = 655360. Rounding gives 10 where cutting off the fraction would give 9.
  EXPECT_EQ(RoundFixed(MultiplyFixed(FixedFromRatio(5, 7), 14 << 16)), 10);
  // An exact half rounds up.
  EXPECT_EQ(RoundFixed(FixedFromRatio(1, 2)), 1);
}

TEST_F(Canvas, DrawingLogListsCalls) {
  SetDrawingLog(true);
  // Drops anything logged earlier, so that the lines found below come from these two calls.
  ClearDrawingLog();
  ShortRect r = R(1, 2, 3, 4);
  FrameRectangle(&r);
  InvertOval(&r);
  // The text is copied out before logging is switched off and the log cleared.
  std::string log = GetDrawingLog();
  SetDrawingLog(false);
  // The log has its own spelling for this call, FrameRect, and lists the sides as top, left,
  // bottom, right.
  EXPECT_NE(log.find("FrameRect 1 2 3 4"), std::string::npos) << log;
  EXPECT_NE(log.find("InvertOval 1 2 3 4"), std::string::npos) << log;
  ClearDrawingLog();
}

}  // namespace
