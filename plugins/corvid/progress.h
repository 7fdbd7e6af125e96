// The progress window of file transfers: a message line, a bar (a moving barber pole while the
// total is unknown), three labelled figures and a Cancel button. It never takes the event loop:
// the idle routine feeds it clicks and keys and ticks its animation between socket polls. When
// the process's standard error is a terminal, the figures also go there as one progress line.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace corvid {

struct ToolkitContext;

struct ProgressWindow {
  uint32_t window;         // 0 until opened and after closing
  uint32_t cancelButton;   // 0 when there is no Cancel button
  BlockHandle messageBlock;  // the current message, a PascalString; 0 until one is set
  int16_t labelWidth1, labelWidth2, labelWidth3;
  ShortRect messageRect, line1Rect, line2Rect, line3Rect, barRect, buttonRect;
  uint32_t startTicks;     // ticks of the first progress report (0 before)
  uint32_t lastTicks;      // ticks of the latest report
  uint32_t done;           // bytes so far
  uint32_t total;          // bytes expected, 0 when unknown
  int16_t stringsId;
  uint8_t messageLocked;   // a caller-given message stays; transfer messages are ignored
  uint8_t barberPole;      // true while the total is unknown
  uint32_t lastAnimationTicks;
  int16_t barberPhase;     // 0, 4, 8 or 12
  uint8_t terminalLine;    // a progress line was written to the terminal and wants ending
  uint32_t lineTicks;      // ticks of the latest terminal line
};

void InitProgressWindow(ProgressWindow* pw);
// Creates the window invisible; a negative left or top centres it on the main screen.
void OpenProgressWindow(ProgressWindow* pw, int16_t left, int16_t top, const uint8_t* title,
                        const uint8_t* cancelTitle);
// Opens with the context's settings, sets a caller-given message, shows and draws.
void OpenTransferProgress(ToolkitContext* context, ProgressWindow* pw);
void SetProgressTotal(ProgressWindow* pw, uint32_t total);
void SetProgressDone(ProgressWindow* pw, uint32_t done);
void SetProgressMessage(ProgressWindow* pw, const uint8_t* message);
void SetProgressMessageItem(ProgressWindow* pw, int16_t item);
void SetProgressMessageItemWith(ProgressWindow* pw, int16_t item, const uint8_t* bytes,
                                int32_t count);
void DrawProgressWindow(ProgressWindow* pw);
void AnimateProgressWindow(ProgressWindow* pw);
void FlashCancelButton(ProgressWindow* pw);
// True when a press at the global point is released on the Cancel button.
bool ProgressClickCancels(ProgressWindow* pw, ShortPoint where);
void CloseProgressWindow(ProgressWindow* pw);

// The figures as the window shows them: bytes per second (0 before a second report) and the
// three figure texts, zero-terminated.
uint32_t ProgressRate(const ProgressWindow* pw);
void ProgressFigures(const ProgressWindow* pw, char* line1, char* line2, char* line3);
// The terminal's progress line (no line end), zero-terminated into at most `capacity` bytes.
void ProgressTerminalLine(const ProgressWindow* pw, char* out, int32_t capacity);

}  // namespace corvid
