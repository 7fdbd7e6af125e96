// Picture files against other programs: netpbm's ppmtopict writes pictures we play back, and
// ImageMagick reads the picture files we write.
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_picture.h"
#include "host/mantlet/graphics_png.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

ShortRect R(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  return ShortRect{top, left, bottom, right};
}

// Returns the first candidate that exists and may be executed, so the order of the list is the
// order of preference. An empty string means none was found, and the tests then skip themselves.
std::string findTool(std::initializer_list<const char*> candidates) {
  for (const char* c : candidates)
    if (access(c, X_OK) == 0) return c;
  return "";
}

struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0xRRGGBB
};

// Writes a binary PPM: a text header, then three bytes a pixel in red, green, blue order, rows
// from the top. Binary mode keeps pixel bytes that equal a line end from being translated.
void writePpm(const std::string& path, const Image& img) {
  std::ofstream f(path, std::ios::binary);
  f << "P6\n" << img.w << " " << img.h << "\n255\n";
  for (uint32_t p : img.px) {
    char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
    f.write(rgb, 3);
  }
}

// Returns false for any other format or depth and for pixel data that ends early; the image may
// then be partly filled. Header comments are not handled, so a file with one fails.
bool readPpm(const std::string& path, Image* img) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval;
  if (!(f >> magic >> img->w >> img->h >> maxval) || magic != "P6" || maxval != 255) return false;
  // Formatted reading stops just before the single white space that ends the header. Without this
  // step it would be taken as the first red byte and shift every pixel.
  f.get();
  img->px.resize(size_t(img->w * img->h));
  for (uint32_t& p : img->px) {
    unsigned char rgb[3];
    if (!f.read(reinterpret_cast<char*>(rgb), 3)) return false;
    p = (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
  }
  return true;
}

// A test image of a few colours, so ppmtopict can make a table of it.
Image testImage(int w, int h) {
  Image img;
  img.w = w;
  img.h = h;
  const uint32_t colours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x336699};
  // Blocks 7 wide and 5 high cycle through the colours along both axes. At x = 10, y = 12 the
  // index is 1 + 2 = 3, white. Neighbouring blocks differ, so a shifted row or column shows up in
  // the comparison.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.px.push_back(colours[(x / 7 + y / 5) % 6]);
  return img;
}

// Keeps the drawing state each test must come back to, and gives it a scratch directory of its own
// that is removed with everything in it.
struct Interop : ::testing::Test {
  DrawingPort saved = 0;
  GraphicsDevice dev = 0;
  std::string dir;
  void SetUp() override {
    GetCurrentDrawingWorld(&saved, &dev);
    // Ends in a slash because the tests append bare file names to it.
    dir = ::testing::TempDir() + "mantlet_pict_" + std::to_string(getpid()) + "/";
    std::system(("mkdir -p " + dir).c_str());
  }
  void TearDown() override {
    SetCurrentDrawingWorld(saved, dev);
    std::system(("rm -rf " + dir).c_str());
  }
};

TEST_F(Interop, PicturesFromPpmtopictPlayBack) {
  std::string tool = findTool({"/usr/bin/ppmtopict", "/usr/local/bin/ppmtopict"});
  if (tool.empty()) GTEST_SKIP() << "ppmtopict (netpbm) is not installed";
  // PICT gives the length of a packed row in one byte up to 250 row bytes and in two above that.
  // At a byte a pixel, the 300-wide image needs the long form and the others the short one. The
  // width of 9 is odd, so row padding matters too.
  for (auto [w, h] : {std::pair{40, 20}, std::pair{300, 7}, std::pair{9, 33}}) {
    Image img = testImage(w, h);
    writePpm(dir + "in.ppm", img);
    ASSERT_EQ(std::system((tool + " " + dir + "in.ppm > " + dir + "out.pict 2>/dev/null").c_str()), 0);
    BlockHandle pic = ReadPictureFile((dir + "out.pict").c_str());
    ASSERT_NE(pic, 0u);
    ShortRect frame;
    ASSERT_EQ(GetPictureFrame(pic, &frame), kNoErr);
    // Only the differences are compared, as the frame need not start at zero.
    EXPECT_EQ(frame.right - frame.left, w);
    EXPECT_EQ(frame.bottom - frame.top, h);
    OffscreenWorld world;
    // The world takes the picture's own frame as its bounds, and the picture is played into that
    // same frame, so nothing is scaled and pixels can be compared exactly.
    ASSERT_EQ(NewOffscreenWorld(&world, 32, &frame, nullptr, 0, 0), kNoErr);
    SetCurrentDrawingWorld(world, 0);
    ASSERT_EQ(DrawPictureInRect(pic, &frame), kNoErr);
    std::vector<uint32_t> got(size_t(w * h));
    ReadPortPixels(world, &frame, got.data());
    EXPECT_EQ(got, img.px) << w << " x " << h;
    // The world must stop being current before it is freed, and the next round makes a new one.
    SetCurrentDrawingWorld(saved, dev);
    FreeOffscreenWorld(world);
    FreePicture(pic);
  }
}

TEST_F(Interop, OurPictureFilesOpenInImageMagick) {
  // The names that carry the version come before the plain one, so they win where several are
  // installed.
  std::string tool = findTool({"/usr/bin/convert-im6.q16", "/usr/bin/convert-im6", "/usr/bin/convert"});
  if (tool.empty()) GTEST_SKIP() << "ImageMagick is not installed";
  // A picture of copied pixels (as a window's frozen content is) with shapes over them.
  ShortRect frame = R(0, 0, 30, 50);
  Image img = testImage(50, 30);
  OffscreenWorld src, rec;
  ASSERT_EQ(NewOffscreenWorld(&src, 32, &frame, nullptr, 0, 0), kNoErr);
  ASSERT_EQ(NewOffscreenWorld(&rec, 32, &frame, nullptr, 0, 0), kNoErr);
  PixelMap map{};
  // The map points straight at the image's pixels, so the image has to stay alive and unresized
  // until the copy is done. A row is 50 pixels of 4 bytes, 200 in all.
  map.baseAddress = img.px.data();
  map.rowBytes = 50 * 4;
  map.bounds = frame;
  map.pixelSize = 32;
  // Made current before recording begins, because the drawing calls that follow act on the current
  // port.
  SetCurrentDrawingWorld(rec, 0);
  BlockHandle pic = BeginPictureRecording(&frame);
  CopyBitsWithMode(&map, GetPortPixelMap(rec), &frame, &frame, kModeSrcCopy, 0);
  ShortRect box = R(5, 5, 12, 20);
  FrameRectangle(&box);
  EndPictureRecording();
  ASSERT_EQ(WritePictureFile(pic, (dir + "ours.pict").c_str()), kNoErr);
  ASSERT_EQ(std::system((tool + " pict:" + dir + "ours.pict ppm:" + dir + "back.ppm 2>/dev/null").c_str()), 0);
  Image back;
  ASSERT_TRUE(readPpm(dir + "back.ppm", &back));
  EXPECT_EQ(back.w, 50);
  EXPECT_EQ(back.h, 30);
  // The reader shows the pixels; the vector frame it may leave out, so compare outside it.
  int differ = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 50; ++x) {
      // The far edges of a rectangle are exclusive, so a one-pixel outline of the box from (5,5)
      // to (20,12) covers columns 5 and 19 and rows 5 and 11.
      bool onFrame = (y >= 5 && y < 12 && x >= 5 && x < 20) && (y == 5 || y == 11 || x == 5 || x == 19);
      if (!onFrame && back.px[size_t(y * 50 + x)] != img.px[size_t(y * 50 + x)]) ++differ;
    }
  EXPECT_EQ(differ, 0);
  // A picture of shapes only opens too, with the frame's size. (Text stays out: this reader
  // gives the text opcodes no length and cannot step over them.)
  BlockHandle shapes = BeginPictureRecording(&frame);
  ShortRect o = R(2, 2, 28, 48);
  PaintOval(&o);
  SetPenSize(2, 2);
  FrameRoundedRectangle(&o, 10, 10);
  MovePenTo(0, 0);
  DrawLineTo(49, 29);
  PaintArc(&o, 10, 100);
  EndPictureRecording();
  ASSERT_EQ(WritePictureFile(shapes, (dir + "shapes.pict").c_str()), kNoErr);
  // Success here means that the reader got through every shape opcode; only the size is checked
  // afterwards, not what was drawn.
  EXPECT_EQ(std::system((tool + " pict:" + dir + "shapes.pict ppm:" + dir + "shapes.ppm 2>/dev/null").c_str()), 0);
  Image s;
  ASSERT_TRUE(readPpm(dir + "shapes.ppm", &s));
  EXPECT_EQ(s.w, 50);
  EXPECT_EQ(s.h, 30);
  SetCurrentDrawingWorld(saved, dev);
  FreePicture(pic);
  FreePicture(shapes);
  FreeOffscreenWorld(src);
  FreeOffscreenWorld(rec);
}

TEST_F(Interop, SavedPngsReadInNetpbm) {
  std::string tool = findTool({"/usr/bin/pngtopnm", "/usr/local/bin/pngtopnm"});
  if (tool.empty()) GTEST_SKIP() << "pngtopnm (netpbm) is not installed";
  // 21 rows of 37 pixels. Both sizes are odd and they differ, so swapped axes or wrong row padding
  // would not go unnoticed.
  ShortRect b = R(0, 0, 21, 37);
  Image img = testImage(37, 21);
  OffscreenWorld w;
  ASSERT_EQ(NewOffscreenWorld(&w, 32, &b, nullptr, 0, 0), kNoErr);
  PixelMap map{};
  map.baseAddress = img.px.data();
  map.rowBytes = 37 * 4;
  map.bounds = b;
  map.pixelSize = 32;
  SetCurrentDrawingWorld(w, 0);
  CopyBitsWithMode(&map, GetPortPixelMap(w), &b, &b, kModeSrcCopy, 0);
  ASSERT_EQ(SavePortAsPng(w, (dir + "port.png").c_str()), kNoErr);
  ASSERT_EQ(std::system((tool + " " + dir + "port.png > " + dir + "port.ppm 2>/dev/null").c_str()), 0);
  Image back;
  ASSERT_TRUE(readPpm(dir + "port.ppm", &back));
  EXPECT_EQ(back.w, 37);
  EXPECT_EQ(back.h, 21);
  // Every pixel must match, since PNG loses nothing.
  EXPECT_EQ(back.px, img.px);
  // A part of the port as a small reference image, and the comparison against it.
  ShortRect part = R(3, 4, 10, 20);
  ASSERT_EQ(SavePortRectAsPng(w, &part, (dir + "part.png").c_str()), kNoErr);
  EXPECT_EQ(ComparePortRectWithPng(w, &part, (dir + "part.png").c_str()), 0);
  // A single pixel inside the part, so exactly one difference is expected once it is inverted.
  ShortRect dot = R(5, 5, 6, 6);
  InvertRectArea(&dot);
  EXPECT_EQ(ComparePortRectWithPng(w, &part, (dir + "part.png").c_str()), 1);
  // 5 x 5 against the saved 16 x 7. The -1 keeps a size mismatch apart from 0, which means equal,
  // and from a count of differing pixels.
  ShortRect other = R(0, 0, 5, 5);
  EXPECT_EQ(ComparePortRectWithPng(w, &other, (dir + "part.png").c_str()), -1) << "sizes differ";
  SetCurrentDrawingWorld(saved, dev);
  FreeOffscreenWorld(w);
}

}  // namespace
