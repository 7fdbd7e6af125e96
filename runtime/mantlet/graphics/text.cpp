// Text: the font table, FreeType glyphs one bit a pixel, metrics, widths, drawing, text boxes.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "host/mantlet/graphics_text.h"
#include "runtime/mantlet/graphics/gfx.h"

namespace mantlet::gfx {

namespace {

// Turns text bytes in a port's font, size and style into widths, metrics and pixels, using
// FreeType for one-bit glyphs that are kept as runs of ink. The port's text fields become a Style,
// which selects a face, a glyph set and metrics in the one shared Fonts object, each made when
// first needed. drawText moves the pen and then paints the runs through the clip, or builds a mask
// of the whole string for outline, shadow and copy mode. The extern "C" functions act on the
// current port, and DrawTextBox breaks lines on top of textWidth and drawText.
const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

// Faces of each family: plain, bold, italic, bold italic.
const char* kFamilies[3][4] = {
    {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"},
    {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"},
    {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf",
     "DejaVuSansMono-BoldOblique.ttf"},
};
// These index the rows of kFamilies and of the face tables in Fonts, so the order must stay the
// same in all of them.
enum { kSans = 0, kSerif = 1, kMono = 2 };

// The one table from font names and numbers to faces. Number 1, the application font, has no
// name of its own: it is Geneva.
struct FontEntry {
  int16_t number;
  const char* name;
  int family;
};
// InstalledFontName counts through this table by position, so an entry put in the middle renumbers
// those after it.
const FontEntry kFonts[] = {
    {0, "Chicago", kSans},      {2, "New York", kSerif},      {3, "Geneva", kSans},
    {4, "Monaco", kMono},       {16, "Palatino", kSerif},     {20, "Times", kSerif},
    {21, "Helvetica", kSans},   {22, "Courier", kMono},       {1001, "Helv", kSans},
    {1002, "DejaVu Sans", kSans}, {1003, "DejaVu Serif", kSerif}, {1004, "DejaVu Sans Mono", kMono},
};

// Mac Roman 0x80-0xFF as Unicode.
const uint16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// The system font's menu marks below 0x20: 0x12 is the check mark that menus put beside items.
uint32_t unicodeOf(uint8_t ch) {
  if (ch == 0x12) return 0x2713;
  // The table starts at 0x80: byte 0x8E reads entry 14, 0x00E9, an e with an acute accent.
  return ch < 0x80 ? ch : kMacRoman[ch - 0x80];
}

// A run of ink in one row of a glyph: columns [x0, x1) of row y.
struct Run {
  int16_t y, x0, x1;
};

struct Glyph {
  // left runs from the pen to the first bitmap column and top from the baseline up to the first
  // row, so row y of the bitmap lands on base - top + y.
  int32_t left = 0, top = 0, width = 0, height = 0, advance = 0;
  std::vector<Run> runs;  // the inked pixels, row by row
};

// The rendered glyphs of one face at one size, each made when first asked for.
struct GlyphSet {
  Glyph glyphs[256];
  // Kept apart from the glyph because a space has no runs either, and would otherwise be rendered
  // again at each use.
  bool made[256] = {};
};

struct Metrics {
  int16_t ascent, descent, widthMax, leading;
};

struct Fonts {
  FT_Library lib = nullptr;
  // Set once when FreeType can't start, so later calls give up at once instead of trying again.
  bool failed = false;
  FT_Face faces[3][4] = {};
  // The pixel size last set on each face. It starts at 0, which sizeOf never returns, so the first
  // use sets it.
  int32_t faceSize[3][4] = {};
  std::map<uint32_t, std::unique_ptr<GlyphSet>> sets;
  uint32_t lastKey = UINT32_MAX;
  // Points into sets and spares the map lookup while the style stays the same. It has to be
  // replaced whenever sets is cleared.
  GlyphSet* last = nullptr;
  std::map<uint32_t, Metrics> metrics;
};

Fonts& fonts() {
  static Fonts* f = new Fonts;  // kept for the process: glyphs are drawn during shutdown too
  return *f;
}

int familyOf(int16_t number) {
  for (const FontEntry& e : kFonts)
    if (e.number == number) return e.family;
  return kSans;  // unknown numbers draw in the application font
}

// Zero or less means the default of 12. The cap of 512 bounds the bitmaps and keeps the size
// within the low 16 bits of styleKey.
int16_t sizeOf(int16_t size) { return size <= 0 ? 12 : std::min<int16_t>(size, 512); }

// Opens a face on first use and keeps it open. A variant that won't open falls back to the plain
// face of its family; the recursion ends there, since variant 0 returns null instead.
FT_Face face(int family, int variant, int32_t size) {
  Fonts& f = fonts();
  if (f.failed) return nullptr;
  if (!f.lib && FT_Init_FreeType(&f.lib) != 0) {
    f.failed = true;
    return nullptr;
  }
  FT_Face& fc = f.faces[family][variant];
  if (!fc) {
    std::string path = std::string(kFontDir) + kFamilies[family][variant];
    if (FT_New_Face(f.lib, path.c_str(), 0, &fc) != 0) {
      fc = nullptr;
      if (variant != 0) return face(family, 0, size);
      return nullptr;
    }
  }
  // One FT_Face serves all sizes, so the size is part of its state and must be set again whenever
  // another one is asked for. Callers go through here before they load glyphs or read the size
  // metrics.
  if (f.faceSize[family][variant] != size) {
    if (FT_Set_Pixel_Sizes(fc, 0, FT_UInt(size)) != 0) return nullptr;
    f.faceSize[family][variant] = size;
  }
  return fc;
}

struct Style {
  int family, variant;
  int32_t size;
  int16_t face;
};

Style styleOf(const Port& p) {
  Style s;
  s.family = familyOf(p.txFont);
  // Bold adds 1 and italic 2, which gives the column of kFamilies: both together pick 3, bold
  // italic.
  s.variant = ((p.txFace & kStyleBold) ? 1 : 0) | ((p.txFace & kStyleItalic) ? 2 : 0);
  s.size = sizeOf(p.txSize);
  s.face = p.txFace;
  return s;
}

// Family and variant sit above bit 16 and the size below: serif bold at 12 gives 5 * 65536 + 12 =
// 327692. Outline, shadow and the other style bits are left out, because they don't change the
// rendered glyph.
uint32_t styleKey(const Style& s) { return uint32_t((s.family * 4 + s.variant) << 16) | uint32_t(s.size); }

// The glyph set of a style. Many sizes (a damaged picture asks for any) must not grow the
// cache without end: past 32 sets all are dropped, so callers keep a set only for the string
// they are measuring or drawing.
GlyphSet& glyphSet(const Style& s) {
  Fonts& f = fonts();
  uint32_t key = styleKey(s);
  if (f.last && f.lastKey == key) return *f.last;
  auto it = f.sets.find(key);
  if (it == f.sets.end()) {
    // This leaves f.last pointing at a freed set until it is replaced below, so nothing may use it
    // or return in between.
    if (f.sets.size() >= 32) f.sets.clear();
    it = f.sets.emplace(key, std::make_unique<GlyphSet>()).first;
  }
  f.lastKey = key;
  f.last = it->second.get();
  return *f.last;
}

// When there is no face, or the glyph can't be loaded, the result is a glyph with no ink and no
// advance. glyph() caches that like any other.
Glyph render(const Style& s, uint8_t ch) {
  Glyph g;
  FT_Face fc = face(s.family, s.variant, s.size);
  // Control characters get no glyph, but 0x12 passes because unicodeOf has already turned it into
  // the check mark.
  if (fc && unicodeOf(ch) >= 0x20) {
    FT_UInt index = FT_Get_Char_Index(fc, unicodeOf(ch));
    if (FT_Load_Glyph(fc, index, FT_LOAD_TARGET_MONO | FT_LOAD_RENDER) == 0 ||
        (FT_Load_Glyph(fc, index, FT_LOAD_TARGET_MONO) == 0 &&
         FT_Render_Glyph(fc->glyph, FT_RENDER_MODE_MONO) == 0)) {
      FT_GlyphSlot slot = fc->glyph;
      if (slot->format != FT_GLYPH_FORMAT_BITMAP) FT_Render_Glyph(slot, FT_RENDER_MODE_MONO);
      const FT_Bitmap& bm = slot->bitmap;
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.width = int32_t(bm.width);
      g.height = int32_t(bm.rows);
      // FreeType counts in 64ths of a pixel, so adding 32 rounds to the nearest: 7.5 pixels is
      // 480, and (480 + 32) >> 6 is 8.
      g.advance = int32_t((slot->advance.x + 32) >> 6);
      std::vector<uint8_t> bits(size_t(g.width), 0);  // the row at hand, one byte a pixel
      for (int32_t y = 0; y < g.height; ++y) {
        const uint8_t* row = bm.buffer + y * bm.pitch;
        for (int32_t x = 0; x < g.width; ++x) {
          // A mono bitmap packs eight pixels to a byte with the leftmost in the high bit: x 10 is
          // in byte 1, shifted down by 5. Other formats are read as one byte a pixel and cut at
          // half intensity.
          bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1)
                                                         : row[x] >= 128;
          bits[size_t(x)] = on ? 1 : 0;
        }
        int32_t x = 0;
        // Skips blanks, then takes ink up to the next blank: the bits 0 1 1 0 1 give the runs
        // [1,3) and [4,5).
        while (x < g.width) {
          while (x < g.width && !bits[size_t(x)]) ++x;
          int32_t start = x;
          while (x < g.width && bits[size_t(x)]) ++x;
          if (x > start) g.runs.push_back(Run{int16_t(y), int16_t(start), int16_t(x)});
        }
      }
    }
  }
  return g;
}

// The pointer leads into the set, so it is good only as long as the set stays in the cache.
const Glyph* glyph(GlyphSet& set, const Style& s, uint8_t ch) {
  if (!set.made[ch]) {
    set.glyphs[ch] = render(s, ch);
    set.made[ch] = true;
  }
  return &set.glyphs[ch];
}

Metrics metricsFor(const Style& s) {
  Fonts& f = fonts();
  uint32_t key = styleKey(s);
  auto it = f.metrics.find(key);
  if (it != f.metrics.end()) return it->second;
  // Used when no face can be had: size 12 gives ascent 9, descent 3, widest character 12 and no
  // leading.
  Metrics m{int16_t(s.size * 3 / 4), int16_t(s.size / 4), int16_t(s.size), 0};
  FT_Face fc = face(s.family, s.variant, s.size);
  if (fc) {
    const FT_Size_Metrics& sm = fc->size->metrics;
    // Adding 63 rounds up to whole pixels, so no part of a row is lost. The descender is negative
    // in FreeType and is negated first: -160 becomes 223 >> 6, which is 3.
    int32_t asc = int32_t((sm.ascender + 63) >> 6);
    int32_t desc = int32_t((-sm.descender + 63) >> 6);
    int32_t height = int32_t((sm.height + 63) >> 6);
    m.ascent = int16_t(asc);
    m.descent = int16_t(desc);
    // Rounding ascent and descent up separately can exceed the rounded height, so the leading is
    // held at zero or more.
    m.leading = int16_t(std::max(0, height - asc - desc));
    m.widthMax = int16_t((sm.max_advance + 63) >> 6);
  }
  f.metrics[key] = m;
  return m;
}

// Extra width a style adds to each character, as one-bit fonts had it.
int32_t styleExtra(int16_t face) {
  int32_t e = 0;
  if (face & kStyleOutline) e += 1;
  if (face & kStyleShadow) e += 2;
  if (face & kStyleCondense) e -= 1;
  if (face & kStyleExtend) e += 1;
  return e;
}

int32_t widthOf(const Style& s, const uint8_t* text, int32_t count) {
  int32_t w = 0, extra = styleExtra(s.face);
  GlyphSet& set = glyphSet(s);
  for (int32_t i = 0; i < count; ++i) {
    const Glyph* g = glyph(set, s, text[i]);
    // Control characters without a glyph take no room, not even the style's extra. drawText moves
    // its pen by the same rule, and the two must agree or the drawn text won't match its measured
    // width.
    if (g->advance == 0 && text[i] < 0x20) continue;
    w += g->advance + extra;
  }
  return w;
}

}  // namespace

int32_t textWidth(const Port& p, const uint8_t* text, int32_t count) {
  return widthOf(styleOf(p), text, count);
}

FontMetrics metricsOf(const Port& p) {
  Style s = styleOf(p);
  Metrics m = metricsFor(s);
  FontMetrics out{m.ascent, m.descent, m.widthMax, m.leading};
  // The outline adds a row above and a row below; the shadow adds one above and two below, as it
  // falls downwards.
  if (s.face & (kStyleOutline | kStyleShadow)) {
    out.ascent = int16_t(out.ascent + 1);
    out.descent = int16_t(out.descent + ((s.face & kStyleShadow) ? 2 : 1));
  }
  return out;
}

void drawText(Port& p, const uint8_t* text, int32_t count) {
  if (count <= 0) return;
  Style s = styleOf(p);
  Metrics m = metricsFor(s);
  int32_t width = widthOf(s, text, count);
  // Called with the pen where the text starts, so it has to come before the pen moves. It also
  // runs when nothing will be painted.
  recText(p, p.penH, p.penV, text, count);
  int32_t x0 = p.penH, base = p.penV;
  // The pen moves before the visibility test, so text with a hidden pen still advances it.
  p.penH += width;
  if (!p.penVisible || !p.pixels) return;
  uint32_t fore = pixelOf(p.fore), back = pixelOf(p.back);
  int16_t mode = p.txMode;
  Clip c = effectiveClip(p);
  bool copy = (mode & 7) == 0 && mode < kModeBlend;
  int32_t extra = styleExtra(s.face);
  GlyphSet& set = glyphSet(s);
  if (!copy && !(s.face & (kStyleOutline | kStyleShadow))) {
    // The usual case: each glyph's runs of ink go straight through the clip.
    // What the mode does to a pixel under ink: a boolean mode sets it to one colour, inverts
    // it or leaves it; the arithmetic ones mix it pixel by pixel.
    enum { kSet, kFlip, kKeep, kMix } act = kMix;
    uint32_t value = 0;
    if (mode < kModeBlend) {
      // Tries the mode once on black and once on white. Equal answers mean the old pixel doesn't
      // matter, swapped ones mean inversion, and two unchanged ones mean there is nothing to do.
      // Any other result stays kMix and is worked out for each pixel.
      uint32_t onBlack = applyBit(0xFF000000u, true, mode, fore, back);
      uint32_t onWhite = applyBit(0xFFFFFFFFu, true, mode, fore, back);
      if (onBlack == 0xFF000000u && onWhite == 0xFFFFFFFFu) act = kKeep;
      else if (onBlack == 0xFFFFFFFFu && onWhite == 0xFF000000u) act = kFlip;
      else if (onBlack == onWhite) { act = kSet; value = onBlack; }
    }
    auto paint = [&](int32_t yy, int32_t a, int32_t b) {
      // Shifted back by originH so that row can be indexed with port coordinates: with originH
      // 100, x 105 is the sixth pixel of the row. There is no clipping in here, so a and b must
      // already be cut to the clip.
      uint32_t* row = p.pixels + size_t(yy - p.originV) * size_t(p.stride) - p.originH;
      switch (act) {
        case kSet: std::fill(row + a, row + b, value); break;
        // The top byte is left as it was; only the three colour bytes are inverted.
        case kFlip: for (int32_t x = a; x < b; ++x) row[x] ^= 0x00FFFFFFu; break;
        case kKeep: break;
        case kMix:
          for (int32_t x = a; x < b; ++x)
            row[x] = mode >= kModeBlend ? applyColor(row[x], fore, mode, fore, back, p.opColor)
                                        : applyBit(row[x], true, mode, fore, back);
          break;
      }
    };
    auto ink = [&](int32_t y, int32_t a, int32_t b) { clipSpan(c, y, a, b, paint); };
    int32_t pen = x0;
    for (int32_t i = 0; i < count; ++i) {
      const Glyph* g = glyph(set, s, text[i]);
      int32_t gx = pen + g->left, gy = base - g->top;
      if (c.rect) {
        // A rectangular clip: glyphs wholly outside it are passed over, runs cut against it.
        if (gy < c.box.bottom && gy + g->height > c.box.top && gx < c.box.right &&
            gx + g->width > c.box.left) {
          for (const Run& r : g->runs) {
            int32_t y = gy + r.y;
            if (y < c.box.top || y >= c.box.bottom) continue;
            int32_t a = std::max(gx + r.x0, c.box.left), b = std::min(gx + r.x1, c.box.right);
            if (a < b) paint(y, a, b);
          }
        }
      } else {
        for (const Run& r : g->runs) ink(gy + r.y, gx + r.x0, gx + r.x1);
      }
      // The same advance rule as in widthOf, so the last glyph ends where p.penH was set.
      if (!(g->advance == 0 && text[i] < 0x20)) pen += g->advance + extra;
    }
    // One row below the baseline across the whole measured width, so spaces are underlined too.
    if (s.face & kStyleUnderline) ink(base + 1, x0, x0 + width);
    return;
  }
  // Otherwise the string's glyphs go into one mask first, so the outline and shadow styles
  // work on it whole and copy mode can fill the background.
  int32_t pad = 3;
  int32_t maxTop = m.ascent, maxBottom = m.descent;
  for (int32_t i = 0; i < count; ++i) {
    const Glyph* g = glyph(set, s, text[i]);
    // Single glyphs may reach beyond the font's ascent and descent, so the mask is sized by the
    // tallest and deepest in this string.
    maxTop = std::max(maxTop, g->top);
    maxBottom = std::max(maxBottom, g->height - g->top);
  }
  int32_t left = x0 - pad - 8, top = base - maxTop - pad;
  // Leaves 11 columns before the pen and 11 plus the size after the text, for glyphs that lean out
  // of their advance. At size 12 a text 100 wide gets a mask of 134 columns.
  int32_t mw = width + 2 * pad + 16 + s.size, mh = maxTop + maxBottom + 2 * pad + 1;
  std::vector<uint8_t> mask(size_t(mw) * size_t(mh), 0);
  int32_t pen = x0;
  for (int32_t i = 0; i < count; ++i) {
    const Glyph* g = glyph(set, s, text[i]);
    for (const Run& r : g->runs) {
      int32_t my = base - g->top + r.y - top;
      if (my < 0 || my >= mh) continue;
      int32_t a = std::max(pen + g->left + r.x0 - left, 0);
      int32_t b = std::min(pen + g->left + r.x1 - left, mw);
      if (a < b) std::memset(mask.data() + size_t(my) * size_t(mw) + size_t(a), 1, size_t(b - a));
    }
    if (!(g->advance == 0 && text[i] < 0x20)) pen += g->advance + extra;
  }
  if (s.face & (kStyleOutline | kStyleShadow)) {
    // A second buffer is needed because each pixel must look at the original ink, not at edges
    // already marked.
    std::vector<uint8_t> out(mask.size(), 0);
    int32_t reach = (s.face & kStyleShadow) ? 2 : 1;
    // Stops one short of each border so the eight neighbours always lie inside the mask.
    for (int32_t y = 1; y < mh - 1; ++y)
      for (int32_t x = 1; x < mw - 1; ++x) {
        // Ink stays unset in the new mask, which makes the letters hollow.
        if (mask[size_t(y * mw + x)]) continue;
        bool edge = false;
        for (int32_t dy = -1; dy <= 1 && !edge; ++dy)
          for (int32_t dx = -1; dx <= 1 && !edge; ++dx) {
            if (mask[size_t((y + dy) * mw + x + dx)]) edge = true;
            // The shadow falls down and to the right.
            if (reach == 2 && !edge) {
              // Looks one step further up and to the left of each neighbour, so ink at (10,10)
              // marks pixels as far as (12,12), where the outline alone ends at (11,11).
              int32_t sy = y + dy - 1, sx = x + dx - 1;
              if (sy >= 0 && sx >= 0 && mask[size_t(sy * mw + sx)]) edge = true;
            }
          }
        out[size_t(y * mw + x)] = edge ? 1 : 0;
      }
    mask.swap(out);
  }
  // Added after the outline pass, so the line stays solid instead of being hollowed out.
  if (s.face & kStyleUnderline) {
    int32_t uy = base + 1 - top;
    if (uy >= 0 && uy < mh)
      for (int32_t x = x0; x < x0 + width; ++x)
        if (x - left >= 0 && x - left < mw) mask[size_t(uy * mw + x - left)] = 1;
  }
  for (int32_t my = 0; my < mh; ++my) {
    int32_t y = top + my;
    // The background is limited to the rows from ascent to descent and the measured width, so the
    // mask's margins are not filled.
    bool inBox = y >= base - m.ascent && y < base + m.descent;
    clipSpan(c, y, left, left + mw, [&](int32_t yy, int32_t a, int32_t b) {
      uint32_t* row = p.pixels + size_t(yy - p.originV) * size_t(p.stride) - p.originH;
      for (int32_t x = a; x < b; ++x) {
        // clipSpan hands over port coordinates, so left is taken off again to find the column in
        // the mask.
        bool on = mask[size_t(my * mw + (x - left))] != 0;
        if (!on) {
          // Copy mode paints the characters' background too.
          if (copy && inBox && x >= x0 && x < x0 + width) row[x] = (mode & 4) ? fore : back;
          continue;
        }
        row[x] = mode >= kModeBlend ? applyColor(row[x], fore, mode, fore, back, p.opColor)
                                    : applyBit(row[x], true, mode, fore, back);
      }
    });
  }
}

}  // namespace mantlet::gfx

using namespace mantlet::gfx;

namespace {

bool namesEqual(const uint8_t* pascal, const char* name) {
  size_t n = std::strlen(name);
  // Comparing the length byte first rules out prefixes: "Helv" does not match "Helvetica". Letter
  // case is ignored.
  if (!pascal || pascal[0] != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(pascal[1 + i]) != std::tolower(uint8_t(name[i]))) return false;
  return true;
}

// Writes a length byte and up to 255 characters, so out may need 256 bytes. No terminating zero is
// added.
void toPascal(const char* s, uint8_t* out) {
  size_t n = std::min<size_t>(std::strlen(s), 255);
  out[0] = uint8_t(n);
  std::memcpy(out + 1, s, n);
}

}  // namespace

extern "C" {

int16_t SystemFontNumber(void) { return 0; }
int16_t ApplicationFontNumber(void) { return 1; }

int16_t GetFontNumberByName(const uint8_t* name) {
  for (const FontEntry& e : kFonts)
    if (namesEqual(name, e.name)) return e.number;
  // An unknown name gives 0, which is also the number of Chicago.
  return 0;
}

void GetFontNameByNumber(int16_t number, uint8_t* name) {
  if (!name) return;
  name[0] = 0;
  // Number 1 has no entry in the table, so it answers with the name of number 3, Geneva.
  if (number == 1) number = 3;
  for (const FontEntry& e : kFonts)
    if (e.number == number) {
      toPascal(e.name, name);
      return;
    }
}

bool FontSizeAvailable(int16_t number, int16_t size) {
  // The faces are scaled to any size, so each known font has all sizes up to the cap in sizeOf.
  if (size < 1 || size > 512) return false;
  if (number == 1) return true;
  for (const FontEntry& e : kFonts)
    if (e.number == number) return true;
  return false;
}

int16_t InstalledFontCount(void) { return int16_t(sizeof kFonts / sizeof kFonts[0]); }

void InstalledFontName(int16_t index, uint8_t* name) {
  if (!name) return;
  name[0] = 0;
  // The index counts from 1, so 1 is Chicago. Outside the range the name stays empty.
  if (index >= 1 && index <= InstalledFontCount()) toPascal(kFonts[index - 1].name, name);
}

void SetTextFont(int16_t number) {
  Port* p = current();
  if (p) p->txFont = number;
}

void SetTextSize(int16_t size) {
  Port* p = current();
  // Zero is stored as it is and only read as 12 by sizeOf, so GetTextState still reports 0.
  if (p) p->txSize = size < 0 ? 0 : size;
}

void SetTextStyle(int16_t style) {
  Port* p = current();
  if (p) p->txFace = int16_t(style & 0x7F);
}

void SetTextMode(int16_t mode) {
  Port* p = current();
  if (p) p->txMode = mode;
}

// Null pointers are skipped. With no current port the answers are zeros and the mode kModeSrcOr.
void GetTextState(int16_t* font, int16_t* size, int16_t* style, int16_t* mode) {
  Port* p = current();
  if (font) *font = p ? p->txFont : 0;
  if (size) *size = p ? p->txSize : 0;
  if (style) *style = p ? p->txFace : 0;
  if (mode) *mode = p ? p->txMode : int16_t(kModeSrcOr);
}

void GetCurrentFontMetrics(FontMetrics* out) {
  Port* p = current();
  if (!out) return;
  if (!p) {
    *out = FontMetrics{0, 0, 0, 0};
    return;
  }
  *out = metricsOf(*p);
}

int16_t CharacterWidth(uint8_t ch) {
  Port* p = current();
  return p ? int16_t(textWidth(*p, &ch, 1)) : 0;
}

int16_t PascalStringWidth(const uint8_t* s) {
  Port* p = current();
  if (!p || !s) return 0;
  // Held at 32767, since a long string in a large size can be wider than 16 bits can tell.
  return int16_t(std::min<int32_t>(textWidth(*p, s + 1, s[0]), 32767));
}

int16_t TextBytesWidth(const void* text, int16_t first, int16_t count) {
  Port* p = current();
  if (!p || !text || first < 0 || count <= 0) return 0;
  return int16_t(std::min<int32_t>(textWidth(*p, static_cast<const uint8_t*>(text) + first, count), 32767));
}

void DrawPascalString(const uint8_t* s) {
  Port* p = current();
  if (!p || !s) return;
  // Tested first so the string is built only when the log is on.
  if (logging()) logCall("DrawString " + std::string(reinterpret_cast<const char*>(s + 1), s[0]));
  drawText(*p, s + 1, s[0]);
}

void DrawTextBytes(const void* text, int16_t first, int16_t count) {
  Port* p = current();
  if (!p || !text || first < 0 || count <= 0) return;
  const uint8_t* t = static_cast<const uint8_t*>(text) + first;
  if (logging()) logCall("DrawText " + std::string(reinterpret_cast<const char*>(t), size_t(count)));
  drawText(*p, t, count);
}

void DrawCharacter(uint8_t ch) {
  Port* p = current();
  if (p) drawText(*p, &ch, 1);
}

// Fills the box line by line, breaking at spaces and returns. For "one two" in a box with room for
// "one t", the last space is at 3, so "one" is drawn and the next line starts at 4.
void DrawTextBox(const void* text, int32_t length, const ShortRect* r, int16_t justification) {
  Port* p = current();
  if (!p || !r || length < 0 || (length > 0 && !text)) return;
  if (logging()) logRectCall("TextBox", r);
  const uint8_t* t = static_cast<const uint8_t*>(text);
  // Done before the text loop, so a length of zero still erases the box.
  EraseRectArea(r);
  Rgn saved = p->clip;
  // Narrows the port's own clip to the box, so text too wide or too low is cut off. The saved clip
  // goes back at the end.
  p->clip = combine(saved, Rgn::fromRect(fromShort(*r)), Op::Intersect);
  FontMetrics m = metricsOf(*p);
  int32_t lineHeight = m.ascent + m.descent + m.leading;
  int32_t boxWidth = r->right - r->left;
  int32_t y = r->top + m.ascent;
  int32_t i = 0;
  int32_t savedH = p->penH, savedV = p->penV;
  // A line is started while its top is above the bottom of the box, so the last one may show only
  // in part.
  while (i < length && y - m.ascent < r->bottom) {
    // Take words while they fit; a word wider than the box is cut where it stops fitting.
    int32_t end = i, lastBreak = -1, w = 0;
    while (end < length && t[end] != 0x0D) {
      int32_t cw = textWidth(*p, t + end, 1);
      // The first character is taken even when it is wider than the box, so each line uses up at
      // least one.
      if (w + cw > boxWidth && end > i) break;
      w += cw;
      if (t[end] == ' ') lastBreak = end;
      ++end;
    }
    int32_t next;
    if (end < length && t[end] == 0x0D) {
      // Steps over the return, so an empty line still moves down by one line height.
      next = end + 1;
    } else if (end < length && lastBreak >= i) {
      // Ends the line at the last space and skips that space. Without one, lastBreak is still -1
      // and the word is cut at end.
      end = lastBreak;
      next = lastBreak + 1;
    } else {
      next = end;
    }
    // Trailing spaces are left out of the width, or they would push centred and right-aligned
    // lines to the left.
    int32_t shown = end;
    while (shown > i && t[shown - 1] == ' ') --shown;
    int32_t lw = textWidth(*p, t + i, shown - i);
    int32_t x = r->left;
    if (justification == kJustifyCentre) x = r->left + (boxWidth - lw) / 2;
    else if (justification == kJustifyRight) x = r->right - lw;
    p->penH = x;
    p->penV = y;
    drawText(*p, t + i, shown - i);
    y += lineHeight;
    if (next == i) ++next;  // never stall
    i = next;
  }
  // drawText moves the pen with each line, so the caller's position is put back along with the
  // clip.
  p->penH = savedH;
  p->penV = savedV;
  p->clip = saved;
}

}  // extern "C"
