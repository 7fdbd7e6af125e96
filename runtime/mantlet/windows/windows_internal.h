// What the window, control, dialog, menu and text-editing files share inside the layer.
#pragma once

#include <cstdint>
#include <string>

#include "host/mantlet/events.h"
#include "host/mantlet/windows.h"
#include "runtime/mantlet/graphics/gfx.h"

namespace mantlet::windows {

// Saves the current port, the given port's clip, pen and text state, and makes it current;
// the destructor puts everything back.
class PortScope {
 public:
  explicit PortScope(DrawingPort port);
  ~PortScope();
  PortScope(const PortScope&) = delete;
  PortScope& operator=(const PortScope&) = delete;
  bool ok() const { return port_ != nullptr; }

 private:
  DrawingPort saved_ = 0;
  GraphicsDevice savedDevice_ = 0;
  gfx::Port* port_ = nullptr;
  gfx::Rgn clip_;
  PenState pen_{};
  RGBColor fore_{}, back_{};
  int16_t font_ = 0, size_ = 0, style_ = 0, mode_ = 0;
};

// The screen's port (global coordinates) and its bounds.
DrawingPort ScreenPort();
gfx::IRect ScreenBounds();

// The visible part of a window's content, global coordinates (empty when hidden or bad).
gfx::Rgn VisibleContent(WindowRef window);
// Local <-> global offset of a window's port: global = local + (dh, dv).
bool LocalOffset(WindowRef window, int32_t* dh, int32_t* dv);

// The areas that hang things on windows (controls, dialogs, text editing) register a hook that
// is called before a window closes; registration happens at load time.
typedef void (*CloseHook)(WindowRef window);
bool RegisterCloseHook(CloseHook hook);

}  // namespace mantlet::windows

namespace mantlet::input {

// One tick of a tracking loop: under a scripted mouse it lets the script's time move on.
void TrackingTick();
bool Scripted();
// Calls the exhausted-script handler (default: message and abort) with the place that found it.
// Returns only when it answered the loop as cancelled (SetScriptExhaustedCancels).
// `escape` false: a tracking loop, which the released button ends without a key.
void ScriptExhausted(const std::string& where);
void ScriptExhausted(const std::string& where, bool escape);
// For the event wait: an update event of the windows when the mask takes one; the mouse and
// modifiers of a null event; the bookkeeping of waits that found nothing under a used-up script.
bool TakeWindowEvent(uint16_t mask, InputEvent* event);
void FillMouse(InputEvent* event);
void NoteEventTaken();
void NoteEmptyWait(uint32_t ticks);

}  // namespace mantlet::input
