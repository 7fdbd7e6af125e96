// The progress window drawn headless: its figures (rate, time left, the unknown size), where it
// opens, the pixels of the bar and the barber pole, a message that stays, and the terminal line.
#include <gtest/gtest.h>

#include <cstring>

#include "host/mantlet/graphics.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/windows.h"
#include "plugins/corvid/context.h"
#include "plugins/corvid/drawing.h"
#include "plugins/corvid/progress.h"

namespace {

using namespace corvid;

// Checks the progress window on three levels: text figures worked out from counters set by hand,
// the geometry right after opening, and pixels read straight from the window's pixel map. A
// ProgressWindow goes through InitProgressWindow, then an open call, then CloseProgressWindow
// before the struct takes another window. The figures need only the initialised struct, whereas
// the pixel tests need the window that their fixture opens and reveals.
const uint8_t kTitle[] = "\x05" "Title";
const uint8_t kCancel[] = "\x06" "Cancel";

TEST(ProgressFigures, RateTimeLeftAndUnknownSizes) {
  struct Case {
    // Sixty ticks make a second. In the fourth case 100 bytes in 600 ticks give a rate of 10, and
    // the 37250 still to come take 3725 seconds, 01:02:05. The last total is above the signed
    // 32-bit range, and 2000000000 times 60 would overflow even the unsigned one.
    uint32_t total, done, startTicks, lastTicks;
    const char* line1;
    const char* line2;
    const char* line3;
  } cases[] = {
      {0, 5000, 60, 120, "5000", "5000", "unknown"},       // barber pole: no total, no time left
      {1000, 200, 60, 60, "1000/200", "", ""},             // one report: no rate yet
      {1000, 0, 0, 0, "1000/0", "", ""},                   // nothing yet: no division by zero
      {3725 * 10 + 100, 100, 60, 60 + 60 * 10, "37350/100", "10", "01:02:05"},
      {100, 300, 60, 120, "100/300", "300", ""},           // more than announced: no time left
      {4000000000u, 2000000000u, 60, 60 + 60 * 2, "4000000000/2000000000", "1000000000", "00:00:02"},
  };
  for (const Case& c : cases) {
    ProgressWindow pw;
    InitProgressWindow(&pw);
    SetProgressTotal(&pw, c.total);
    pw.done = c.done;
    pw.startTicks = c.startTicks;
    pw.lastTicks = c.lastTicks;
    char l1[64], l2[64], l3[64];
    ProgressFigures(&pw, l1, l2, l3);
    EXPECT_STREQ(l1, c.line1);
    EXPECT_STREQ(l2, c.line2) << c.line1;
    EXPECT_STREQ(l3, c.line3) << c.line1;
  }
}

TEST(ProgressWindowTest, OpensCentredWithItsButton) {
  ProgressWindow pw;
  InitProgressWindow(&pw);
  OpenProgressWindow(&pw, -1, -1, kTitle, kCancel);
  ASSERT_NE(pw.window, 0u);
  EXPECT_FALSE(IsWindowVisible(pw.window));  // made invisible; the transfer reveals it
  ShortRect screen, content;
  MainScreenBounds(&screen);
  GetWindowContentRect(pw.window, &content);
  int16_t height = int16_t(pw.line3Rect.bottom + 5);
  EXPECT_EQ(content.right - content.left, 295);
  EXPECT_EQ(content.bottom - content.top, height);
  EXPECT_EQ(content.left, screen.left + (screen.right - screen.left - 295) / 2);
  // The 20 rows above the content count when the window is centred: on a screen 480 high, content
  // 100 high starts at (480 - 120) / 2 + 20 = 200, which leaves 180 above those rows and 180
  // below.
  EXPECT_EQ(content.top, screen.top + (screen.bottom - screen.top - (height + 20)) / 2 + 20);
  EXPECT_NE(pw.cancelButton, 0u);
  EXPECT_EQ(pw.buttonRect.bottom, height - 10);
  EXPECT_EQ(pw.buttonRect.right, 285);
  EXPECT_GE(pw.buttonRect.right - pw.buttonRect.left, 80);
  CloseProgressWindow(&pw);
  EXPECT_EQ(pw.window, 0u);

  // No Cancel title: no button, and clicks cancel nothing.
  InitProgressWindow(&pw);
  OpenProgressWindow(&pw, 10, 10, kTitle, reinterpret_cast<const uint8_t*>(""));
  EXPECT_EQ(pw.cancelButton, 0u);
  EXPECT_FALSE(ProgressClickCancels(&pw, ShortPoint{50, 50}));
  CloseProgressWindow(&pw);
}

class DrawnWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    InitProgressWindow(&pw);
    OpenProgressWindow(&pw, 20, 20, kTitle, kCancel);
    ASSERT_NE(pw.window, 0u);
    RevealWindow(pw.window);
  }
  void TearDown() override { CloseProgressWindow(&pw); }
  uint32_t pixel(int16_t v, int16_t h) {
    const PixelMap* map = GetPortPixelMap(GetWindowPort(pw.window));
    // bounds holds the coordinates of the map's first pixel, so v and h are taken relative to it.
    // The two high bits of rowBytes are flags and would spoil the row offset.
    const uint8_t* row = static_cast<const uint8_t*>(map->baseAddress) +
                         (v - map->bounds.top) * (map->rowBytes & 0x3FFF);
    uint32_t p;
    memcpy(&p, row + (h - map->bounds.left) * 4, 4);
    return p & 0xFFFFFF;
  }
  ProgressWindow pw;
};

TEST_F(DrawnWindow, BarberPoleStripesAndTheFilledBar) {
  if (GetDevicePixelDepth(MainGraphicsDevice()) < 4) GTEST_SKIP() << "monochrome screen";
  SetProgressTotal(&pw, 0);
  DrawProgressWindow(&pw);
  int16_t top = int16_t(pw.barRect.top + 1), left = int16_t(pw.barRect.left + 1);
  uint32_t frame = pixel(pw.barRect.top, pw.barRect.left);
  uint32_t light = pixel(top, left);  // row 0 of the stripes starts with eight clear pixels
  EXPECT_NE(light, frame);
  EXPECT_EQ(pixel(top, int16_t(left + 8)), frame);  // then eight black ones
  EXPECT_EQ(pixel(top, int16_t(left + 16)), light);  // the next tile
  // One step of the animation moves the stripes four pixels to the right.
  pw.barberPhase = 4;
  DrawProgressWindow(&pw);
  // Clear now covers left + 4 to left + 11, and black left + 12 to left + 19. A step to the left
  // would have swapped the colours at both places.
  EXPECT_EQ(pixel(top, int16_t(left + 12)), frame);
  EXPECT_EQ(pixel(top, int16_t(left + 4)), light);

  SetProgressTotal(&pw, 100);
  // The pixels are read without another DrawProgressWindow call, so the setters themselves have to
  // bring the bar up to date.
  SetProgressDone(&pw, 50);
  int16_t right = int16_t(pw.barRect.right - 2);
  uint32_t dark = pixel(top, left);
  EXPECT_NE(dark, light);
  EXPECT_NE(dark, frame);
  EXPECT_EQ(pixel(top, right), light);
  // Half of the inner width, without the one-pixel frame on each side. The pixel at middle itself
  // is not checked, so rounding may go either way.
  int16_t middle = int16_t(left + (pw.barRect.right - pw.barRect.left - 2) / 2);
  EXPECT_EQ(pixel(top, int16_t(middle - 1)), dark);
  EXPECT_EQ(pixel(top, int16_t(middle + 1)), light);
  SetProgressDone(&pw, 100);
  EXPECT_EQ(pixel(top, right), dark);
}

TEST_F(DrawnWindow, AGivenMessageStaysForTheWholeTransfer) {
  // OpenTransferProgress opens its own window into the same struct, so the fixture's window has to
  // go first.
  CloseProgressWindow(&pw);
  ToolkitContext context{};
  FillContextDefaults(&context);
  // A length byte of 11, then the text. The literal is split because F is a hex digit and would be
  // read as part of the escape.
  const uint8_t fixed[] = "\x0b" "Fetching...";
  memcpy(context.progressMessage, fixed, sizeof fixed);
  OpenTransferProgress(&context, &pw);
  ASSERT_NE(pw.window, 0u);
  EXPECT_TRUE(IsWindowVisible(pw.window));
  SetProgressMessageItem(&pw, 2);
  const uint8_t* shown = static_cast<const uint8_t*>(BlockData(pw.messageBlock));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown + 1), shown[0]), "Fetching...");
  // With the lock cleared by hand, the same window takes the next message.
  pw.messageLocked = 0;
  const uint8_t name[] = "file.txt";
  SetProgressMessageItemWith(&pw, 7, name, 8);
  shown = static_cast<const uint8_t*>(BlockData(pw.messageBlock));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown + 1), shown[0]), "Receiving file.txt");
  SetProgressTotal(&pw, 1000);
  pw.startTicks = 60;
  pw.lastTicks = 120;
  pw.done = 250;
  char line[200];
  ProgressTerminalLine(&pw, line, sizeof line);
  EXPECT_STREQ(line, "Receiving file.txt Bytes: 1000/250  Rate: 250  Time left: 00:00:03");
}

}  // namespace
