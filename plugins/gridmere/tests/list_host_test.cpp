// The list routines' host and resource side, against the plug-in's own resource file as the
// host opens it: command names, colours and patterns by name, palettes of the front window,
// fonts by name, the host's version and process number, and the re-entry guard.
#include <cstring>

#include "host/mantlet/graphics_text.h"
#include "list_host.h"
#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

// Turns a Pascal string into a std::string: byte 0 holds the length and the characters follow it,
// with no terminator needed.
std::string P(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The host entry and the call guard outlive a test, so TearDown clears both; the last test
// replaces each of them in its body and relies on that.
class ListHost : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    // The length byte must match the text: 0x0D is 13, for 8 letters, the single byte 0xAA and the
    // 4 characters of " map".
    SetListMapName(reinterpret_cast<const uint8_t*>("\x0DGridmere\xAA map"));
    SetListHostEntry(&ostra::OstraHostService);
  }
  void TearDown() override {
    SetListHostEntry(nullptr);
    SetHostCallGuard(nullptr, nullptr);
    GridTest::TearDown();
  }
  // Each call overwrites the one shared buffer, so a result holds only until the next call.
  const uint8_t* S(const char* s) {
    testkit::SetPascal(buffer_, s);
    return buffer_;
  }
  uint8_t buffer_[256];
};

TEST_F(ListHost, CommandNamesStopBeforeTheirParameters) {
  // Selectors 0 and 999 must give an empty name, not leave the buffer unset.
  struct Case { int32_t selector; const char* name; } cases[] = {
      {7, "SetArrays"}, {36, "LockedColumns"}, {6, "Globals"}, {0, ""}, {999, ""}};
  for (const Case& c : cases) {
    uint8_t name[256];
    GetCommandName(c.selector, name);
    EXPECT_EQ(P(name), c.name) << c.selector;
  }
  EXPECT_NE(GridResourceId(FourCC("STR#"), 4), 0);
  EXPECT_EQ(GridResourceId(FourCC("STR#"), 99), 0);
}

TEST_F(ListHost, ColoursAndPatternsByName) {
  RGBColor c{1, 2, 3};
  // An unknown name fails and leaves the caller's colour alone, so red is still 1.
  EXPECT_FALSE(ColorFromNameOrIndex(S("plaid"), 0, &c));
  EXPECT_EQ(c.red, 1);
  EXPECT_TRUE(ColorFromNameOrIndex(S("LIGHT GRAY"), 0, &c));   // names ignore case
  EXPECT_EQ(c.red, 0xC000);
  // By index: entry index - 1 of the front window's palette.
  BlockHandle palette = AllocZeroedRelocatableBlock(kPaletteHeaderSize + 3 * kPaletteEntrySize);
  int16_t count = 3;
  std::memcpy(BlockData(palette), &count, 2);
  RGBColor third{0x1111, 0x2222, 0x3333};
  // Fills entry 2, the last of three: index 3 reaches it and index 4 is already past the end.
  std::memcpy(static_cast<uint8_t*>(BlockData(palette)) + kPaletteHeaderSize + 2 * kPaletteEntrySize,
              &third, 6);
  SetWindowPalette(form().window(), palette, false);
  EXPECT_TRUE(ColorFromNameOrIndex(S(""), 3, &c));
  EXPECT_EQ(c.green, 0x2222);
  EXPECT_FALSE(ColorFromNameOrIndex(S(""), 4, &c));   // past the palette: unchanged
  EXPECT_EQ(c.green, 0x2222);
  // The window lets go of the palette before its block is freed.
  SetWindowPalette(form().window(), 0, false);
  FreeRelocatableBlock(palette);
  Pattern p{{1, 2, 3, 4, 5, 6, 7, 8}};
  // Starts at neither 0 nor 1, so both results below prove that the flag was written.
  int16_t flag = 7;
  PatternFromName(S("plaid"), &flag, &p);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(p.bits[0], 1);
  PatternFromName(S("Dotted"), &flag, &p);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(p.bits[0], 0x88);
  EXPECT_EQ(p.bits[1], 0x22);
}

TEST_F(ListHost, FontsVersionAndProcess) {
  int16_t n = -1;
  EXPECT_TRUE(FontNumberFromName(S("geneva"), &n));
  EXPECT_EQ(n, 3);
  // The name is asked for by number and looked up again, so the test doesn't depend on what font 0
  // is called.
  uint8_t system[256];
  GetFontNameByNumber(0, system);
  EXPECT_TRUE(FontNumberFromName(system, &n));
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(FontNumberFromName(S("No Such Face"), &n));
  SetTextFont(3);
  SetTextSize(10);
  FontMetrics m;
  GetCurrentFontMetrics(&m);
  EXPECT_EQ(FontLineHeight(), m.ascent + m.descent + m.leading);
  EXPECT_EQ(GetHostVersion(), 0x0660);
  host().SetProcess(3);
  EXPECT_EQ(GetProcessNumber(), 3);
  host().SetProcess(1);
}

// The guard is a pair of plain functions without a context argument, so what they see is kept in
// globals.
uintptr_t gSaved = 0;
int gRestored = 0;
uintptr_t Save() { return gSaved = 0x5A5A; }
// Counts only a restore that is handed the very token Save returned.
void Restore(uintptr_t token) { gRestored += token == 0x5A5A; }

TEST_F(ListHost, EveryHostCallIsGuarded) {
  SetHostCallGuard(&Save, &Restore);
  ServiceBlock b{};
  EXPECT_TRUE(CallHostService(kServiceCurrentProcessNumber, &b));
  EXPECT_EQ(gSaved, 0x5A5Au);
  EXPECT_EQ(gRestored, 1);
  // Without an entry the call fails with an error in the block, and the restore count stays at 1.
  SetListHostEntry(nullptr);
  EXPECT_FALSE(CallHostService(kServiceCurrentProcessNumber, &b));
  EXPECT_EQ(b.error, kHostUnknownKey);
  EXPECT_EQ(gRestored, 1);
}

}  // namespace
