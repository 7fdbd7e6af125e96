// Pictures: recording, playback, damaged data and picture files.
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_picture.h"
#include "host/mantlet/graphics_png.h"
#include "host/mantlet/graphics_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

ShortRect R(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  return ShortRect{top, left, bottom, right};
}

struct World {
  OffscreenWorld id = 0;
  explicit World(ShortRect b) { EXPECT_EQ(NewOffscreenWorld(&id, 32, &b, nullptr, 0, 0), kNoErr); }
  ~World() { FreeOffscreenWorld(id); }
  std::vector<uint32_t> pixels(ShortRect r) const {
    std::vector<uint32_t> out(size_t((r.bottom - r.top) * (r.right - r.left)));
    ReadPortPixels(id, &r, out.data());
    return out;
  }
};

struct PictureTest : ::testing::Test {
  DrawingPort saved = 0;
  GraphicsDevice dev = 0;
  void SetUp() override { GetCurrentDrawingWorld(&saved, &dev); }
  void TearDown() override { SetCurrentDrawingWorld(saved, dev); }
};

// A scene that uses every kind of drawing a picture records.
void drawScene() {
  RGBColor navy{0x1000, 0x2000, 0x8000}, cream{0xFFFF, 0xF000, 0xC000}, red{0xFFFF, 0, 0};
  Pattern gray, light;
  GetStandardPattern(2, &gray);
  GetStandardPattern(1, &light);
  ShortRect a = R(5, 5, 40, 60);
  FrameRectangle(&a);
  SetForeColorRGB(&navy);
  SetBackColorRGB(&cream);
  ShortRect b = R(10, 70, 50, 150);
  FillRectWithPattern(&b, &gray);
  SetPenSize(3, 2);
  ShortRect c = R(60, 10, 110, 90);
  FrameRoundedRectangle(&c, 16, 12);
  SetPenPattern(&light);
  ShortRect d = R(60, 100, 110, 180);
  PaintOval(&d);
  ResetPen();
  SetForeColorRGB(&red);
  PaintArc(&d, 45, 120);
  SetPenMode(kModePatXor);
  ShortRect e = R(20, 20, 80, 120);
  PaintRectWithPen(&e);
  ResetPen();
  RGBColor black{0, 0, 0};
  SetForeColorRGB(&black);
  MovePenTo(5, 150);
  DrawLineTo(190, 115);
  ShortPoint tri[3] = {{120, 150}, {150, 190}, {150, 110}};
  PolygonHandle poly = NewPolygon(tri, 3);
  PaintPolygon(poly);
  FreePolygon(poly);
  RegionHandle ring = NewRegion(), hole = NewRegion();
  ShortRect outer = R(120, 10, 150, 60), inner = R(128, 20, 142, 50);
  SetRegionToRect(ring, &outer);
  SetRegionToRect(hole, &inner);
  SubtractRegions(ring, hole, ring);
  InvertRegion(ring);
  // Clipped text.
  ShortRect clip = R(0, 0, 200, 120);
  SetClipRect(&clip);
  SetTextFont(3);
  SetTextSize(12);
  SetTextStyle(kStyleBold);
  MovePenTo(60, 140);
  uint8_t hello[] = "\x10Hello, picture!";
  DrawPascalString(hello);
  ShortRect wide = R(-32768, -32768, 32767, 32767);
  SetClipRect(&wide);
  SetTextStyle(0);
  // A clip with a hole in it.
  SetClipRegion(ring);
  ShortRect over = R(115, 0, 155, 70);
  FillRectWithPattern(&over, &light);
  SetClipRect(&wide);
  RegionHandle clipRgn = NewRegion();
  UnionRegions(ring, hole, clipRgn);
  SetClipRegion(clipRgn);
  ShortRect all = R(100, 0, 160, 200);
  SetForeColorRGB(&navy);
  PaintRectWithPen(&all);
  SetForeColorRGB(&black);
  SetClipRect(&wide);
  RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  SetBackColorRGB(&white);
  // Copied pixels: a one-bit image or-ed in red, and an indexed one stretched.
  const PixelMap* here = GetPortPixelMap(GetCurrentDrawingPort());
  uint8_t bits[8] = {0xF0, 0x00, 0x3C, 0x00, 0x0F, 0x00, 0x81, 0x00};
  PixelMap bm{};
  bm.baseAddress = bits;
  bm.rowBytes = 2;
  bm.bounds = R(0, 0, 4, 8);
  bm.pixelSize = 1;
  ShortRect bs = R(0, 0, 4, 8), bd = R(100, 150, 116, 190);
  SetForeColorRGB(&red);
  CopyBitsWithMode(&bm, here, &bs, &bd, kModeSrcOr, 0);
  SetForeColorRGB(&black);
  uint8_t idx[32];
  for (int i = 0; i < 32; ++i) idx[i] = uint8_t(i * 7);
  ColorTable* t8 = LoadColorTable(8);
  PixelMap im{};
  im.baseAddress = idx;
  im.rowBytes = 8;
  im.bounds = R(0, 0, 4, 8);
  im.pixelSize = 8;
  im.colors = t8;
  ShortRect id = R(130, 150, 138, 182);
  CopyBitsWithMode(&im, here, &bs, &id, kModeSrcCopy, 0);
  FreeColorTable(t8);
  FreeRegion(clipRgn);
  FreeRegion(ring);
  FreeRegion(hole);
}

TEST_F(PictureTest, RecordedPicturePlaysBackAsTheDirectDrawing) {
  ShortRect frame = R(0, 0, 160, 200);
  World direct(frame), replay(frame);
  SetCurrentDrawingWorld(direct.id, 0);
  BlockHandle pic = BeginPictureRecording(&frame);
  ASSERT_NE(pic, 0u);
  EXPECT_EQ(BeginPictureRecording(&frame), 0u) << "one recording at a time";
  drawScene();
  EndPictureRecording();
  // The header: native size word and frame, then the version 2 opcodes.
  int32_t size = GetRelocatableBlockSize(pic);
  const uint8_t* bytes = static_cast<const uint8_t*>(BlockData(pic));
  int16_t sizeWord;
  std::memcpy(&sizeWord, bytes, 2);
  EXPECT_EQ(uint16_t(sizeWord), uint16_t(size));
  ShortRect f;
  ASSERT_EQ(GetPictureFrame(pic, &f), kNoErr);
  EXPECT_TRUE(RectsEqual(&f, &frame));
  EXPECT_EQ(std::vector<uint8_t>(bytes + 10, bytes + 14), (std::vector<uint8_t>{0x00, 0x11, 0x02, 0xFF}));
  EXPECT_EQ(std::vector<uint8_t>(bytes + size - 2, bytes + size), (std::vector<uint8_t>{0x00, 0xFF}));

  SetCurrentDrawingWorld(replay.id, 0);
  ASSERT_EQ(DrawPictureInRect(pic, &frame), kNoErr);
  std::vector<uint32_t> want = direct.pixels(frame), got = replay.pixels(frame);
  size_t diff = 0;
  for (size_t i = 0; i < want.size(); ++i) diff += want[i] != got[i];
  EXPECT_EQ(diff, 0u);
  if (diff) {
    SavePortAsPng(direct.id, "/tmp/mantlet_picture_direct.png");
    SavePortAsPng(replay.id, "/tmp/mantlet_picture_replay.png");
  }
  // Playback leaves the port's state as it was.
  PenState pen;
  SavePenState(&pen);
  EXPECT_EQ(pen.size.h, 1);
  EXPECT_EQ(pen.mode, kModePatCopy);
  FreePicture(pic);
}

TEST_F(PictureTest, CopiedPixelsAndScaledPlayback) {
  ShortRect frame = R(0, 0, 20, 20);
  World src(frame), rec(frame), out(R(0, 0, 40, 40));
  SetCurrentDrawingWorld(src.id, 0);
  RGBColor green{0, 0xFFFF, 0};
  SetForeColorRGB(&green);
  ShortRect g = R(5, 5, 10, 15);
  PaintRectWithPen(&g);
  // What a window's frozen content does: copy pixels while recording.
  SetCurrentDrawingWorld(rec.id, 0);
  BlockHandle pic = BeginPictureRecording(&frame);
  CopyBitsWithMode(GetPortPixelMap(src.id), GetPortPixelMap(rec.id), &frame, &frame, kModeSrcCopy, 0);
  ShortRect box = R(0, 0, 4, 4);
  PaintRectWithPen(&box);
  EndPictureRecording();
  SetCurrentDrawingWorld(out.id, 0);
  ShortRect twice = R(0, 0, 40, 40);
  DrawPictureInRect(pic, &twice);
  EXPECT_EQ(GetPortPixel(out.id, 10, 10), 0x00FF00u);
  EXPECT_EQ(GetPortPixel(out.id, 29, 19), 0x00FF00u);
  EXPECT_EQ(GetPortPixel(out.id, 30, 19), 0xFFFFFFu);
  EXPECT_EQ(GetPortPixel(out.id, 7, 7), 0x000000u);
  EXPECT_EQ(GetPortPixel(out.id, 8, 8), 0xFFFFFFu);
  FreePicture(pic);
}

TEST_F(PictureTest, DamagedPicturesNeverReadOutsideTheirBlock) {
  ShortRect frame = R(0, 0, 100, 120);
  World w(frame);
  SetCurrentDrawingWorld(w.id, 0);
  BlockHandle pic = BeginPictureRecording(&frame);
  drawScene();
  uint8_t bits[8] = {0xF0, 0, 0x0F, 0, 0xF0, 0, 0x0F, 0};
  PixelMap bm{};
  bm.baseAddress = bits;
  bm.rowBytes = 2;
  bm.bounds = R(0, 0, 4, 8);
  bm.pixelSize = 1;
  ShortRect s = R(0, 0, 4, 8), d = R(0, 0, 40, 80);
  CopyBitsWithMode(&bm, GetPortPixelMap(w.id), &s, &d, kModeSrcOr, 0);
  EndPictureRecording();
  std::vector<uint8_t> good(static_cast<uint8_t*>(BlockData(pic)),
                            static_cast<uint8_t*>(BlockData(pic)) + GetRelocatableBlockSize(pic));
  FreePicture(pic);
  // Every truncation, and bytes flipped at random, play without reading past the block (the
  // sanitizer build checks that) and leave the port usable.
  for (size_t n = 12; n < good.size(); n += 3) {
    BlockHandle cut = AllocRelocatableBlock(int32_t(n));
    std::memcpy(BlockData(cut), good.data(), n);
    EXPECT_EQ(DrawPictureInRect(cut, &frame), kNoErr);
    FreeRelocatableBlock(cut);
  }
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bad = good;
    for (int k = 0; k < 6; ++k) bad[10 + rng() % (bad.size() - 10)] = uint8_t(rng());
    BlockHandle h = AllocRelocatableBlock(int32_t(bad.size()));
    std::memcpy(BlockData(h), bad.data(), bad.size());
    DrawPictureInRect(h, &frame);
    FreeRelocatableBlock(h);
  }
  // An unknown opcode ends the playback; what came before it is drawn.
  std::vector<uint8_t> unknown = {0, 0, 0, 0, 0, 0, 100, 0, 120, 0,  // size, frame (patched)
                                  0x00, 0x11, 0x02, 0xFF, 0x00, 0x31, 0, 0, 0, 0, 0, 10, 0, 10,
                                  0x00, 0x92,  // an opcode without a defined length
                                  0x00, 0x31, 0, 20, 0, 20, 0, 30, 0, 30, 0x00, 0xFF};
  ShortRect f = R(0, 0, 100, 120);
  std::memcpy(unknown.data() + 2, &f, 8);
  BlockHandle h = AllocRelocatableBlock(int32_t(unknown.size()));
  std::memcpy(BlockData(h), unknown.data(), unknown.size());
  ShortRect all = R(0, 0, 100, 120);
  EraseRectArea(&all);
  DrawPictureInRect(h, &frame);
  EXPECT_EQ(GetPortPixel(w.id, 5, 5), 0u);
  EXPECT_EQ(GetPortPixel(w.id, 25, 25), 0xFFFFFFu);
  FreeRelocatableBlock(h);
  EXPECT_EQ(DrawPictureInRect(0x00FEDCBA, &frame), kErrBadHandle);
}

TEST_F(PictureTest, OriginMovesWhileRecordingPlayBackInPlace) {
  ShortRect frame = R(0, 0, 40, 40);
  World direct(frame), replay(frame);
  SetCurrentDrawingWorld(direct.id, 0);
  BlockHandle pic = BeginPictureRecording(&frame);
  ShortRect a = R(2, 2, 10, 10);
  PaintRectWithPen(&a);
  SetPortOrigin(-10, -5);  // local (0, 0) is now pixel (10, 5)
  ShortRect b = R(0, 0, 6, 6);
  FrameOval(&b);
  SetPortOrigin(0, 0);
  EndPictureRecording();
  SetCurrentDrawingWorld(replay.id, 0);
  DrawPictureInRect(pic, &frame);
  EXPECT_EQ(replay.pixels(frame), direct.pixels(frame));
  EXPECT_EQ(GetPortPixel(replay.id, 10, 7), 0u);
  FreePicture(pic);
}

// Version 2 opcodes written by hand, in a picture block with the given frame.
struct OpWriter {
  std::vector<uint8_t> b = std::vector<uint8_t>(10, 0);
  OpWriter() { u16(0x0011); u16(0x02FF); }
  void u16(uint32_t v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); }
  void rect(int16_t t, int16_t l, int16_t bo, int16_t r) { for (int16_t v : {t, l, bo, r}) u16(uint16_t(v)); }
  // A clip region of k x k cells of c pixels, every other one inside, as rows of edge toggles.
  void checkerClip(int32_t k, int32_t c) {
    auto edgesOf = [&](int32_t row) {
      std::vector<int32_t> e;
      if (row >= k) return e;
      for (int32_t i = 0; i < k; ++i)
        if ((i + row) % 2 == 0) { e.push_back(i * c); e.push_back((i + 1) * c); }
      // Touching cells never occur in a checkerboard row, so the edges are already distinct.
      return e;
    };
    std::vector<uint8_t> body;
    auto put = [&](int32_t v) { body.push_back(uint8_t(v >> 8)); body.push_back(uint8_t(v)); };
    std::vector<int32_t> prev;
    for (int32_t row = 0; row <= k; ++row) {
      std::vector<int32_t> now = edgesOf(row), diff;
      std::set_symmetric_difference(prev.begin(), prev.end(), now.begin(), now.end(), std::back_inserter(diff));
      put(row * c);
      for (int32_t x : diff) put(x);
      put(0x7FFF);
      prev = now;
    }
    put(0x7FFF);
    u16(0x0001);
    u16(uint32_t(10 + body.size()));
    rect(0, 0, int16_t(k * c), int16_t(k * c));
    b.insert(b.end(), body.begin(), body.end());
  }
  BlockHandle finish(ShortRect frame) {
    u16(0x00FF);
    std::memcpy(b.data() + 2, &frame, 8);
    BlockHandle h = AllocRelocatableBlock(int32_t(b.size()));
    std::memcpy(BlockData(h), b.data(), b.size());
    return h;
  }
};

// Origin opcodes add up in a width that cannot wrap; a sum that leaves what coordinates can
// reach ends the playback instead of wrapping back into view.
TEST_F(PictureTest, OriginOpcodesAddUpWithoutWrapping) {
  struct Case {
    const char* what;
    int32_t count;
    int16_t dh;
    int16_t probeH;   // where the painted square shows, -1 when nothing may be drawn
  };
  const Case cases[] = {
      {"two small moves", 2, -5, 15},
      {"moves that sum to -2^32", 131072, -32768, -1},
      {"70,000 moves of 32767", 70000, 32767, -1},
  };
  ShortRect frame = R(0, 0, 40, 40);
  World w(frame);
  SetCurrentDrawingWorld(w.id, 0);
  for (const Case& c : cases) {
    OpWriter op;
    for (int32_t i = 0; i < c.count; ++i) { op.u16(0x000C); op.u16(uint16_t(c.dh)); op.u16(0); }
    op.u16(0x0031);
    op.rect(0, 0, 10, 10);
    BlockHandle h = op.finish(frame);
    EraseRectArea(&frame);
    EXPECT_EQ(DrawPictureInRect(h, &frame), kNoErr) << c.what;
    if (c.probeH >= 0) {
      EXPECT_EQ(GetPortPixel(w.id, c.probeH, 5), 0u) << c.what;
    } else {
      for (int16_t x : {0, 5, 9, 20})
        EXPECT_EQ(GetPortPixel(w.id, x, 5), 0xFFFFFFu) << c.what << " at " << x;
    }
    FreeRelocatableBlock(h);
  }
}

// A clip region drawn at another size than the picture's frame is mapped band by band: the
// work grows with the region, not with its square.
TEST_F(PictureTest, ScaledClipRegionsCostWhatTheyHold) {
  const int32_t k = 60, c = 2;
  ShortRect frame = R(0, 0, int16_t(k * c), int16_t(k * c));
  ShortRect big = R(0, 0, int16_t(k * c * 3 / 2), int16_t(k * c * 3 / 2));
  World w(big);
  SetCurrentDrawingWorld(w.id, 0);
  OpWriter op;
  op.checkerClip(k, c);
  op.u16(0x0031);
  op.rect(0, 0, int16_t(k * c), int16_t(k * c));
  BlockHandle h = op.finish(frame);
  EraseRectArea(&big);
  ASSERT_EQ(DrawPictureInRect(h, &big), kNoErr);
  const uint64_t spans = uint64_t(k) * k / 2;
  EXPECT_GT(LastPictureWork(), spans);
  EXPECT_LT(LastPictureWork(), 20 * spans);
  // Cells of 2 pixels became cells of 3: (0, 0) inside, (1, 0) outside, (1, 1) inside.
  EXPECT_EQ(GetPortPixel(w.id, 1, 1), 0u);
  EXPECT_EQ(GetPortPixel(w.id, 4, 1), 0xFFFFFFu);
  EXPECT_EQ(GetPortPixel(w.id, 4, 4), 0u);
  EXPECT_EQ(GetPortPixel(w.id, 178, 178), 0u);
  EXPECT_EQ(GetPortPixel(w.id, 175, 178), 0xFFFFFFu);
  FreeRelocatableBlock(h);
}

// A picture's work is bounded: a region that unfolds past what a picture may hold, or clips
// repeated until the work passes the bound, end the playback; what follows is not drawn.
TEST_F(PictureTest, WorkOfOnePictureIsBounded) {
  struct Case {
    const char* what;
    int32_t k;
    int clips;
  };
  const Case cases[] = {
      {"one region of more than 2^20 spans", 1500, 1},
      {"a large region set again and again", 1000, 40},
  };
  ShortRect frame = R(0, 0, 40, 40);
  World w(frame);
  SetCurrentDrawingWorld(w.id, 0);
  for (const Case& c : cases) {
    OpWriter op;
    for (int i = 0; i < c.clips; ++i) op.checkerClip(c.k, 1);
    op.u16(0x0001);
    op.u16(10);
    op.rect(0, 0, 40, 40);
    op.u16(0x0031);
    op.rect(0, 0, 40, 40);
    BlockHandle h = op.finish(frame);
    EraseRectArea(&frame);
    EXPECT_EQ(DrawPictureInRect(h, &frame), kNoErr) << c.what;
    EXPECT_EQ(GetPortPixel(w.id, 1, 0), 0xFFFFFFu) << c.what;
    EXPECT_LT(LastPictureWork(), (uint64_t(1) << 25) + (uint64_t(1) << 23)) << c.what;
    FreeRelocatableBlock(h);
  }
  // Drawings are charged the pixels their boxes cover in the port: frames of the whole of a large
  // port, cheap as each is to draw, add up to the bound long before the last one.
  {
    ShortRect large = R(0, 0, 1024, 1024);
    World big(large);
    SetCurrentDrawingWorld(big.id, 0);
    OpWriter op;
    for (int i = 0; i < 20000; ++i) {
      op.u16(0x0030);
      op.rect(0, 0, 1024, 1024);
    }
    op.u16(0x001A);
    op.u16(0xFFFF); op.u16(0); op.u16(0);
    op.u16(0x0031);
    op.rect(10, 10, 20, 20);
    BlockHandle h = op.finish(large);
    EXPECT_EQ(DrawPictureInRect(h, &large), kNoErr);
    EXPECT_EQ(GetPortPixel(big.id, 0, 0), 0u) << "the first frames are drawn";
    EXPECT_EQ(GetPortPixel(big.id, 15, 15), 0xFFFFFFu) << "the end is not reached";
    EXPECT_LT(LastPictureWork(), (uint64_t(1) << 25) + (uint64_t(1) << 23));
    FreeRelocatableBlock(h);
    SetCurrentDrawingWorld(w.id, 0);
  }
  // The same region once, and a picture well inside the bound, play to the end.
  OpWriter op;
  op.checkerClip(1000, 1);
  op.u16(0x0001);
  op.u16(10);
  op.rect(0, 0, 40, 40);
  op.u16(0x0031);
  op.rect(0, 0, 40, 40);
  BlockHandle h = op.finish(frame);
  EraseRectArea(&frame);
  EXPECT_EQ(DrawPictureInRect(h, &frame), kNoErr);
  EXPECT_EQ(GetPortPixel(w.id, 1, 0), 0u);
  FreeRelocatableBlock(h);
}

TEST_F(PictureTest, VersionOnePicturesPlay) {
  // One-byte opcodes: version 1, pen size 2 x 2, frame a rectangle, paint another, end.
  std::vector<uint8_t> v1 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x01, 0x07, 0, 2, 0, 2,
                             0x30, 0, 2, 0, 2, 0, 12, 0, 12, 0xA0, 0, 5,
                             0x31, 0, 20, 0, 20, 0, 25, 0, 30, 0xFF};
  ShortRect f = R(0, 0, 40, 40);
  std::memcpy(v1.data() + 2, &f, 8);
  World w(f);
  SetCurrentDrawingWorld(w.id, 0);
  BlockHandle h = AllocRelocatableBlock(int32_t(v1.size()));
  std::memcpy(BlockData(h), v1.data(), v1.size());
  EXPECT_EQ(DrawPictureInRect(h, &f), kNoErr);
  EXPECT_EQ(GetPortPixel(w.id, 2, 2), 0u);
  EXPECT_EQ(GetPortPixel(w.id, 3, 3), 0u);
  EXPECT_EQ(GetPortPixel(w.id, 4, 4), 0xFFFFFFu);
  EXPECT_EQ(GetPortPixel(w.id, 29, 22), 0u);
  EXPECT_EQ(GetPortPixel(w.id, 30, 22), 0xFFFFFFu);
  FreeRelocatableBlock(h);
}

TEST_F(PictureTest, PictureFilesRoundTrip) {
  ShortRect frame = R(10, 20, 60, 120);
  World w(frame);
  SetCurrentDrawingWorld(w.id, 0);
  BlockHandle pic = BeginPictureRecording(&frame);
  ShortRect r = R(15, 25, 40, 80);
  PaintOval(&r);
  EndPictureRecording();
  std::string path = ::testing::TempDir() + "mantlet_roundtrip.pict";
  ASSERT_EQ(WritePictureFile(pic, path.c_str()), kNoErr);
  BlockHandle back = ReadPictureFile(path.c_str());
  ASSERT_NE(back, 0u);
  ASSERT_EQ(GetRelocatableBlockSize(back), GetRelocatableBlockSize(pic));
  EXPECT_EQ(std::memcmp(BlockData(back), BlockData(pic), size_t(GetRelocatableBlockSize(pic))), 0);
  FreePicture(back);
  FreePicture(pic);
  EXPECT_EQ(ReadPictureFile("/nonexistent/x.pict"), 0u);
}

}  // namespace
