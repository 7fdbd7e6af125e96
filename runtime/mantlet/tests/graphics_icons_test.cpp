// Icons and cursors from their resource layouts.
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/graphics_picture.h"
#include "host/mantlet/graphics_png.h"
#include "host/mantlet/resources.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes the edges in the order top, left, bottom, right, so vertical comes first, while px() takes
// the horizontal position first.
ShortRect R(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  return ShortRect{top, left, bottom, right};
}

// Copies the bytes into a new block. The tests free the blocks they plot from, but not those they
// add to a resource file.
BlockHandle blockOf(const std::vector<uint8_t>& bytes) {
  BlockHandle h = AllocRelocatableBlock(int32_t(bytes.size()));
  std::memcpy(BlockData(h), bytes.data(), bytes.size());
  return h;
}

// An 'ICN#': the image is a diagonal band, the mask the left half.
std::vector<uint8_t> icnFamily() {
  // Two one-bit planes of 32 x 32, each 4 bytes a row and 128 bytes long: image in bytes 0 to 127,
  // mask in 128 to 255.
  std::vector<uint8_t> d(256, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The leftmost pixel is the high bit of its byte. Pixel x = 10, y = 9 lies on the band and
      // sets 0x80 >> 2 = 0x20 in byte 9 * 4 + 1 = 37.
      if (std::abs(x - y) < 3) d[size_t(y * 4 + x / 8)] |= uint8_t(0x80 >> (x % 8));
      if (x < 16) d[size_t(128 + y * 4 + x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
  return d;
}

// Appends the low 16 bits, high byte first, as the resource layouts store them: 0x8004 becomes
// 0x80, 0x04.
void put16(std::vector<uint8_t>& v, int x) {
  v.push_back(uint8_t(x >> 8));
  v.push_back(uint8_t(x));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, int(x >> 16));
  put16(v, int(x & 0xFFFF));
}

// Gives each test an 80 x 80 world of 32-bit pixels as the current port, painted red with the fore
// colour back at black. TearDown makes the saved port current again before it frees the world, so
// the current port never refers to a freed one.
struct IconCanvas : ::testing::Test {
  OffscreenWorld world = 0;
  DrawingPort saved = 0;
  GraphicsDevice dev = 0;
  void SetUp() override {
    GetCurrentDrawingWorld(&saved, &dev);
    ShortRect b = R(0, 0, 80, 80);
    // If this fails, the test body does not run, but TearDown still does.
    ASSERT_EQ(NewOffscreenWorld(&world, 32, &b, nullptr, 0, 0), kNoErr);
    SetCurrentDrawingWorld(world, 0);
    // A red background shows what the mask leaves alone.
    RGBColor red{0xFFFF, 0, 0};
    SetForeColorRGB(&red);
    PaintRectWithPen(&b);
    RGBColor black{0, 0, 0};
    SetForeColorRGB(&black);
  }
  void TearDown() override {
    SetCurrentDrawingWorld(saved, dev);
    FreeOffscreenWorld(world);
  }
  uint32_t px(int h, int v) const { return GetPortPixel(world, int16_t(h), int16_t(v)); }
};

TEST_F(IconCanvas, PlainIconsStretchIntoTheRectangle) {
  std::vector<uint8_t> icn = icnFamily();
  // Only the first 128 bytes, the image without the mask, because a plain icon is a single plane.
  BlockHandle icon = blockOf(std::vector<uint8_t>(icn.begin(), icn.begin() + 128));
  ShortRect r = R(0, 0, 64, 64);
  PlotIconInRect(&r, icon);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // With no mask, clear bits must come out white and not leave the red background. Each source
      // pixel becomes a 2 x 2 square, and the loop checks its top left and bottom right corners.
      uint32_t want = std::abs(x - y) < 3 ? 0x000000 : 0xFFFFFF;
      ASSERT_EQ(px(2 * x, 2 * y), want) << x << "," << y;
      ASSERT_EQ(px(2 * x + 1, 2 * y + 1), want) << x << "," << y;
    }
  EXPECT_EQ(px(70, 70), 0xFF0000u);
  FreeRelocatableBlock(icon);
  // Too short to be an icon: nothing drawn.
  BlockHandle tiny = blockOf({1, 2, 3});
  // The whole canvas is made white first, so a single pixel drawn from the 3-byte block would
  // lower the count of 6400.
  ShortRect all = R(0, 0, 80, 80);
  EraseRectArea(&all);
  PlotIconInRect(&r, tiny);
  EXPECT_EQ(CountPortPixels(world, &all, 0xFFFFFF), 80 * 80);
  FreeRelocatableBlock(tiny);
}

TEST_F(IconCanvas, IconsBecomePicturesThroughAScratchPortOffScreen) {
  std::vector<uint8_t> icn = icnFamily();
  BlockHandle icon = blockOf(std::vector<uint8_t>(icn.begin(), icn.begin() + 128));
  // Remembered before the scratch port is opened, so that the world can be made current again
  // before that port is closed.
  DrawingPort before = GetCurrentDrawingPort();
  DrawingPort scratch = OpenColorDrawingPort();
  // The port rectangle is 32 x 32 but far from the recorded frame of 0 to 32. The icon falls
  // outside the port, and only the recording can keep it.
  ShortRect away = R(-20032, -20032, -20000, -20000);
  SetPortRect(scratch, &away);
  ShortRect frame = R(0, 0, 32, 32);
  BlockHandle pic = BeginPictureRecording(&frame);
  MovePenTo(0, 0);
  PlotIconInRect(&frame, icon);
  EndPictureRecording();
  SetCurrentDrawingPort(before);
  CloseColorDrawingPort(scratch);
  // Nothing reached the screen.
  DrawingPort screen = DevicePort(MainGraphicsDevice());
  // All 1024 pixels must be white, so this also relies on the corner having been white before the
  // test.
  ShortRect corner = R(0, 0, 32, 32);
  EXPECT_EQ(CountPortPixels(screen, &corner, 0xFFFFFF), 32 * 32);
  // The picture shows the icon.
  ShortRect at = R(40, 40, 72, 72);
  ASSERT_EQ(DrawPictureInRect(pic, &at), kNoErr);
  // The picture is drawn 40 pixels down and right. Canvas (50,40) is icon pixel (10,0), off the
  // band and so white, and (71,71) is (31,31), on the band.
  EXPECT_EQ(px(40, 40), 0x000000u);
  EXPECT_EQ(px(50, 40), 0xFFFFFFu);
  EXPECT_EQ(px(71, 71), 0x000000u);
  FreePicture(pic);
  FreeRelocatableBlock(icon);
}

TEST_F(IconCanvas, FamiliesDrawThroughTheirMaskInEveryDepth) {
  BlockHandle icn = blockOf(icnFamily());
  std::vector<uint8_t> c8(1024, 35), c4(512, 0x66);  // 8-bit index 35 is red, 4-bit 6 blue
  for (int i = 0; i < 32; ++i) c8[size_t(i * 32 + 1)] = 216;  // a column of index 216
  // One byte a pixel makes 32 * 32 = 1024 bytes, and half a byte makes 512. Neither block carries
  // a colour table, so the results are checked against the standard ones.
  BlockHandle icl8 = blockOf(c8), icl4 = blockOf(c4);
  ShortRect r = R(0, 0, 32, 32);
  ColorTable* t8 = LoadColorTable(8);
  ColorTable* t4 = LoadColorTable(4);
  ASSERT_NE(t8, nullptr);
  ASSERT_NE(t4, nullptr);
  // Keeps the high byte of each 16-bit component, to match the 0xRRGGBB form of px(): 0xFFFF
  // becomes 0xFF.
  auto rgb = [](const RGBColor& c) { return uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8); };
  RGBColor blue{0, 0, 0xFFFF};
  SetForeColorRGB(&blue);
  PaintRectWithPen(&r);  // a blue background this time
  RGBColor black{0, 0, 0};
  SetForeColorRGB(&black);
  // One bit: image black inside the mask, the background outside it.
  ASSERT_EQ(PlotIconFamilyInRect(&r, icn, 0, 0, 0), kNoErr);
  // (2,2) is on the band and inside the mask. (10,2) is inside the mask but off the band, so it is
  // white. (20,20) is on the band but right of the mask, which ends at x = 15.
  EXPECT_EQ(px(2, 2), 0x000000u);
  EXPECT_EQ(px(10, 2), 0xFFFFFFu);
  EXPECT_EQ(px(20, 20), 0x0000FFu) << "outside the mask";
  // Eight bits, through the standard table.
  ASSERT_EQ(PlotIconFamilyInRect(&r, icn, icl8, 8, 0), kNoErr);
  // The first check ties the pixel to the table entry, the second pins the entry itself to red. A
  // wrong table would pass the first alone.
  EXPECT_EQ(px(5, 5), rgb(t8->entries[35].rgb));
  EXPECT_EQ(px(5, 5), 0xFF0000u);
  EXPECT_EQ(px(1, 9), rgb(t8->entries[216].rgb));
  EXPECT_EQ(px(20, 5), 0x0000FFu);
  ASSERT_EQ(PlotIconFamilyInRect(&r, icn, icl4, 4, 0), kNoErr);
  EXPECT_EQ(px(5, 5), rgb(t4->entries[6].rgb));
  // Scaled to 64 x 64.
  ShortRect big = R(0, 0, 64, 64);
  ASSERT_EQ(PlotIconFamilyInRect(&big, icn, 0, 0, 0), kNoErr);
  // At double size (9,9) is source (4,4), (30,9) is (15,4), the last masked column, and (40,9) is
  // (20,4). The last is red because the blue was painted over the top left 32 x 32 only.
  EXPECT_EQ(px(9, 9), 0x000000u);
  EXPECT_EQ(px(30, 9), 0xFFFFFFu);
  EXPECT_EQ(px(40, 9), 0xFF0000u);
  FreeColorTable(t8);
  FreeColorTable(t4);
  FreeRelocatableBlock(icl8);
  FreeRelocatableBlock(icl4);
  FreeRelocatableBlock(icn);
}

TEST_F(IconCanvas, ModesAndTheSelectedLook) {
  BlockHandle icn = blockOf(icnFamily());
  ShortRect r = R(0, 0, 32, 32);
  auto snapshot = [&] {
    std::vector<uint32_t> out(32 * 32);
    ReadPortPixels(world, &r, out.data());
    return out;
  };
  // Every drawing starts from the same white ground, so two snapshots can differ only through the
  // arguments passed to the plot call.
  auto reset = [&] {
    RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
    SetForeColorRGB(&white);
    PaintRectWithPen(&r);
    SetForeColorRGB(&black);
  };
  reset();
  PlotIconFamilyInRect(&r, icn, 0, 0, 0);
  std::vector<uint32_t> plain = snapshot();
  reset();
  PlotIconFamilyInRect(&r, icn, 0, 0, 0x4000);
  std::vector<uint32_t> selected = snapshot();
  int changedInside = 0, changedOutside = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The bool adds 0 or 1 to whichever counter the conditional selects. Columns 0 to 15 are the
      // mask, 16 * 32 = 512 pixels, so the limit of 100 below asks for a clear change without
      // fixing its shade.
      bool differs = plain[size_t(y * 32 + x)] != selected[size_t(y * 32 + x)];
      (x < 16 ? changedInside : changedOutside) += differs;
    }
  EXPECT_GT(changedInside, 100) << "the selected look tints the icon";
  EXPECT_EQ(changedOutside, 0) << "and nothing outside its mask";
  // Each mode only has to look different from the plain drawing; the exact result is not pinned.
  for (int16_t mode : {1, 2, 3}) {
    reset();
    PlotIconFamilyInRect(&r, icn, 0, 0, mode);
    EXPECT_NE(snapshot(), plain) << "mode " << mode;
  }
  // The pen is the caller's again afterwards.
  PenState pen;
  SavePenState(&pen);
  EXPECT_EQ(pen.mode, kModePatCopy);
  // A number that no allocation here returned must give an error code instead of being followed as
  // a block.
  EXPECT_EQ(PlotIconFamilyInRect(&r, 0x00ABCDEF, 0, 0, 0), kErrParam);
  FreeRelocatableBlock(icn);
}

// A 16 x 16 'cicn' of 2-bit pixels: colour 1 green on colour 0 white, mask the top half.
std::vector<uint8_t> colorIcon(bool damaged) {
  // The parts follow one another without offsets: 50 bytes of pixel map, two 14-byte bitmaps and a
  // 4-byte handle, 82 in all. Then come 32 bytes of mask, 32 of one-bit image, 24 of colour table
  // and 64 of pixels, which makes 234.
  std::vector<uint8_t> d;
  put32(d, 0);                // base address
  // The high bit marks a pixel map rather than a plain bitmap. The rest is the row length: 16
  // pixels of 2 bits take 4 bytes.
  put16(d, 0x8000 | 4);       // row bytes
  for (int v : {0, 0, 16, 16}) put16(d, v);
  put16(d, 0); put16(d, 0); put32(d, 0); put32(d, 0x00480000); put32(d, 0x00480000);
  put16(d, 0); put16(d, 2); put16(d, 1); put16(d, 2); put32(d, 0); put32(d, 0); put32(d, 0);
  put32(d, 0); put16(d, 2);   // mask bitmap
  for (int v : {0, 0, 16, 16}) put16(d, v);
  put32(d, 0); put16(d, 2);   // one-bit image
  for (int v : {0, 0, 16, 16}) put16(d, v);
  put32(d, 0);                // data handle
  for (int y = 0; y < 16; ++y) { d.push_back(y < 8 ? 0xFF : 0); d.push_back(y < 8 ? 0xFF : 0); }
  for (int y = 0; y < 16; ++y) { d.push_back(0xAA); d.push_back(0xAA); }
  // The table stores its entry count less one, so 1 means two entries. The damaged form claims 201
  // entries, or 1608 bytes, where only 80 bytes follow.
  put32(d, 0); put16(d, 0); put16(d, damaged ? 200 : 1);  // colour table of 2
  put16(d, 0); put16(d, 0xFFFF); put16(d, 0xFFFF); put16(d, 0xFFFF);
  put16(d, 1); put16(d, 0); put16(d, 0xFFFF); put16(d, 0);
  // 0x55 is 01 01 01 01 in bits, four pixels of colour 1, so the whole image is green and only the
  // mask limits it.
  for (int y = 0; y < 16; ++y) { d.push_back(0x55); d.push_back(0x55); d.push_back(0x55); d.push_back(0x55); }
  return d;
}

TEST_F(IconCanvas, ColorIconsDecodeAndDrawThroughTheirMask) {
  std::vector<uint8_t> data = colorIcon(false);
  ColorIcon* icon = ColorIconFromData(data.data(), int32_t(data.size()));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->bounds.right, 16);
  EXPECT_NE(icon->bitmap.rowBytes, 0);
  ShortRect r = R(10, 10, 26, 26);
  PlotColorIconInRect(&r, icon);
  // The icon is drawn at its own size from (10,10). (25,17) is icon pixel (15,7), the last one in
  // the mask, and (12,20) is in row 10, below it.
  EXPECT_EQ(px(10, 10), 0x00FF00u);
  EXPECT_EQ(px(25, 17), 0x00FF00u);
  EXPECT_EQ(px(12, 20), 0xFF0000u) << "below the mask the background stays";
  FreeColorIcon(icon);
  // Damaged or short data is refused.
  std::vector<uint8_t> bad = colorIcon(true);
  EXPECT_EQ(ColorIconFromData(bad.data(), int32_t(bad.size())), nullptr);
  // The lengths stop before the first byte, inside the pixel map, inside the mask bits, and one
  // byte short of the last pixel.
  for (size_t n : {size_t(0), size_t(40), size_t(90), data.size() - 1})
    EXPECT_EQ(ColorIconFromData(data.data(), int32_t(n)), nullptr) << n;
}

// A 'crsr' of 8-bit pixels: the header, the one-bit cursor, a pixel map, pixels, a table.
std::vector<uint8_t> colorCursor() {
  // Offsets count from the start of the data. The header fills bytes 0 to 95, the pixel map 96 to
  // 145, the pixels 146 to 401 and the colour table 402 to 425. A change to any part's size must
  // be carried into the offsets written here.
  std::vector<uint8_t> d;
  put16(d, 0x8001);
  put32(d, 96);               // pixel map
  put32(d, 96 + 50);          // pixels
  put32(d, 0); put16(d, 0); put32(d, 0);
  for (int i = 0; i < 32; ++i) d.push_back(i < 2 ? 0xFF : 0);
  for (int i = 0; i < 32; ++i) d.push_back(0xFF);
  put16(d, 1); put16(d, 2);   // hot spot
  put32(d, 0); put32(d, 0);
  put32(d, 0); put16(d, 0x8000 | 16);
  for (int v : {0, 0, 16, 16}) put16(d, v);
  put16(d, 0); put16(d, 0); put32(d, 0); put32(d, 0x00480000); put32(d, 0x00480000);
  put16(d, 0); put16(d, 8); put16(d, 1); put16(d, 8); put32(d, 0);
  // This field sits 42 bytes into the pixel map; the test of wrapping offsets overwrites it at
  // that place.
  put32(d, 96 + 50 + 256);    // colour table
  put32(d, 0);
  for (int i = 0; i < 256; ++i) d.push_back(i == 0 ? 7 : 3);
  put32(d, 0); put16(d, 0); put16(d, 1);
  // The entries carry the pixel values 3 and 7 rather than their positions 0 and 1, so a decoder
  // has to look colours up by value.
  put16(d, 3); put16(d, 0x1234); put16(d, 0x5678); put16(d, 0x9ABC);
  put16(d, 7); put16(d, 0xFFFF); put16(d, 0); put16(d, 0);
  return d;
}

TEST(Cursors, FromTheirData) {
  // 32 bytes of image, 32 of mask, then the hot spot as two 16-bit numbers, vertical first.
  std::vector<uint8_t> curs(68, 0);
  curs[0] = 0x80;             // top left pixel black
  curs[32] = 0xC0;            // mask: two pixels
  curs[64] = 0; curs[65] = 3; curs[66] = 0; curs[67] = 5;
  CursorImage c;
  ASSERT_EQ(CursorFromData(curs.data(), 68, false, &c), kNoErr);
  EXPECT_EQ(c.hotSpot.v, 3);
  EXPECT_EQ(c.hotSpot.h, 5);
  // Pixels are 0xAARRGGBB. Image and mask bits both set give opaque black, the mask bit alone
  // opaque white, and no mask bit an alpha of 0.
  EXPECT_EQ(c.pixels[0], 0xFF000000u);
  EXPECT_EQ(c.pixels[1], 0xFFFFFFFFu);
  EXPECT_EQ(c.pixels[2] >> 24, 0u) << "outside the mask it is transparent";
  EXPECT_EQ(CursorFromData(curs.data(), 60, false, &c), kErrParam);
  SetCursorImage(&c);
  CursorImage now;
  GetCurrentCursor(&now);
  EXPECT_EQ(now.hotSpot.h, 5);
  ShowArrowCursor();
  GetCurrentCursor(&now);
  EXPECT_EQ(now.hotSpot.h, 1);
  std::vector<uint8_t> d = colorCursor();
  ASSERT_EQ(CursorFromData(d.data(), int32_t(d.size()), true, &c), kNoErr);
  EXPECT_TRUE(c.color);
  // Pixel 0 holds value 7, which is red. Pixel 1 holds 3, whose components 0x1234, 0x5678 and
  // 0x9ABC keep their high bytes 12, 56 and 9A.
  EXPECT_EQ(c.pixels[0], 0xFFFF0000u);
  EXPECT_EQ(c.pixels[1], 0xFF12569Au);
  EXPECT_EQ(c.hotSpot.h, 2);
  // Cutting 20 bytes leaves only 4 of the 24 in the colour table, while everything before it is
  // whole.
  EXPECT_EQ(CursorFromData(d.data(), int32_t(d.size()) - 20, true, &c), kErrParam);
}

// Offsets near 4 GB must not wrap back inside the resource: each case would read far past it.
TEST(Cursors, OffsetsNearFourGigabytesAreRefused) {
  struct Case {
    const char* what;
    size_t at;        // where the 32-bit offset is stored
    uint32_t value;
  };
  const std::vector<uint8_t> good = colorCursor();
  const size_t tableField = 96 + 42;
  // In 32 bits the first map offset plus its 50 bytes wraps to 34, which looks like a place inside
  // the data. The second does not wrap: a map at 416 simply runs past the end at 426.
  const Case cases[] = {
      {"pixel map", 2, 0xFFFFFFF0u},
      {"pixel map at the last bytes", 2, uint32_t(good.size()) - 10},
      {"pixels", 6, 0xFFFFFF00u},
      {"pixels wrapping with the row sum", 6, 0xFFFFFFFFu - 100},
      {"colour table", tableField, 0xFFFFFFFCu},
      {"colour table wrapping with its entries", tableField, 0xFFFFFFF8u - 64},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> d = good;
    // Overwrites one field in a fresh copy, high byte first as put32 wrote it, so that field alone
    // can cause the refusal.
    d[c.at] = uint8_t(c.value >> 24);
    d[c.at + 1] = uint8_t(c.value >> 16);
    d[c.at + 2] = uint8_t(c.value >> 8);
    d[c.at + 3] = uint8_t(c.value);
    CursorImage img;
    EXPECT_EQ(CursorFromData(d.data(), int32_t(d.size()), true, &img), kErrParam) << c.what;
  }
  CursorImage img;
  EXPECT_EQ(CursorFromData(good.data(), -1, true, &img), kErrParam) << "a negative size";
}

TEST(ColorTables, StandardPalettes) {
  ColorTable* t8 = LoadColorTable(8);
  ASSERT_NE(t8, nullptr);
  EXPECT_EQ(t8->count, 256);
  EXPECT_EQ(t8->entries[0].rgb.red, 0xFFFF);
  EXPECT_EQ(t8->entries[255].rgb.red, 0);
  EXPECT_EQ(t8->entries[255].rgb.blue, 0);
  EXPECT_EQ(t8->entries[215].rgb.red, 0xEEEE);
  EXPECT_EQ(t8->entries[215].rgb.green, 0);
  EXPECT_EQ(t8->entries[254].rgb.green, 0x1111);
  FreeColorTable(t8);
  ColorTable* t4 = LoadColorTable(4);
  EXPECT_EQ(t4->count, 16);
  EXPECT_EQ(t4->entries[15].rgb.red, 0);
  EXPECT_EQ(t4->entries[0].rgb.red, 0xFFFF);
  FreeColorTable(t4);
  ColorTable* g = LoadColorTable(34);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->count, 4);
  // Four even steps from white to black put entry 1 at two thirds of 0xFFFF, which is 0xAAAA.
  EXPECT_EQ(g->entries[1].rgb.red, 0xAAAA);
  FreeColorTable(g);
  EXPECT_EQ(LoadColorTable(3), nullptr);
}

TEST_F(IconCanvas, IconsAndCursorsLoadByResourceNumber) {
  // The process number keeps test runs at the same time from sharing a file; the remove below
  // clears one left by an earlier run.
  std::string path = ::testing::TempDir() + "mantlet_icons_" + std::to_string(::getpid()) + ".rsrc";
  std::remove(path.c_str());
  ASSERT_EQ(CreateResourceFileAtPath(path.c_str()), kNoErr);
  ResourceFileRef file = OpenResourceFileAtPath(path.c_str(), kResPermReadWrite);
  ASSERT_GT(file, 0);
  std::vector<uint8_t> icn = icnFamily();
  AddResourceToCurrentFile(blockOf(std::vector<uint8_t>(icn.begin(), icn.begin() + 128)), FourCC("ICON"), 128, nullptr);
  AddResourceToCurrentFile(blockOf(colorIcon(false)), FourCC("cicn"), 129, nullptr);
  AddResourceToCurrentFile(blockOf(colorIcon(true)), FourCC("cicn"), 130, nullptr);
  std::vector<uint8_t> curs(68, 0);
  // The low bytes of the two hot spot numbers, giving v = 4 and h = 6.
  curs[65] = 4;
  curs[67] = 6;
  AddResourceToCurrentFile(blockOf(curs), FourCC("CURS"), 131, nullptr);
  AddResourceToCurrentFile(blockOf(colorCursor()), FourCC("crsr"), 132, nullptr);
  ASSERT_EQ(LastResourceError(), kNoErr);

  BlockHandle icon = LoadMonochromeIcon(128);
  ASSERT_NE(icon, 0u);
  ShortRect r = R(0, 0, 32, 32);
  PlotIconInRect(&r, icon);
  EXPECT_EQ(px(0, 0), 0x000000u);
  EXPECT_EQ(px(10, 0), 0xFFFFFFu);
  EXPECT_EQ(LoadMonochromeIcon(999), 0u);
  EXPECT_EQ(LastResourceError(), kErrNoResource);

  ColorIcon* ci = LoadColorIcon(129);
  ASSERT_NE(ci, nullptr);
  EXPECT_EQ(ci->bounds.bottom, 16);
  FreeColorIcon(ci);
  EXPECT_EQ(LoadColorIcon(130), nullptr) << "damaged";
  EXPECT_EQ(LoadColorIcon(999), nullptr);

  SetCursorShape(LoadCursorResource(131));
  CursorImage now;
  GetCurrentCursor(&now);
  EXPECT_EQ(now.hotSpot.v, 4);
  EXPECT_EQ(now.hotSpot.h, 6);
  CursorImage* cc = LoadColorCursor(132);
  ASSERT_NE(cc, nullptr);
  SetColorCursor(cc);
  // Freed straight after being set, so the read below shows that the current cursor does not
  // depend on the caller's copy.
  FreeColorCursor(cc);
  GetCurrentCursor(&now);
  EXPECT_TRUE(now.color);
  EXPECT_EQ(LoadColorCursor(131), nullptr) << "a 'CURS' number is not a 'crsr'";
  CloseResourceFile(file);
  std::remove(path.c_str());
}

}  // namespace
