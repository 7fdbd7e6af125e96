// Controls of the platform layer: push buttons, check boxes, radio buttons and scroll bars in a
// window, drawn into the window's pixels with the layer's drawing calls.
//
// A control is a 32-bit number of the control registry (0 is none); bad numbers are refused.
// Rectangles and points are local to the window's port. Closing a window frees its controls.
#pragma once

#include <cstdint>

#include "host/mantlet/api.h"
#include "host/mantlet/windows.h"
#include "host/ostra.h"

extern "C" {

typedef uint32_t ControlRef;

enum : int16_t {
  kControlPushButton = 0,
  kControlCheckBox = 1,
  kControlRadioButton = 2,
  kControlScrollBar = 16,
};

// Part codes.
enum : int16_t {
  kControlPartNone = 0,
  kControlPartButton = 10,
  kControlPartCheckBox = 11,   // also a radio button
  kControlPartUpArrow = 20,    // up, or left for a horizontal bar
  kControlPartDownArrow = 21,
  kControlPartPageUp = 22,
  kControlPartPageDown = 23,
  kControlPartThumb = 129,
};

// Highlight states: 0 active, a part code shows that part pressed, 255 inactive (dimmed, not hit).
enum : int16_t { kControlActive = 0, kControlInactive = 255 };

// Called while an arrow or page part of a scroll bar is held: once when the press starts and
// once a tick while it lasts, with the part under the mouse (0 while the mouse is off the part).
typedef void (*ControlActionProc)(ControlRef control, int16_t part);

// A scroll bar is vertical when its rectangle is higher than wide.
MANTLET_API ControlRef NewControlInWindow(WindowRef window, const ShortRect* bounds,
                                          const uint8_t* title, bool visible, int16_t value,
                                          int16_t minimum, int16_t maximum, int16_t kind,
                                          int32_t refCon);
MANTLET_API void FreeControl(ControlRef control);
MANTLET_API bool IsValidControl(ControlRef control);
MANTLET_API ControlRef FirstControlOfWindow(WindowRef window);   // in creation order
MANTLET_API ControlRef NextControlOfWindow(ControlRef control);

MANTLET_API void DrawWindowControls(WindowRef window);
MANTLET_API void DrawOneControl(ControlRef control);
MANTLET_API void ShowControl(ControlRef control);
MANTLET_API void HideControl(ControlRef control);
MANTLET_API bool IsControlVisible(ControlRef control);
MANTLET_API void MoveControlTo(ControlRef control, int16_t h, int16_t v);
MANTLET_API void ResizeControl(ControlRef control, int16_t width, int16_t height);
MANTLET_API void GetControlRect(ControlRef control, ShortRect* r);
MANTLET_API WindowRef GetControlWindow(ControlRef control);
MANTLET_API int16_t GetControlKind(ControlRef control);

// Values are held within minimum..maximum; setting them redraws the control.
MANTLET_API int16_t GetControlValue(ControlRef control);
MANTLET_API void SetControlValue(ControlRef control, int16_t value);
MANTLET_API int16_t GetControlMinimum(ControlRef control);
MANTLET_API void SetControlMinimum(ControlRef control, int16_t minimum);
MANTLET_API int16_t GetControlMaximum(ControlRef control);
MANTLET_API void SetControlMaximum(ControlRef control, int16_t maximum);
MANTLET_API void GetControlTitle(ControlRef control, uint8_t* title);
MANTLET_API void SetControlTitle(ControlRef control, const uint8_t* title);
MANTLET_API int32_t GetControlRefCon(ControlRef control);
MANTLET_API void SetControlRefCon(ControlRef control, int32_t refCon);
MANTLET_API void SetControlAction(ControlRef control, ControlActionProc action);

MANTLET_API void HighlightControl(ControlRef control, int16_t part);
MANTLET_API int16_t GetControlHighlight(ControlRef control);

// The visible, active control of the window under a local point and the part hit; 0 and
// *control = 0 when none.
MANTLET_API int16_t ControlPartAtPoint(WindowRef window, ShortPoint local, ControlRef* control);
// Follows the mouse from a press at start (local) until the button is released. Buttons and
// boxes show pressed while the mouse is inside; scroll-bar arrows and pages call the action
// (or the control's own, when action is null); the thumb is dragged and sets the value on
// release. Answers the part when released inside it (the thumb: 129 when the value changed or
// not), else 0. Values of check boxes and radio buttons are the caller's to change.
MANTLET_API int16_t TrackControlPress(ControlRef control, ShortPoint start,
                                      ControlActionProc action);

}  // extern "C"
