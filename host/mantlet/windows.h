// Windows of the platform layer: headless, on the screens of the device list.
//
// A window is a 32-bit number of the layer's window registry (0 is none); a number the layer did
// not issue, or one already closed, is refused: calls do nothing, queries answer 0 or false.
// Each window has a drawing port of its own (graphics.h) whose local coordinates start at the
// top left of the window's content, and whose pixels are the screen's: what a window draws is
// on the screen, clipped to the part of its content that no window in front of it covers.
// Parts that become visible (a window in front moves, hides or closes, the window grows or is
// shown) are erased and added to the window's update region, which update events report and
// BeginWindowUpdate/EndWindowUpdate serve. The layer draws each window's frame (border and
// title bar) itself.
//
// The list of windows runs from the frontmost; the frontmost visible window is the active one.
// Every window also has a native handle, a 32-bit number for the Windows calls of the runtime.
#pragma once

#include <cstdint>

#include "host/mantlet/api.h"
#include "host/mantlet/graphics.h"
#include "host/ostra.h"

extern "C" {

typedef uint32_t WindowRef;

// `behind` argument of the creation calls: in front of every window.
constexpr WindowRef kWindowInFront = 0xFFFFFFFFu;

// Window kinds (the frame a window gets).
enum : int16_t {
  kWindowDocument = 0,      // title bar, grow box
  kWindowModalBox = 1,      // double border, no title bar
  kWindowPlainBox = 2,      // one-pixel border
  kWindowShadowBox = 3,     // border with a shadow
  kWindowDocumentNoGrow = 4,
  kWindowMovableModal = 5,  // title bar, no grow box
  kWindowZoomDocument = 8,
  kWindowZoomNoGrow = 12,
  kWindowFloating = 14,     // a palette: small title bar, never the active document window
  kWindowRounded = 16,
};

// Part codes of FindWindowAtPoint.
enum : int16_t {
  kPartDesktop = 0,
  kPartMenuBar = 1,
  kPartSystemWindow = 2,
  kPartContent = 3,
  kPartDrag = 4,
  kPartGrow = 5,
  kPartGoAway = 6,
  kPartZoomIn = 7,
  kPartZoomOut = 8,
};

// A rectangle of the Windows calls: four 32-bit values left, top, right, bottom.
struct NativeRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// Creation. bounds is the content rectangle in global coordinates; title may be null. A plain
// window's port reports depth 1, a colour window's the screen's. Null when memory is short or
// bounds is empty.
MANTLET_API WindowRef NewColorWindow(const ShortRect* bounds, const uint8_t* title, bool visible,
                                     int16_t kind, WindowRef behind, bool goAwayBox,
                                     int32_t refCon);
MANTLET_API WindowRef NewPlainWindow(const ShortRect* bounds, const uint8_t* title, bool visible,
                                     int16_t kind, WindowRef behind, bool goAwayBox,
                                     int32_t refCon);
// Closing: the window leaves the screen and the list, its controls and port are freed. All
// three are the same call here (records are never the caller's storage).
MANTLET_API void FreeWindow(WindowRef window);
MANTLET_API void CloseWindowKeepStorage(WindowRef window);
MANTLET_API void CloseWindowRecord(WindowRef window);
MANTLET_API bool IsValidWindow(WindowRef window);

// The list.
MANTLET_API WindowRef FirstWindowInList(void);            // the frontmost, visible or not
MANTLET_API WindowRef NextWindowInList(WindowRef window); // the next one behind, 0 after the last
MANTLET_API WindowRef FrontmostWindow(void);              // the frontmost visible window
MANTLET_API WindowRef ActiveWindow(void);                 // the frontmost visible, not floating
MANTLET_API int32_t WindowCount(void);
// A cell that always holds the frontmost window of the list (0 when there is none), for the
// window-list field of the host's globals table.
MANTLET_API const WindowRef* WindowListHeadCell(void);

// Record fields.
MANTLET_API DrawingPort GetWindowPort(WindowRef window);
MANTLET_API WindowRef WindowOfPort(DrawingPort port);     // 0 for a port that is no window's
MANTLET_API int16_t GetWindowKind(WindowRef window);
MANTLET_API bool IsWindowVisible(WindowRef window);
MANTLET_API bool WindowHasGoAwayBox(WindowRef window);
MANTLET_API void GetWindowTitle(WindowRef window, uint8_t* title);  // empty for a bad window
MANTLET_API void SetWindowTitle(WindowRef window, const uint8_t* title);
MANTLET_API int32_t GetWindowRefCon(WindowRef window);
MANTLET_API void SetWindowRefCon(WindowRef window, int32_t refCon);
// The picture the window draws its content from (0 none). The window does not own it.
MANTLET_API BlockHandle GetWindowPicture(WindowRef window);
MANTLET_API void SetWindowPicture(WindowRef window, BlockHandle picture);
// A palette handle kept with the window; with update the whole content is invalidated.
MANTLET_API void SetWindowPalette(WindowRef window, BlockHandle palette, bool update);
MANTLET_API BlockHandle GetWindowPalette(WindowRef window);

// Geometry, global coordinates.
MANTLET_API void GetWindowContentRect(WindowRef window, ShortRect* r);
MANTLET_API void GetWindowStructureRect(WindowRef window, ShortRect* r);
// Copies into a region the caller made (NewRegion); the update region is in global coordinates.
MANTLET_API void GetWindowContentRegion(WindowRef window, RegionHandle out);
MANTLET_API void GetWindowStructureRegion(WindowRef window, RegionHandle out);
MANTLET_API void GetWindowUpdateRegion(WindowRef window, RegionHandle out);
MANTLET_API bool WindowNeedsUpdate(WindowRef window);

// Showing, moving, sizing, ordering.
MANTLET_API void RevealWindow(WindowRef window);
MANTLET_API void ShowOrHideWindow(WindowRef window, bool show);
// Moves the content's top left to global (h, v); with toFront the window is also raised.
MANTLET_API void PlaceWindow(WindowRef window, int16_t h, int16_t v, bool toFront);
// New content width and height; with update the parts that appear join the update region (the
// whole content always does for a window that has not drawn yet).
MANTLET_API void ChangeWindowSize(WindowRef window, int16_t width, int16_t height, bool update);
MANTLET_API void ActivateAndRaiseWindow(WindowRef window);  // to the front, shown, active
MANTLET_API void BringWindowToFront(WindowRef window);      // to the front, visibility kept
MANTLET_API void SendWindowBehind(WindowRef window, WindowRef behind);  // 0: to the back

// Updates, in the current port's window (local coordinates); nothing when it is no window.
MANTLET_API void AddRectToUpdate(const ShortRect* r);
MANTLET_API void AddRegionToUpdate(RegionHandle rgn);
MANTLET_API void RemoveRectFromUpdate(const ShortRect* r);
MANTLET_API void RemoveRegionFromUpdate(RegionHandle rgn);
// The same for a named window, local coordinates.
MANTLET_API void AddWindowRectToUpdate(WindowRef window, const ShortRect* r);
// Between these two, drawing in the window reaches only what was in its update region; the
// region is empty afterwards. A window that draws from a picture gets it drawn by Begin.
MANTLET_API void BeginWindowUpdate(WindowRef window);
MANTLET_API void EndWindowUpdate(WindowRef window);
// The window that the next update event would name: the frontmost visible one whose update
// region is not empty; 0 when none.
MANTLET_API WindowRef NextWindowToUpdate(void);
// Redraws every window's frame (after a test changed the screen behind the layer's back).
MANTLET_API void RedrawWindowFrames(void);

// Points.
// Global point -> part code; *window (may be null) gets the window hit, 0 on the desktop or the
// menu bar.
MANTLET_API int16_t FindWindowAtPoint(ShortPoint global, WindowRef* window);
// Local and global points: LocalPointToGlobal and GlobalPointToLocal of graphics.h; a window's
// port counts from its content's top left.
// A click in a window of the system (there are none here): nothing happens.
MANTLET_API void ForwardSystemWindowClick(const void* event, WindowRef window);

// Tracking with the mouse (the scripted mouse in tests). The button is down when they start.
// Drags the window's outline while the button is down; on release inside `limits` (global, may
// be null for the desktop) the window moves by the mouse's offset.
MANTLET_API void TrackWindowDrag(WindowRef window, ShortPoint start, const ShortRect* limits);
// Follows the grow box: the new size is the mouse's offset from start added to the content
// size, held within limits (top = least height, left = least width, bottom = most height,
// right = most width). Answers (height << 16) | width, or 0 when the size did not change. The
// window is not resized: the caller does that with ChangeWindowSize.
MANTLET_API int32_t TrackWindowGrow(WindowRef window, ShortPoint start, const ShortRect* limits);

// Drags a gray outline of the region (local to the current port) with the mouse from start
// (local), the mouse held within limit; axis 0 both ways, 1 horizontal only, 2 vertical only.
// Answers (dv << 16) | (dh & 0xFFFF), or kDragOutsideSlop when released outside slop.
constexpr int32_t kDragOutsideSlop = int32_t(0x80008000u);
MANTLET_API int32_t DragRegionOutline(RegionHandle region, ShortPoint start, const ShortRect* limit,
                                      const ShortRect* slop, int16_t axis);

// Native handles: 32-bit numbers for the Windows calls; 0 for a bad window or handle.
MANTLET_API uint32_t NativeHandleOfWindow(WindowRef window);
MANTLET_API WindowRef WindowOfNativeHandle(uint32_t handle);
// The structure rectangle of the window behind a native handle, in screen coordinates.
MANTLET_API bool GetNativeWindowRect(uint32_t handle, NativeRect* out);
MANTLET_API void NativeRectToRect(const NativeRect* in, ShortRect* out);   // values clamped
MANTLET_API void RectToNativeRect(const ShortRect* in, NativeRect* out);
// The frame-window message call of the host's document area: no document windows exist here,
// so every message answers 0.
MANTLET_API int32_t SendMdiClientMessage(uint32_t message, uint32_t wParam, int32_t lParam);

// Tests: closes every window.
MANTLET_API void CloseAllWindows(void);

}  // extern "C"
