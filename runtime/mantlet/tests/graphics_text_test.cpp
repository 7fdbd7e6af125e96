// Fonts, metrics, widths, strings and text boxes.
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_png.h"
#include "host/mantlet/graphics_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Builds the length-prefixed form the text calls take: one count byte, then the characters.
// P("ab") gives the bytes 2, 'a', 'b'. The count has a single byte, so s must be no longer than
// 255, and strlen ends it at the first zero byte.
std::string P(const char* s) {
  std::string out(1, char(std::strlen(s)));
  return out + s;
}
// The pointer looks into s and dies with it. U(P("x")) therefore works as an argument, since the
// temporary lives until the call returns, but its result must not be kept.
const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Gives a test its own canvas, 120 rows by 300 columns, and makes it current. The drawing calls
// name no world and go to the current one, while the helpers below read the pixels of world
// directly. Rectangles are written top, left, bottom, right.
struct TextCanvas : ::testing::Test {
  OffscreenWorld world = 0;
  DrawingPort saved = 0;
  GraphicsDevice dev = 0;
  void SetUp() override {
    GetCurrentDrawingWorld(&saved, &dev);
    ShortRect b{0, 0, 120, 300};
    ASSERT_EQ(NewOffscreenWorld(&world, 32, &b, nullptr, 0, 0), kNoErr);
    SetCurrentDrawingWorld(world, 0);
    SetTextFont(GetFontNumberByName(U(P("geneva"))));
    SetTextSize(12);
  }
  void TearDown() override {
    // The old world comes back first, so the one being freed is no longer the target of drawing.
    SetCurrentDrawingWorld(saved, dev);
    FreeOffscreenWorld(world);
  }
  // The bounding box of the black pixels in r; empty when none.
  ShortRect inked(ShortRect r = ShortRect{0, 0, 120, 300}) const {
    // Starts inside out, so the first inked pixel sets every edge. Bottom and right are exclusive:
    // a single pixel at column 6, row 31 gives {31, 6, 32, 7}. With no ink, top stays above bottom
    // and the zero rectangle is returned. Anything not exactly white counts as ink.
    ShortRect box{32767, 32767, -32768, -32768};
    for (int v = r.top; v < r.bottom; ++v)
      for (int h = r.left; h < r.right; ++h)
        if (GetPortPixel(world, int16_t(h), int16_t(v)) != 0xFFFFFF) {
          box.top = std::min<int16_t>(box.top, int16_t(v));
          box.left = std::min<int16_t>(box.left, int16_t(h));
          box.bottom = std::max<int16_t>(box.bottom, int16_t(v + 1));
          box.right = std::max<int16_t>(box.right, int16_t(h + 1));
        }
    if (box.top > box.bottom) return ShortRect{0, 0, 0, 0};
    return box;
  }
  int inkCount() const {
    ShortRect all{0, 0, 120, 300};
    // Counts ink as the 36000 pixels of the canvas less the white ones.
    return 120 * 300 - CountPortPixels(world, &all, 0xFFFFFF);
  }
  void clear() {
    ShortRect all{0, 0, 120, 300};
    EraseRectArea(&all);
  }
};

// Lookup ignores case. An unknown name answers 0, which is also Chicago's number, so a caller
// can't tell a missing font from that result alone.
TEST(Fonts, NamesAndNumbersComeFromOneTable) {
  struct Case {
    const char* name;
    int16_t number;
  } cases[] = {{"geneva", 3}, {"Geneva", 3}, {"GENEVA", 3}, {"Chicago", 0}, {"Monaco", 4},
               {"Times", 20}, {"Helvetica", 21}, {"Courier", 22}, {"New York", 2}, {"No Such Font", 0}};
  for (const Case& c : cases) EXPECT_EQ(GetFontNumberByName(U(P(c.name))), c.number) << c.name;
  uint8_t name[256];
  GetFontNameByNumber(3, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Geneva");
  GetFontNameByNumber(ApplicationFontNumber(), name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Geneva");
  GetFontNameByNumber(SystemFontNumber(), name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Chicago");
  GetFontNameByNumber(999, name);
  // A number without a font gives the empty string, a count byte of 0.
  EXPECT_EQ(name[0], 0);
  EXPECT_TRUE(FontSizeAvailable(3, 9));
  EXPECT_FALSE(FontSizeAvailable(999, 9));
  EXPECT_FALSE(FontSizeAvailable(3, 0));
  ASSERT_GT(InstalledFontCount(), 5);
  InstalledFontName(1, name);
  EXPECT_GT(name[0], 0);
}

TEST_F(TextCanvas, MetricsAreStableForAFontAndSize) {
  struct Case {
    int16_t font, size, style;
    FontMetrics want;
  } cases[] = {
      {3, 9, 0, {9, 3, 17, 0}},   {3, 12, 0, {12, 3, 22, 0}}, {3, 12, kStyleBold, {12, 3, 24, 0}},
      {22, 10, 0, {10, 3, 6, 0}}, {20, 12, 0, {12, 3, 26, 0}},
  };
  // Font, size and style stay set until changed, so each row sets all three; otherwise the bold of
  // the third row would carry into the fourth.
  for (const Case& c : cases) {
    SetTextFont(c.font);
    SetTextSize(c.size);
    SetTextStyle(c.style);
    FontMetrics m;
    GetCurrentFontMetrics(&m);
    EXPECT_EQ(m.ascent, c.want.ascent) << c.font << "/" << c.size;
    EXPECT_EQ(m.descent, c.want.descent) << c.font << "/" << c.size;
    EXPECT_EQ(m.widthMax, c.want.widthMax) << c.font << "/" << c.size;
    EXPECT_EQ(m.leading, c.want.leading) << c.font << "/" << c.size;
  }
  // Widths: additive, stable, monospaced where the face is.
  SetTextFont(3);
  // The loop left the last row's font and size in force, and the widths below are exact for font 3
  // at 12.
  SetTextSize(12);
  SetTextStyle(0);
  std::string ab = P("ab"), a = P("a"), b = P("b");
  // Holds only while no spacing adjustment is made between a pair of letters.
  EXPECT_EQ(PascalStringWidth(U(ab)), PascalStringWidth(U(a)) + PascalStringWidth(U(b)));
  EXPECT_EQ(PascalStringWidth(U(P("Gridmere"))), 57);
  // Offset 2 skips "xx" and the 8 bytes after it are "Gridmere", so the width must match the line
  // above.
  EXPECT_EQ(TextBytesWidth("xxGridmere", 2, 8), 57);
  EXPECT_EQ(CharacterWidth('i') < CharacterWidth('W'), true);
  SetTextFont(22);
  SetTextSize(10);
  EXPECT_EQ(CharacterWidth('i'), CharacterWidth('W'));
  // Ten digits of 6 pixels each, the same 6 as the widest character in this font's row of the
  // table.
  EXPECT_EQ(PascalStringWidth(U(P("8888888888"))), 60);
}

TEST_F(TextCanvas, StringsDrawFromTheBaselineAndMoveThePen) {
  std::string s = P("Hello, world");
  MovePenTo(10, 40);
  DrawPascalString(U(s));
  ShortPoint pen;
  GetPenLocation(&pen);
  int16_t w = PascalStringWidth(U(s));
  // Drawing advances the pen by exactly the measured width, so strings drawn in turn join up
  // without the caller measuring them.
  EXPECT_EQ(pen.h, 10 + w);
  EXPECT_EQ(pen.v, 40);
  FontMetrics m;
  GetCurrentFontMetrics(&m);
  ShortRect box = inked();
  EXPECT_GE(box.left, 10);
  EXPECT_LE(box.right, 10 + w);
  // With an ascent of 12 and a descent of 3 the ink must stay in rows 28 to 42, the bottom bound
  // of 43 being exclusive.
  EXPECT_GE(box.top, 40 - m.ascent);
  EXPECT_LE(box.bottom, 40 + m.descent);
  EXPECT_LT(box.top, 40 - 5) << "capitals rise well above the baseline";
  EXPECT_GT(box.bottom, 40) << "the comma hangs below it";
  // One bit a pixel: only black and white.
  ShortRect all{0, 0, 120, 300};
  EXPECT_EQ(CountPortPixels(world, &all, 0) + CountPortPixels(world, &all, 0xFFFFFF), 120 * 300);
  // Drawing the same string again at the same place gives the same pixels.
  int before = inkCount();
  // The first draw left the pen at the end of the string, so it has to be put back for the two to
  // coincide.
  MovePenTo(10, 40);
  DrawPascalString(U(s));
  EXPECT_EQ(inkCount(), before);
}

TEST_F(TextCanvas, StylesChangeTheInk) {
  std::string s = P("Cancel");
  MovePenTo(5, 30);
  DrawPascalString(U(s));
  int plain = inkCount();
  ShortRect plainBox = inked();
  struct Case {
    int16_t style;
    const char* name;
  } cases[] = {{kStyleBold, "bold"}, {kStyleUnderline, "underline"}, {kStyleShadow, "shadow"}};
  for (const Case& c : cases) {
    // Ink adds up on the canvas; without this the later styles would be counted together with the
    // earlier ones.
    clear();
    SetTextStyle(c.style);
    MovePenTo(5, 30);
    DrawPascalString(U(s));
    EXPECT_GT(inkCount(), plain) << c.name;
  }
  clear();
  SetTextStyle(kStyleUnderline);
  MovePenTo(5, 30);
  DrawPascalString(U(s));
  // The plain word ends at row 30 or above, as plainBox confirms below, so black in row 31 can
  // only be the underline. It is one row thick there, hence the exclusive bottom of 32.
  EXPECT_EQ(GetPortPixel(world, 6, 31), 0u) << "the underline runs just below the baseline";
  EXPECT_EQ(inked().bottom, 32);
  EXPECT_EQ(plainBox.bottom <= 31, true);
  clear();
  SetTextStyle(kStyleItalic);
  MovePenTo(5, 30);
  DrawPascalString(U(s));
  // Slanting may add or lose pixels, so only a difference is asked for.
  EXPECT_NE(inkCount(), plain);
}

TEST_F(TextCanvas, HostCharactersMapToTheirGlyphs) {
  // 0x8E is e acute in the host character set: not the glyph of a plain e, but as wide.
  std::string e = P("e"), eacute = P("\x8E"), nbsp = P("\xCA"), space = P(" ");
  EXPECT_EQ(PascalStringWidth(U(e)), PascalStringWidth(U(eacute)));
  MovePenTo(5, 30);
  DrawPascalString(U(e));
  int plain = inkCount();
  clear();
  MovePenTo(5, 30);
  DrawPascalString(U(eacute));
  EXPECT_GT(inkCount(), plain);
  EXPECT_LT(inked().top, 30 - 8) << "the accent sits above the x height";
  // The non-breaking space is as wide as a space and draws nothing.
  clear();
  EXPECT_EQ(PascalStringWidth(U(nbsp)), PascalStringWidth(U(space)));
  MovePenTo(5, 30);
  DrawPascalString(U(nbsp));
  EXPECT_EQ(inkCount(), 0);
  // The trademark sign (0xAA) draws something.
  MovePenTo(5, 30);
  // No clear is needed first: the non-breaking space has just been shown to leave the canvas
  // blank.
  DrawPascalString(U(P("\xAA")));
  EXPECT_GT(inkCount(), 0);
  // The check mark that menus put beside items (0x12) draws; other control characters do not.
  clear();
  MovePenTo(5, 30);
  DrawCharacter(0x13);
  EXPECT_EQ(inkCount(), 0);
  DrawCharacter(0x12);
  EXPECT_GT(inkCount(), 0);
  EXPECT_GT(CharacterWidth(0x12), 0);
}

TEST_F(TextCanvas, TextBoxWrapsAndJustifies) {
  const char* text = "one two three four five six seven";
  ShortRect r{10, 20, 100, 120};
  struct Case {
    int16_t just;
    const char* name;
  } cases[] = {{kJustifyLeft, "left"}, {kJustifyCentre, "centre"}, {kJustifyRight, "right"}};
  FontMetrics m;
  GetCurrentFontMetrics(&m);
  for (const Case& c : cases) {
    clear();
    // Takes plain bytes and a length, with no count byte in front, unlike DrawPascalString.
    DrawTextBox(text, int32_t(std::strlen(text)), &r, c.just);
    ShortRect box = inked();
    // Takes in just the first line, rows 10 to 24 at this font, but the full canvas width, so ink
    // outside the box would show up too.
    ShortRect first = inked(ShortRect{10, 0, int16_t(10 + m.ascent + m.descent), 300});
    EXPECT_GE(box.left, r.left) << c.name;
    EXPECT_LE(box.right, r.right) << c.name;
    EXPECT_GT(box.bottom, 10 + 2 * (m.ascent + m.descent)) << c.name << ": wrapped onto several lines";
    if (c.just == kJustifyLeft) {
      EXPECT_LE(first.left, r.left + 1) << c.name;
    }
    if (c.just == kJustifyRight) {
      EXPECT_GE(first.right, r.right - 2) << c.name;
    }
    if (c.just == kJustifyCentre) {
      // The left gap less the right gap, 0 when exactly centred. Ink from 32 to 107 in a box from
      // 20 to 120 gives 12 - 13 = -1. The small tolerance leaves room for rounding and for blank
      // columns at the edges of glyphs.
      int slack = (first.left - r.left) - (r.right - first.right);
      EXPECT_LE(std::abs(slack), 3) << c.name;
    }
  }
  // A word longer than the box is cut, never drawn outside it; return characters break lines.
  clear();
  ShortRect narrow{10, 20, 60, 40};
  // The length is 20 letters, the return and the x.
  DrawTextBox("Supercalifragilistic\rx", 22, &narrow, kJustifyLeft);
  ShortRect box = inked();
  EXPECT_GE(box.left, 20);
  EXPECT_LE(box.right, 40);
  EXPECT_LE(box.bottom, 60);
}

TEST_F(TextCanvas, TextIsClipped) {
  // The string's ascent of 12 above baseline 40 reaches row 28 at the highest, so a clip ending at
  // row 25 leaves none of it.
  ShortRect clip{0, 0, 25, 300};  // everything above the string
  SetClipRect(&clip);
  MovePenTo(5, 40);
  DrawPascalString(U(P("Clipped away")));
  EXPECT_EQ(inkCount(), 0);
  ShortRect wide{-32768, -32768, 32767, 32767};
  SetClipRect(&wide);
}

TEST_F(TextCanvas, SampleRendersAsThePngShows) {
  // For people: a sample of the faces and styles, written beside the test's output.
  const char* dir = std::getenv("TEST_UNDECLARED_OUTPUTS_DIR");
  std::string path = std::string(dir ? dir : "/tmp") + "/mantlet_text_sample.png";
  int16_t y = 14;
  // The casts give the braced list one element type, which the loop needs to deduce it. The
  // baselines come out at 14, 32, 50 and 68.
  for (int16_t style : {int16_t(0), int16_t(kStyleBold), int16_t(kStyleItalic), int16_t(kStyleOutline)}) {
    SetTextStyle(style);
    MovePenTo(4, y);
    // A hex escape swallows every hex digit after it, so the spaces and the q also end the escapes
    // here.
    DrawPascalString(U(P("The quick brown fox \x8E\x8A\x9F \xD2quoted\xD3 0123")));
    y = int16_t(y + 18);
  }
  EXPECT_EQ(SavePortAsPng(world, path.c_str()), kNoErr);
  // Compares with the file just written, so this checks the round trip through PNG and not the
  // shapes of the glyphs.
  EXPECT_EQ(ComparePortWithPng(world, path.c_str()), 0);
}

}  // namespace
