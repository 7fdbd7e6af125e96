// The progress window of transfers, drawn with the platform layer's window, control and
// drawing operations. Every drawing operation first checks that the window exists and saves
// and restores the current port with its text state.
#include "plugins/corvid/progress.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "host/mantlet/clock.h"
#include "host/mantlet/controls.h"
#include "host/mantlet/events.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"
#include "host/mantlet/windows.h"
#include "plugins/corvid/context.h"
#include "plugins/corvid/drawing.h"
#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/status_texts.h"

namespace corvid {

namespace {

// Shows the progress of a transfer in a window and, on a terminal, as one rewritten line.
// InitProgressWindow must come first, since the other functions test fields it sets to zero; then
// the window is opened, SetProgressTotal chooses between bar and barber pole, and each
// SetProgressDone stores count and time and redraws. ProgressFigures turns those fields into text
// for both window and terminal, so the two agree. The lower-case drawing helpers expect the
// window's port to be current, which the public functions arrange with InWindowPort. The width
// leaves 10 pixels on each side of contents laid out from 10 to 285.
constexpr int16_t kWindowWidth = 295;

// The stripes of the barber pole: 16 rows of two bytes, eight pixels black, eight white.
const uint8_t kBarberImage[32] = {0x00, 0xFF, 0x80, 0x7F, 0xC0, 0x3F, 0xE0, 0x1F, 0xF0, 0x0F, 0xF8,
                                  0x07, 0xFC, 0x03, 0xFE, 0x01, 0xFF, 0x00, 0x7F, 0x80, 0x3F, 0xC0,
                                  0x1F, 0xE0, 0x0F, 0xF0, 0x07, 0xF8, 0x03, 0xFC, 0x01, 0xFE};

// Saves the port and its text state, makes the window's port current; restores on leaving.
class InWindowPort {
 public:
  // The old port is read in the initialiser, before the switch; the text state is saved after it,
  // so it is the window port's own state that is kept.
  explicit InWindowPort(WindowRef window) : saved_(GetCurrentDrawingPort()) {
    SetCurrentDrawingPort(GetWindowPort(window));
    SavePortText(&text_);
  }
  // Undoes the constructor in reverse order: the text state must go back while the window's port
  // is still current, or it would land in the caller's port.
  ~InWindowPort() {
    RestorePortText(&text_);
    SetCurrentDrawingPort(saved_);
  }

 private:
  DrawingPort saved_;
  PortTextState text_;
};

void useFont(int16_t font, int16_t size, int16_t style) {
  SetTextFont(font);
  SetTextSize(size);
  SetTextStyle(style);
}

// Measures whatever font the current port has, so useFont must run first; the same holds for
// ascent() and cWidth().
int16_t lineHeight() {
  FontMetrics m{};
  GetCurrentFontMetrics(&m);
  return int16_t(m.ascent + m.descent + m.leading);
}

int16_t ascent() {
  FontMetrics m{};
  GetCurrentFontMetrics(&m);
  return m.ascent;
}

int16_t cWidth(const char* text) { return TextBytesWidth(text, 0, int16_t(strlen(text))); }

void item(const ProgressWindow* pw, int16_t n, uint8_t* out) { ReadListItem(kListProgress, n, out); (void)pw; }

bool colourScreen() { return GetDevicePixelDepth(MainGraphicsDevice()) >= 4; }

// Text is drawn from its baseline, so the pen goes down by the ascent to make the top of the
// letters meet the top of the rectangle.
void drawAt(const ShortRect& r, const void* text, int16_t length) {
  MovePenTo(r.left, int16_t(r.top + ascent()));
  DrawTextBytes(text, 0, length);
}

// Clips to the message line so that a long message cannot run over the frame, then erases before
// drawing because a shorter message would leave the tail of the old one. The stored block is a
// Pascal string: m[0] is the length and the text starts at m + 1.
void drawMessage(ProgressWindow* pw) {
  useFont(SystemFontNumber(), 12, 0);
  RegionHandle clip = NewRegion();
  if (clip) GetClipRegion(clip);
  SetClipRect(&pw->messageRect);
  EraseRectArea(&pw->messageRect);
  if (pw->messageBlock) {
    const uint8_t* m = static_cast<const uint8_t*>(BlockData(pw->messageBlock));
    if (m) drawAt(pw->messageRect, m + 1, m[0]);
  }
  if (clip) {
    SetClipRegion(clip);
    FreeRegion(clip);
  }
}

void drawLabels(ProgressWindow* pw) {
  useFont(ApplicationFontNumber(), 9, kStyleBold);
  const ShortRect* rects[3] = {&pw->line1Rect, &pw->line2Rect, &pw->line3Rect};
  for (int i = 0; i < 3; i++) {
    uint8_t label[256];
    item(pw, int16_t(9 + i), label);
    drawAt(*rects[i], label + 1, label[0]);
  }
}

// Erases only the part of each line to the right of its label, so labels need no redrawing with
// every report, and a figure that got shorter leaves no old digits behind.
void drawFigures(ProgressWindow* pw) {
  useFont(ApplicationFontNumber(), 9, 0);
  char lines[3][64];
  ProgressFigures(pw, lines[0], lines[1], lines[2]);
  const ShortRect* rects[3] = {&pw->line1Rect, &pw->line2Rect, &pw->line3Rect};
  int16_t widths[3] = {pw->labelWidth1, pw->labelWidth2, pw->labelWidth3};
  for (int i = 0; i < 3; i++) {
    ShortRect area = *rects[i];
    area.left = int16_t(area.left + widths[i]);
    EraseRectArea(&area);
    if (lines[i][0]) drawAt(area, lines[i], int16_t(strlen(lines[i])));
  }
}

// Draws either the moving stripes or the filled part, inside a one-pixel black frame. Pen and both
// colours are saved first and put back at the end, since InWindowPort restores only the port and
// its text state.
void drawBar(ProgressWindow* pw) {
  bool colour = colourScreen();
  PenState pen;
  SavePenState(&pen);
  ResetPen();
  RGBColor fore, back;
  GetForeColorRGB(&fore);
  GetBackColorRGB(&back);
  const RGBColor black{0, 0, 0}, dark{0x5555, 0x5555, 0x5555}, light{0xCCCC, 0xCCCC, 0xFFFF};
  SetForeColorRGB(&black);
  FrameRectangle(&pw->barRect);
  ShortRect inner = pw->barRect;
  InsetRectBy(&inner, 1, 1);
  int16_t width = int16_t(inner.right - inner.left), height = int16_t(inner.bottom - inner.top);
  if (pw->barberPole) {
    if (colour) SetBackColorRGB(&light);
    PixelMap source{};
    source.baseAddress = const_cast<uint8_t*>(kBarberImage);
    source.rowBytes = 2;
    source.bounds = ShortRect{0, 0, 16, 16};
    source.pixelSize = 1;
    source.componentSize = 1;
    source.componentCount = 1;
    const PixelMap* port = GetPortPixelMap(GetCurrentDrawingPort());
    // The stripe image has 16 rows, so a taller bar would read past it; the bar as laid out is 11
    // high, 9 inside the frame.
    int16_t rows = height > 16 ? 16 : height;
    int16_t h = inner.left;
    int16_t p = pw->barberPhase;
    // The phase shifts the stripes right. With phase 4, the last four columns of the image (12 to
    // 16) fill the left edge, and whole tiles follow from there, so the pattern joins without a
    // seam.
    if (p > 0) {
      int16_t w = p < width ? p : width;
      ShortRect from{0, int16_t(16 - p), rows, int16_t(16 - p + w)};
      ShortRect to{inner.top, h, int16_t(inner.top + rows), int16_t(h + w)};
      CopyBitsWithMode(&source, port, &from, &to, kModeSrcCopy, 0);
      h = int16_t(h + w);
    }
    // The last tile is cut to what is left: an inner width of 273 at phase 4 leaves 269 pixels,
    // which is 16 full tiles and one of 13.
    while (h < inner.right) {
      int16_t w = int16_t(inner.right - h) < 16 ? int16_t(inner.right - h) : int16_t(16);
      ShortRect from{0, 0, rows, w};
      ShortRect to{inner.top, h, int16_t(inner.top + rows), int16_t(h + w)};
      CopyBitsWithMode(&source, port, &from, &to, kModeSrcCopy, 0);
      h = int16_t(h + w);
    }
  } else {
    int32_t filled = 0;
    // The order of these tests matters: a total of 0 never reaches the division, and a count
    // beyond the total fills the bar without running over it. The product is formed in 64 bits
    // because at a width of 273 it passes 32 bits from about 15.7 million bytes. For 250 of 1000
    // bytes, 250 * 273 / 1000 gives 68 pixels.
    if (pw->done == 0)
      filled = 0;
    else if (pw->done >= pw->total)
      filled = width;
    else
      filled = int32_t(uint64_t(pw->done) * uint64_t(width) / pw->total);
    ShortRect part = inner;
    part.right = int16_t(inner.left + filled);
    // In colour the two parts are painted side by side, with no erasing between them; in black and
    // white the rest must be erased first.
    if (colour) {
      ShortRect rest = inner;
      rest.left = part.right;
      SetForeColorRGB(&dark);
      if (filled > 0) PaintRectWithPen(&part);
      SetForeColorRGB(&light);
      if (rest.left < rest.right) PaintRectWithPen(&rest);
    } else if (filled > 0) {
      PaintRectWithPen(&part);
    }
  }
  SetForeColorRGB(&fore);
  SetBackColorRGB(&back);
  RestorePenState(&pen);
}

// The progress line for a person watching a long transfer in a terminal: at most one a tick,
// and the last one always.
void writeTerminalLine(ProgressWindow* pw) {
  // Output redirected to a file or pipe gets no progress lines, only a real terminal does.
  if (!isatty(2)) return;
  uint32_t now = CurrentTicks();
  bool last = pw->total != 0 && pw->done >= pw->total;
  // The terminalLine test lets the first line through even if its tick equals the zeroed
  // lineTicks; the last test lets the final count through even within the same tick.
  if (pw->terminalLine && now == pw->lineTicks && !last) return;
  pw->lineTicks = now;
  char line[200];
  ProgressTerminalLine(pw, line, sizeof line);
  // The carriage return goes back to the start of the same line, and the padding to 79 columns
  // covers what a longer earlier line left there.
  fprintf(stderr, "\r%-79s", line);
  fflush(stderr);
  pw->terminalLine = 1;
}

}  // namespace

void InitProgressWindow(ProgressWindow* pw) {
  memset(pw, 0, sizeof *pw);
  pw->stringsId = MappedResourceNumber(FourCC("STR#"), kListProgress);
}

void OpenProgressWindow(ProgressWindow* pw, int16_t left, int16_t top, const uint8_t* title,
                        const uint8_t* cancelTitle) {
  // The layout is measured in a port of the screen, the fonts as the window will have them.
  DrawingPort saved = GetCurrentDrawingPort();
  // Fonts are measured before the window exists, because its height depends on them. If no port
  // can be opened, the current one serves, and its text state is saved and restored for that
  // reason.
  DrawingPort measure = OpenColorDrawingPort();
  if (measure) SetCurrentDrawingPort(measure);
  PortTextState text;
  SavePortText(&text);
  useFont(SystemFontNumber(), 12, 0);
  int16_t h12 = lineHeight();
  pw->messageRect = ShortRect{10, 10, int16_t(h12 + 10), 285};
  pw->barRect = ShortRect{int16_t(pw->messageRect.bottom + 2), 10,
                          int16_t(pw->messageRect.bottom + 2 + 11), 285};
  // The button is as wide as its title plus 20 pixels, but at least 80: a title of 45 pixels gives
  // 80, one of 70 gives 90.
  int16_t buttonWidth = int16_t(PascalStringWidth(cancelTitle) + 20);
  if (buttonWidth < 80) buttonWidth = 80;
  useFont(ApplicationFontNumber(), 9, kStyleBold);
  int16_t h9 = lineHeight();
  uint8_t label[256];
  item(pw, 9, label);
  pw->labelWidth1 = PascalStringWidth(label);
  item(pw, 10, label);
  pw->labelWidth2 = PascalStringWidth(label);
  item(pw, 11, label);
  pw->labelWidth3 = PascalStringWidth(label);
  SetTextStyle(0);
  int16_t d = cWidth("8888888888"), t = cWidth("88:88:88");
  int16_t top1 = int16_t(pw->barRect.bottom + 3);
  pw->line1Rect = ShortRect{top1, 10, int16_t(top1 + h9),
                            int16_t(10 + pw->labelWidth1 + cWidth("/") + 2 * d)};
  int16_t top2 = int16_t(pw->line1Rect.bottom + 1);
  pw->line2Rect = ShortRect{top2, 10, int16_t(top2 + h9), int16_t(10 + pw->labelWidth2 + d)};
  int16_t top3 = int16_t(pw->line2Rect.bottom + 1);
  pw->line3Rect = ShortRect{top3, 10, int16_t(top3 + h9), int16_t(10 + pw->labelWidth3 + t)};
  int16_t height = int16_t(pw->line3Rect.bottom + 5);
  pw->buttonRect = ShortRect{int16_t(height - 30), int16_t(285 - buttonWidth),
                             int16_t(height - 10), 285};
  RestorePortText(&text);
  SetCurrentDrawingPort(saved);
  if (measure) CloseColorDrawingPort(measure);

  ShortRect screen;
  MainScreenBounds(&screen);
  int32_t sw = screen.right - screen.left, sh = screen.bottom - screen.top;
  // Rounds down for negative values too, where plain division would round towards zero: -5 gives
  // -3, not -2. This matters when the screen is smaller than the window.
  auto floorHalf = [](int32_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
  if (left < 0) left = int16_t(floorHalf(sw - kWindowWidth));
  // The centring counts 20 pixels above the contents, the same 20 that bounds.top adds below. On a
  // screen 600 high with contents of 100, top becomes 240 and the contents start at 260.
  if (top < 0) top = int16_t(floorHalf(sh - (height + 20)));
  ShortRect bounds;
  bounds.top = int16_t(screen.top + top + 20);
  bounds.left = int16_t(screen.left + left);
  bounds.bottom = int16_t(bounds.top + height);
  bounds.right = int16_t(bounds.left + kWindowWidth);
  pw->window = NewColorWindow(&bounds, title, false, kWindowMovableModal, kWindowInFront, false, 0);
  if (pw->window && cancelTitle && cancelTitle[0] > 0)
    pw->cancelButton = NewControlInWindow(pw->window, &pw->buttonRect, cancelTitle, true, 0, 0, 1,
                                          kControlPushButton, 0);
}

// The message \"*\" means that the caller gave none, so transfer messages may appear. Any other
// message is set before the lock, since SetProgressMessage ignores calls once messageLocked is
// set. The window is revealed only after that, and then drawn in full.
void OpenTransferProgress(ToolkitContext* context, ProgressWindow* pw) {
  OpenProgressWindow(pw, context->progressLeft, context->progressTop, context->progressTitle,
                     context->cancelTitle);
  const uint8_t* m = context->progressMessage;
  if (!(m[0] == 1 && m[1] == '*')) {
    SetProgressMessage(pw, m);
    pw->messageLocked = 1;
  }
  if (pw->window) RevealWindow(pw->window);
  DrawProgressWindow(pw);
}

// Changes only the fields; the bar and figures follow at the next drawing.
void SetProgressTotal(ProgressWindow* pw, uint32_t total) {
  pw->total = total;
  pw->barberPole = total == 0;
}

void SetProgressDone(ProgressWindow* pw, uint32_t done) {
  if (!pw->window) return;
  InWindowPort in(pw->window);
  pw->lastTicks = CurrentTicks();
  // The first report starts the clock, so start and latest time are equal then and the rate is 0
  // until a later tick.
  if (pw->startTicks == 0) pw->startTicks = pw->lastTicks;
  // A repeated count redraws the window but writes no terminal line, except for 0, so that a
  // transfer shows a line from its very start.
  bool moved = pw->done != done || done == 0;
  pw->done = done;
  drawFigures(pw);
  drawBar(pw);
  if (moved) writeTerminalLine(pw);
}

// Keeps a copy of the message, length byte included, for later redraws and the terminal line.
// Without a window, or once a caller's message is locked, the call does nothing; if memory runs
// out it returns before copying or drawing.
void SetProgressMessage(ProgressWindow* pw, const uint8_t* message) {
  if (!pw->window || pw->messageLocked) return;
  int32_t size = message[0] + 1;
  if (pw->messageBlock) {
    if (ResizeRelocatableBlock(pw->messageBlock, size) != 0) return;
  } else {
    pw->messageBlock = AllocRelocatableBlock(size);
    if (!pw->messageBlock) return;
  }
  // The data address is fetched only after the resize, because a relocatable block may move when
  // its size changes.
  memcpy(BlockData(pw->messageBlock), message, size_t(size));
  InWindowPort in(pw->window);
  drawMessage(pw);
}

void SetProgressMessageItem(ProgressWindow* pw, int16_t n) {
  uint8_t text[256];
  ReadListItem(kListProgress, n, text);
  SetProgressMessage(pw, text);
}

void SetProgressMessageItemWith(ProgressWindow* pw, int16_t n, const uint8_t* bytes,
                                int32_t count) {
  uint8_t text[256];
  ReadListItem(kListProgress, n, text);
  // A Pascal string holds at most 255 bytes, so the addition is cut to the room left: after the 10
  // bytes of \"Receiving \" at most 245 bytes of a file name fit. A negative count adds nothing.
  int32_t room = 255 - text[0];
  if (count > room) count = room;
  if (count > 0) memcpy(text + 1 + text[0], bytes, size_t(count));
  text[0] = uint8_t(text[0] + (count > 0 ? count : 0));
  SetProgressMessage(pw, text);
}

void DrawProgressWindow(ProgressWindow* pw) {
  if (!pw->window) return;
  InWindowPort in(pw->window);
  DrawWindowControls(pw->window);
  drawMessage(pw);
  drawLabels(pw);
  drawFigures(pw);
  drawBar(pw);
}

void AnimateProgressWindow(ProgressWindow* pw) {
  if (!pw || !pw->window) return;
  uint32_t now = CurrentTicks();
  // The signed difference keeps working when the tick counter wraps: from 0xFFFFFFFF to 1 it is 2,
  // so the animation goes on.
  if (int32_t(now - pw->lastAnimationTicks) <= 0) return;  // at most one step a tick
  pw->barberPhase = int16_t((pw->barberPhase + 4) % 16);
  {
    InWindowPort in(pw->window);
    drawBar(pw);
  }
  pw->lastAnimationTicks = now;
}

void FlashCancelButton(ProgressWindow* pw) {
  if (!pw || !pw->cancelButton) return;
  HighlightControl(pw->cancelButton, 10);
  WaitTicks(8);
  HighlightControl(pw->cancelButton, 0);
}

// The press is given in screen coordinates and is converted with the window's port current, as the
// control calls work in that window. Only a press that begins on the Cancel button is tracked; a
// zero result of the tracking means no cancel.
bool ProgressClickCancels(ProgressWindow* pw, ShortPoint where) {
  if (!pw || !pw->window || !pw->cancelButton) return false;
  InWindowPort in(pw->window);
  GlobalPointToLocal(&where);
  ControlRef hit = 0;
  int16_t part = ControlPartAtPoint(pw->window, where, &hit);
  if (part == 0 || hit != pw->cancelButton) return false;
  return TrackControlPress(hit, where, nullptr) != 0;
}

// Each handle is set to zero once released, so a second call finds nothing to do. A terminal line
// gets its line end here, so that later output starts on a fresh line.
void CloseProgressWindow(ProgressWindow* pw) {
  if (pw->window) CloseWindowKeepStorage(pw->window);
  pw->window = 0;
  pw->cancelButton = 0;
  if (pw->messageBlock) FreeRelocatableBlock(pw->messageBlock);
  pw->messageBlock = 0;
  if (pw->terminalLine) {
    fputc('\n', stderr);
    fflush(stderr);
    pw->terminalLine = 0;
  }
}

uint32_t ProgressRate(const ProgressWindow* pw) {
  // Whole seconds would divide by zero within the first second; ticks never do.
  if (pw->startTicks >= pw->lastTicks) return 0;
  // Unsigned subtraction gives the right span even if ticks are large, and there are 60 ticks to a
  // second: 30000 bytes in 90 ticks give 20000 bytes a second. The product is 64 bits wide, as 60
  // times a large count would not fit in 32.
  uint64_t ticks = pw->lastTicks - pw->startTicks;
  return uint32_t(uint64_t(pw->done) * 60 / ticks);
}

// Each buffer must hold 64 bytes. A figure that cannot be given stays an empty string, which
// drawFigures leaves blank.
void ProgressFigures(const ProgressWindow* pw, char* line1, char* line2, char* line3) {
  line1[0] = line2[0] = line3[0] = 0;
  if (pw->barberPole)
    snprintf(line1, 64, "%lu", (unsigned long)pw->done);
  else if (pw->total != 0)
    snprintf(line1, 64, "%lu/%lu", (unsigned long)pw->total, (unsigned long)pw->done);
  uint32_t rate = ProgressRate(pw);
  if (rate != 0) snprintf(line2, 64, "%lu", (unsigned long)rate);
  if (pw->barberPole) {
    uint8_t text[256];
    ReadListItem(kListProgress, 12, text);
    memcpy(line3, text + 1, text[0] < 63 ? text[0] : 63);
    line3[text[0] < 63 ? text[0] : 63] = 0;
  } else if (rate != 0 && pw->total >= pw->done) {
    uint32_t s = (pw->total - pw->done) / rate;
    snprintf(line3, 64, "%02u:%02u:%02u", unsigned(s / 3600 % 100), unsigned(s / 60 % 60),
             unsigned(s % 60));
  }
}

void ProgressTerminalLine(const ProgressWindow* pw, char* out, int32_t capacity) {
  // One host byte can become up to three bytes in UTF-8, hence three times the length of a Pascal
  // string.
  char message[256 * 3] = "";
  if (pw->messageBlock) {
    const uint8_t* m = static_cast<const uint8_t*>(BlockData(pw->messageBlock));
    if (m) {
      int32_t n = HostTextToUtf8(m + 1, m[0], message, int32_t(sizeof message));
      message[n < int32_t(sizeof message) ? n : int32_t(sizeof message) - 1] = 0;
    }
  }
  char f1[64], f2[64], f3[64];
  ProgressFigures(pw, f1, f2, f3);
  uint8_t l[3][256];
  for (int i = 0; i < 3; i++) ReadListItem(kListProgress, int16_t(9 + i), l[i]);
  // The labels are Pascal strings without a closing zero, so each is printed with its length byte
  // as the precision.
  snprintf(out, size_t(capacity), "%s %.*s %s  %.*s %s  %.*s %s", message, l[0][0], l[0] + 1, f1,
           l[1][0], l[1] + 1, f2, l[2][0], l[2] + 1, f3);
}

}  // namespace corvid
