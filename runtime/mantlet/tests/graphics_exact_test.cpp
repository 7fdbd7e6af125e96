// Scrolling and text drawing leave exactly the pixels they always did: scrolls against a model
// of the move made from a copy of the pixels before it, text against fingerprints of scenes
// drawn pixel by pixel (clipped, overlapping, partly outside the world, every style and mode).
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_png.h"
#include "host/mantlet/graphics_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

ShortRect R(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  return ShortRect{top, left, bottom, right};
}

// A world as the current port, its buffer reached directly.
struct World {
  OffscreenWorld world = 0;
  DrawingPort saved = 0;
  GraphicsDevice dev = 0;
  int16_t width, height;
  World(int16_t w, int16_t h) : width(w), height(h) {
    GetCurrentDrawingWorld(&saved, &dev);
    ShortRect b = R(0, 0, h, w);
    NewOffscreenWorld(&world, 32, &b, nullptr, 0, 0);
    SetCurrentDrawingWorld(world, 0);
  }
  ~World() {
    SetCurrentDrawingWorld(saved, dev);
    FreeOffscreenWorld(world);
  }
  uint32_t* row(int v) const {
    const PixelMap* m = GetPortPixelMap(world);
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(m->baseAddress) + size_t(v) * size_t(m->rowBytes));
  }
  // Every pixel different from its neighbours, with colour in every channel.
  void fillNoise(uint32_t seed) {
    for (int v = 0; v < height; ++v)
      for (int h = 0; h < width; ++h) {
        seed = seed * 1664525u + 1013904223u;
        row(v)[h] = 0xFF000000u | (seed >> 8);
      }
  }
  // Stripes of colours, black and white: what text is drawn over.
  void fillStripes() {
    const uint32_t colours[] = {0xFFFFFFFFu, 0xFF000000u, 0xFF3366CCu, 0xFFFFFFFFu, 0xFFE0A010u, 0xFF808080u};
    for (int v = 0; v < height; ++v)
      for (int h = 0; h < width; ++h) row(v)[h] = colours[((h / 7) + (v / 5)) % 6];
  }
  std::vector<uint32_t> pixels() const {
    std::vector<uint32_t> out;
    for (int v = 0; v < height; ++v) out.insert(out.end(), row(v), row(v) + width);
    return out;
  }
  uint64_t fingerprint() const {
    uint64_t hash = 1469598103934665603ull;
    for (int v = 0; v < height; ++v)
      for (int h = 0; h < width; ++h) {
        uint32_t px = row(v)[h];
        for (int i = 0; i < 4; ++i) {
          hash ^= (px >> (8 * i)) & 0xFF;
          hash *= 1099511628211ull;
        }
      }
    return hash;
  }
};

// ---- scrolling -------------------------------------------------------------------------------

enum class ClipKind { None, Rect, TwoColumns, Ring };

void setClip(ClipKind k) {
  RegionHandle c = NewRegion();
  switch (k) {
    case ClipKind::None: {
      ShortRect all = R(-32767, -32767, 32767, 32767);
      SetRegionToRect(c, &all);
      break;
    }
    case ClipKind::Rect: {
      ShortRect r = R(6, 9, 41, 57);
      SetRegionToRect(c, &r);
      break;
    }
    case ClipKind::TwoColumns: {
      // Each row of the clip has two spans with a gap between them.
      RegionHandle b = NewRegion();
      ShortRect left = R(2, 3, 44, 25), right = R(8, 31, 46, 60);
      SetRegionToRect(c, &left);
      SetRegionToRect(b, &right);
      UnionRegions(c, b, c);
      FreeRegion(b);
      break;
    }
    case ClipKind::Ring: {
      RegionHandle b = NewRegion();
      ShortRect outer = R(3, 4, 45, 60), inner = R(15, 20, 30, 40);
      SetRegionToRect(c, &outer);
      SetRegionToRect(b, &inner);
      SubtractRegions(c, b, c);
      FreeRegion(b);
      break;
    }
  }
  SetClipRegion(c);
  FreeRegion(c);
}

TEST(ExactScroll, MovesWhatTheModelMoves) {
  struct Case {
    ClipKind clip;
    ShortRect rect;
    int16_t dh, dv;
    int16_t originH, originV;
  } cases[] = {
      {ClipKind::None, R(0, 0, 48, 64), 0, -1, 0, 0},
      {ClipKind::None, R(0, 0, 48, 64), 0, 7, 0, 0},
      {ClipKind::None, R(5, 3, 40, 50), 4, 0, 0, 0},
      {ClipKind::None, R(5, 3, 40, 50), -4, 0, 0, 0},
      {ClipKind::None, R(5, 3, 40, 50), -3, 2, 0, 0},
      {ClipKind::None, R(5, 3, 40, 50), 60, 0, 0, 0},     // moved wholly out: all erased
      {ClipKind::None, R(-10, -10, 30, 90), 2, 3, 0, 0},  // partly outside the world
      {ClipKind::Rect, R(0, 0, 48, 64), 3, -2, 0, 0},
      {ClipKind::TwoColumns, R(0, 0, 48, 64), 6, 0, 0, 0},
      {ClipKind::TwoColumns, R(0, 0, 48, 64), -6, 0, 0, 0},
      {ClipKind::TwoColumns, R(0, 0, 48, 64), 9, 0, 0, 0},
      {ClipKind::TwoColumns, R(0, 0, 48, 64), 5, 4, 0, 0},
      {ClipKind::TwoColumns, R(0, 0, 48, 64), -5, -4, 0, 0},
      {ClipKind::Ring, R(0, 0, 48, 64), 2, 5, 0, 0},
      {ClipKind::Ring, R(0, 0, 48, 64), -7, 0, 0, 0},
      {ClipKind::Ring, R(0, 0, 48, 64), 0, -3, 0, 0},
      {ClipKind::None, R(-20, -20, 20, 20), 3, 3, -10, -10},  // a moved origin
      {ClipKind::TwoColumns, R(-5, 0, 40, 70), 4, -1, 10, 5},
  };
  for (const Case& c : cases) {
    World w(64, 48);
    w.fillNoise(uint32_t(c.dh * 131 + c.dv * 17 + int(c.clip)));
    SetPortOrigin(c.originH, c.originV);
    setClip(c.clip);
    RegionHandle clip = NewRegion();
    GetClipRegion(clip);
    std::vector<uint32_t> before = w.pixels();
    // In the model, a local point is in the area when it is in the rectangle, the clip and the
    // world's pixels.
    auto inArea = [&](int h, int v) {
      return h >= c.rect.left && h < c.rect.right && v >= c.rect.top && v < c.rect.bottom &&
             h >= c.originH && h < c.originH + 64 && v >= c.originV && v < c.originV + 48 &&
             PointInRegion(ShortPoint{int16_t(v), int16_t(h)}, clip);
    };
    RegionHandle update = NewRegion();
    ScrollRect(&c.rect, c.dh, c.dv, update);
    std::vector<uint32_t> after = w.pixels();
    int wrong = 0;
    std::string first;
    for (int y = 0; y < 48 && wrong < 100; ++y)
      for (int x = 0; x < 64; ++x) {
        int h = x + c.originH, v = y + c.originV;
        uint32_t want = before[size_t(y * 64 + x)];
        if (inArea(h, v)) {
          if (inArea(h - c.dh, v - c.dv)) want = before[size_t((y - c.dv) * 64 + x - c.dh)];
          else want = 0xFFFFFFFFu;  // uncovered: erased to the white background
        }
        if (after[size_t(y * 64 + x)] != want) {
          if (!wrong++) {
            char buf[80];
            std::snprintf(buf, sizeof buf, "first at (%d, %d): %08X, not %08X", h, v,
                          after[size_t(y * 64 + x)], want);
            first = buf;
          }
        }
      }
    EXPECT_EQ(wrong, 0) << "clip " << int(c.clip) << " by (" << c.dh << ", " << c.dv << ") " << first;
    FreeRegion(update);
    FreeRegion(clip);
  }
}

// ---- text ------------------------------------------------------------------------------------

const char* const kLine = "Wavy fjord AVAT 0123 %&@ lj";

// One scene: text in every mode over stripes, rows in two fonts, two draws of each row
// overlapping by a few pixels, rows cut by the top, bottom, left and right of the world.
uint64_t textScene(int16_t style, ClipKind clip, int16_t originH) {
  World w(200, 190);
  w.fillStripes();
  SetPortOrigin(originH, 0);
  setClip(ClipKind::None);
  if (clip == ClipKind::Rect) {
    ShortRect r = R(12, int16_t(originH + 30), 170, int16_t(originH + 150));
    SetClipRect(&r);
  } else if (clip != ClipKind::None) {
    // The scroll clips, scaled up to this world.
    RegionHandle c = NewRegion(), b = NewRegion();
    ShortRect a = R(4, int16_t(originH + 10), 180, int16_t(originH + 90));
    ShortRect d = clip == ClipKind::TwoColumns ? R(20, int16_t(originH + 100), 186, int16_t(originH + 190))
                                               : R(50, int16_t(originH + 40), 120, int16_t(originH + 140));
    SetRegionToRect(c, &a);
    SetRegionToRect(b, &d);
    if (clip == ClipKind::TwoColumns) UnionRegions(c, b, c);
    else {
      ShortRect outer = R(4, int16_t(originH + 10), 180, int16_t(originH + 190));
      SetRegionToRect(c, &outer);
      SubtractRegions(c, b, c);
    }
    SetClipRegion(c);
    FreeRegion(c);
    FreeRegion(b);
  }
  const int16_t modes[] = {kModeSrcOr,   kModeSrcXor, kModeSrcBic,   kModeSrcCopy,
                           kModeNotSrcCopy, kModeNotSrcOr, kModeBlend, kModeAddMax,
                           kModeTransparent, kModePatOr};
  const int16_t fonts[] = {3, 20, 4};
  std::string text = std::string(1, char(std::strlen(kLine))) + kLine;
  RGBColor fore{0x1111, 0x8888, 0x2222}, back{0xEEEE, 0xDDDD, 0x3333};
  int i = 0;
  for (int16_t mode : modes) {
    SetTextMode(mode);
    SetTextStyle(style);
    SetTextFont(fonts[i % 3]);
    SetTextSize(int16_t(9 + (i % 4) * 3));
    if (i % 2) {
      SetForeColorRGB(&fore);
      SetBackColorRGB(&back);
    } else {
      SetForeColorNumber(kBasicBlack);
      SetBackColorNumber(kBasicWhite);
    }
    // Rows from above the top edge (cut) to below the bottom edge (cut).
    int16_t v = int16_t(4 + i * 19);
    int16_t h = int16_t(originH + (i % 3 == 0 ? -9 : i % 3 == 1 ? 5 : 120));
    for (int16_t shift : {0, 3}) {
      MovePenTo(int16_t(h + shift), int16_t(v + shift / 2));
      DrawPascalString(reinterpret_cast<const uint8_t*>(text.data()));
    }
    ++i;
  }
  SetForeColorNumber(kBasicBlack);
  SetBackColorNumber(kBasicWhite);
  SetTextMode(kModeSrcOr);
  SetTextStyle(0);
  return w.fingerprint();
}

TEST(ExactText, ScenesKeepTheirPixels) {
  struct Case {
    int16_t style;
    ClipKind clip;
    uint64_t fingerprint;
  } cases[] = {
    {0, ClipKind::None, 0x76D568D0856720BEull},
    {0, ClipKind::Rect, 0x8659D7E30A538677ull},
    {0, ClipKind::TwoColumns, 0x0475F6EEC9E8C92Full},
    {0, ClipKind::Ring, 0x05855E56348A182Dull},
    {1, ClipKind::None, 0xFA80D9357738262Cull},
    {1, ClipKind::Rect, 0x71835381EECBB166ull},
    {1, ClipKind::TwoColumns, 0x12BDD6B5C500A0D2ull},
    {1, ClipKind::Ring, 0xC5B872998A085E20ull},
    {2, ClipKind::None, 0xB42E17A001CD3FCFull},
    {2, ClipKind::Rect, 0xC674275EC95704FFull},
    {2, ClipKind::TwoColumns, 0x0B858653F759DEAAull},
    {2, ClipKind::Ring, 0x4EC4433C21C58169ull},
    {4, ClipKind::None, 0x174E33882D759A70ull},
    {4, ClipKind::Rect, 0xEA9949A790E7E44Eull},
    {4, ClipKind::TwoColumns, 0x05DBCD53B498AE8Eull},
    {4, ClipKind::Ring, 0x801FA9EDC4F31BEDull},
    {8, ClipKind::None, 0xE4E15EDF40278833ull},
    {8, ClipKind::Rect, 0x21B3481601B2BB88ull},
    {8, ClipKind::TwoColumns, 0xA765E22D58A7B1EAull},
    {8, ClipKind::Ring, 0x62C6474B7D24D9B3ull},
    {16, ClipKind::None, 0x7347A932E7A35F8Eull},
    {16, ClipKind::Rect, 0x507F5B6F8CCFFFC5ull},
    {16, ClipKind::TwoColumns, 0x970C597DC04E4D65ull},
    {16, ClipKind::Ring, 0xA73973E2CD1E7AB8ull},
    {32, ClipKind::None, 0x6A003B5EFBA2FAA5ull},
    {32, ClipKind::Rect, 0xDE1697F2C1B99A9Aull},
    {32, ClipKind::TwoColumns, 0x4C982B9185054FAFull},
    {32, ClipKind::Ring, 0xB3D8F5D47391B348ull},
    {64, ClipKind::None, 0xCAD097061389E9E2ull},
    {64, ClipKind::Rect, 0x89BE77EDF9C97050ull},
    {64, ClipKind::TwoColumns, 0x331015BA300F536Bull},
    {64, ClipKind::Ring, 0x837361B3E5815D0Aull},
    {7, ClipKind::None, 0x166EEC85791270D0ull},
    {7, ClipKind::Rect, 0xDB1F82EF1C048A60ull},
    {7, ClipKind::TwoColumns, 0x7471BEB67687EFD9ull},
    {7, ClipKind::Ring, 0xAD2F3BE1C9C2DD8Dull},
    {28, ClipKind::None, 0x99D850A6259AB391ull},
    {28, ClipKind::Rect, 0x56FFE554E327A549ull},
    {28, ClipKind::TwoColumns, 0x44F8FFA9375C42E7ull},
    {28, ClipKind::Ring, 0xF9F67BBA1947EDABull},
    {34, ClipKind::None, 0x069AD14F3685EE90ull},
    {34, ClipKind::Rect, 0xD407EC24D1959568ull},
    {34, ClipKind::TwoColumns, 0x5506E1B1C83AADB6ull},
    {34, ClipKind::Ring, 0xE6A3E8974B889C40ull},
    {81, ClipKind::None, 0x696F427DF10430F9ull},
    {81, ClipKind::Rect, 0xB44CA6100BE3A64Full},
    {81, ClipKind::TwoColumns, 0x55A6172C0E50EBEFull},
    {81, ClipKind::Ring, 0xD8D8EE1FFF0E916Full},
  };
  for (const Case& c : cases)
    EXPECT_EQ(textScene(c.style, c.clip, 0), c.fingerprint) << "style " << c.style << " clip " << int(c.clip);
}

// A moved origin moves the text, the clip and the pen together: the same pixels.
TEST(ExactText, MovedOriginDrawsTheSamePixels) {
  for (int16_t style : {int16_t(0), int16_t(kStyleItalic | kStyleUnderline), int16_t(kStyleOutline)})
    for (ClipKind k : {ClipKind::None, ClipKind::Rect, ClipKind::Ring})
      for (int16_t origin : {int16_t(-37), int16_t(250)})
        EXPECT_EQ(textScene(style, k, origin), textScene(style, k, 0))
            << "style " << style << " clip " << int(k) << " origin " << origin;
}

// Prints the table above from the drawing as it stands (run by hand with the variable set).
TEST(ExactText, PrintTable) {
  if (!std::getenv("MANTLET_PRINT_TEXT_SCENES")) GTEST_SKIP();
  const int16_t styles[] = {0,
                            kStyleBold,
                            kStyleItalic,
                            kStyleUnderline,
                            kStyleOutline,
                            kStyleShadow,
                            kStyleCondense,
                            kStyleExtend,
                            kStyleBold | kStyleItalic | kStyleUnderline,
                            kStyleOutline | kStyleShadow | kStyleUnderline,
                            kStyleItalic | kStyleCondense,
                            kStyleBold | kStyleExtend | kStyleShadow};
  for (int16_t s : styles)
    for (ClipKind k : {ClipKind::None, ClipKind::Rect, ClipKind::TwoColumns, ClipKind::Ring})
      std::printf("      {%d, ClipKind::%s, 0x%016llXull},\n", s,
                  k == ClipKind::None ? "None" : k == ClipKind::Rect ? "Rect" : k == ClipKind::TwoColumns ? "TwoColumns" : "Ring",
                  static_cast<unsigned long long>(textScene(s, k, 0)));
}

}  // namespace

// ---- patterns --------------------------------------------------------------------------------

// A pattern painted in narrow strips leaves the pixels one wide rectangle leaves, in every mode.
TEST(ExactPattern, NarrowStripsMatchOneRectangle) {
  const Pattern patterns[] = {{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
                              {{0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}},
                              {{0xF0, 0x0F, 0xC3, 0x3C, 0x81, 0x7E, 0x00, 0xFF}}};
  RGBColor fore{0x1111, 0x8888, 0x2222}, back{0xEEEE, 0xDDDD, 0x3333};
  for (int16_t mode = kModePatCopy; mode <= kModeNotPatBic; ++mode)
    for (const Pattern& pat : patterns)
      for (bool coloured : {false, true}) {
        auto paint = [&](bool strips) {
          World w(64, 24);
          w.fillStripes();
          if (coloured) {
            SetForeColorRGB(&fore);
            SetBackColorRGB(&back);
          }
          SetPenPattern(&pat);
          SetPenMode(mode);
          if (strips) {
            // Strips 1 to 7 pixels wide, one after the other, from an odd column.
            int16_t h = 3, width = 1;
            while (h < 61) {
              ShortRect r = R(2, h, 22, int16_t(std::min(61, h + width)));
              PaintRectWithPen(&r);
              h = int16_t(h + width);
              width = int16_t(width % 7 + 1);
            }
          } else {
            ShortRect r = R(2, 3, 22, 61);
            PaintRectWithPen(&r);
          }
          SetForeColorNumber(kBasicBlack);
          SetBackColorNumber(kBasicWhite);
          return w.pixels();
        };
        EXPECT_EQ(paint(true), paint(false)) << "mode " << mode << " pattern " << int(pat.bits[0])
                                             << (coloured ? " coloured" : "");
      }
}

// ---- copies ----------------------------------------------------------------------------------

// An unscaled copy of 32-bit pixels leaves what the same copy through an all-black mask leaves
// (the masked copy goes pixel by pixel): clipped, partly outside the source and the world, and
// onto itself.
TEST(ExactCopy, UnscaledCopyMatchesTheMaskedCopy) {
  // Source pixels in the caller's memory, their bounds away from (0, 0), alpha bytes not set.
  std::vector<uint32_t> source(40 * 30);
  uint32_t seed = 7;
  for (uint32_t& v : source) v = (seed = seed * 1664525u + 1013904223u);
  PixelMap src{};
  src.baseAddress = source.data();
  src.rowBytes = 40 * 4;
  src.bounds = R(5, 7, 35, 47);
  src.pixelSize = 32;
  std::vector<uint8_t> ones(64 * 64, 0xFF);
  PixelMap mask{};
  mask.baseAddress = ones.data();
  mask.rowBytes = 64;
  mask.bounds = R(0, 0, 64, 512);
  mask.pixelSize = 1;
  struct Case {
    bool self;
    ShortRect from, to;
    ClipKind clip;
  } cases[] = {
      {false, R(5, 7, 35, 47), R(0, 0, 30, 40), ClipKind::None},
      {false, R(5, 7, 35, 47), R(10, 30, 40, 70), ClipKind::None},   // off the right edge
      {false, R(0, 0, 30, 40), R(-3, -6, 27, 34), ClipKind::None},   // off the source's top left
      {false, R(20, 30, 60, 90), R(20, 20, 60, 80), ClipKind::Rect}, // off its bottom right
      {false, R(5, 7, 35, 47), R(4, 4, 34, 44), ClipKind::TwoColumns},
      {false, R(5, 7, 35, 47), R(9, 12, 39, 52), ClipKind::Ring},
      {true, R(0, 0, 40, 50), R(3, 2, 43, 52), ClipKind::None},      // onto itself, overlapping
      {true, R(4, 6, 44, 60), R(0, 0, 40, 54), ClipKind::TwoColumns},
  };
  for (const Case& c : cases) {
    auto copy = [&](bool masked) {
      World w(64, 48);
      w.fillNoise(11);
      setClip(c.clip);
      const PixelMap* me = GetPortPixelMap(w.world);
      const PixelMap* from = c.self ? me : &src;
      if (masked) {
        // A mask as large as the copy, so nothing is cut by it.
        ShortRect m = R(0, 0, int16_t(c.from.bottom - c.from.top), int16_t(c.from.right - c.from.left));
        CopyBitsThroughMask(from, &mask, me, &c.from, &m, &c.to);
      } else {
        CopyBitsWithMode(from, me, &c.from, &c.to, kModeSrcCopy, 0);
      }
      return w.pixels();
    };
    std::vector<uint32_t> fast = copy(false), exact = copy(true);
    EXPECT_EQ(fast, exact) << "to " << c.to.top << " " << c.to.left << (c.self ? " onto itself" : "")
                           << " clip " << int(c.clip);
    EXPECT_NE(fast, [&] {
      World w(64, 48);
      w.fillNoise(11);
      return w.pixels();
    }()) << "nothing copied";
  }
}
