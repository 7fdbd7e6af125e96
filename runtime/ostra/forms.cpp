// Host forms: areas of plug-ins in a window, their events and replies.
#include "runtime/ostra/forms.h"

#include <cstring>

#include "host/mantlet/clock.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/input.h"

namespace ostra {

namespace {

// Only A to Z are folded, so "Name" matches "NAME", while bytes above 127 have to be equal as they
// stand.
bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x + 32);
    if (y >= 'A' && y <= 'Z') y = char(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The form's port is current while an area procedure runs; the one before comes back after.
class CurrentPort {
 public:
  explicit CurrentPort(WindowRef w) {
    GetCurrentDrawingWorld(&saved_, &device_);
    // A window without a port changes nothing: the area procedure then runs with the port that was
    // current before.
    if (DrawingPort p = GetWindowPort(w)) SetCurrentDrawingPort(p);
  }
  ~CurrentPort() {
    // The saved port may have gone while the procedure ran, so it is checked before it becomes
    // current again.
    if (saved_ && IsValidDrawingPort(saved_)) SetCurrentDrawingWorld(saved_, device_);
  }
  CurrentPort(const CurrentPort&) = delete;
  CurrentPort& operator=(const CurrentPort&) = delete;

 private:
  DrawingPort saved_ = 0;
  GraphicsDevice device_ = 0;
};

}  // namespace

Form::Form(Host& host, const ShortRect& bounds, const std::string& title) : host_(host) {
  uint8_t t[256];
  // The window call takes a length byte followed by the text, so a title of 300 bytes is cut to
  // its first 255.
  t[0] = uint8_t(std::min<size_t>(title.size(), 255));
  std::memcpy(t + 1, title.data(), t[0]);
  window_ = NewColorWindow(&bounds, t, true, kWindowDocument, kWindowInFront, true, 0);
}

Form::~Form() {
  // The window has to exist still, because Send makes its port current for the last event of each
  // area.
  for (int32_t i = 0; i < AreaCount(); ++i) Send(i, kAreaDestroyed, 0);
  if (window_) FreeWindow(window_);
}

// Names need not be unique; of several equal ones the area added first is found.
int32_t Form::FindArea(const std::string& name) const {
  for (size_t i = 0; i < areas_.size(); ++i)
    if (sameName(areas_[i].name, name)) return int32_t(i);
  return -1;
}

int32_t Form::AddArea(Plugin& plugin, int32_t selector, const std::string& name,
                      const ShortRect& rect) {
  FormArea a;
  a.name = name.substr(0, 255);
  a.rect = rect;
  a.plugin = &plugin;
  a.selector = selector;
  areas_.push_back(a);
  // The index is taken before any event goes out, since a nested call may add further areas and
  // change the count.
  int32_t index = AreaCount() - 1;
  Send(index, kAreaCreated, 0);
  Send(index, kAreaInit, 0);
  AddWindowRectToUpdate(window_, &rect);
  // A focus_ of -1 means that no area has the focus, so areas added later leave it where it is.
  if (focus_ < 0) {
    focus_ = index;
    Send(index, kAreaFocusIn, 0);
  }
  return index;
}

// The procedure gets pointers to local copies and answers by overwriting the event's message, so a
// message it leaves alone comes back as the reply. A bad index or a plug-in without an entry gives
// 112 with no call and no entry in replies_.
int32_t Form::Send(int32_t index, int16_t code, int32_t message, const ShortPoint* where,
                   uint16_t modifiers) {
  if (index < 0 || index >= AreaCount()) return kReplyNotUsed;
  FormArea& a = areas_[size_t(index)];
  if (!a.plugin || !a.plugin->entry) return kReplyNotUsed;
  AreaEvent ev{};
  ev.what = code;
  ev.message = message;
  ev.when = int32_t(CurrentTicks());
  if (where) {
    ev.where = *where;
  } else {
    GetGlobalMouseLocation(&ev.where);
  }
  // Zero stands for "not given" and is replaced by the modifier keys held now.
  ev.modifiers = modifiers ? modifiers : CurrentModifierFlags();
  ShortRect rect = a.rect;
  uint8_t name[256];
  name[0] = uint8_t(a.name.size());
  std::memcpy(name + 1, a.name.data(), a.name.size());
  // The procedure may change this cell, for example to keep its own block; the new value goes back
  // into the area after the call.
  int32_t handle = a.handle;
  void* params[4] = {&ev, &rect, name, &handle};
  ResultCell result{};
  {
    CurrentPort port(window_);
    host_.CallPlugin(*a.plugin, a.selector, params, &result);
  }
  // The area may have been destroyed by a nested call; the vector may have moved.
  if (index < AreaCount()) areas_[size_t(index)].handle = handle;
  replies_.push_back(Reply{index, code, ev.message});
  return ev.message;
}

int32_t Form::areaAt(ShortPoint local) const {
  // The search runs from the last area to the first, so where two overlap the one added later gets
  // the point.
  for (int32_t i = AreaCount() - 1; i >= 0; --i)
    if (PointInRect(local, &areas_[size_t(i)].rect)) return i;
  return -1;
}

bool Form::SetFocus(int32_t index) {
  // An index out of range is refused, and asking for the area that already has the focus succeeds
  // without sending events.
  if (index == focus_ || index < 0 || index >= AreaCount()) return index == focus_;
  // The old area is asked while focus_ still names it, so a refusal leaves everything unchanged.
  // Replies other than 103 do not stop the move.
  if (focus_ >= 0 && Send(focus_, kAreaFocusOut, 0) == kReplyFocusRefused) return false;
  focus_ = index;
  Send(index, kAreaFocusIn, 0);
  return true;
}

void Form::moveFocus(int32_t step) {
  if (AreaCount() < 2) return;
  // Adding the count keeps the sum from going negative: with three areas, a step of -1 from area 0
  // gives (0 - 1 + 3) % 3 = 2, and a step of 1 from area 2 gives 0.
  int32_t next = ((focus_ < 0 ? 0 : focus_) + step + AreaCount()) % AreaCount();
  SetFocus(next);
}

bool Form::HandleEvent(const AreaEvent& e) {
  switch (e.what) {
    case kAreaUpdate:
      if (WindowRef(uint32_t(e.message)) != window_) return false;
      Update();
      return true;
    case 1: {
      ShortPoint local = e.where;
      {
        // The conversion works on the current port, so the form's port is needed for it; the area
        // itself is sent the global point.
        CurrentPort port(window_);
        GlobalPointToLocal(&local);
      }
      int32_t index = areaAt(local);
      if (index < 0) return false;
      if (!SetFocus(index)) return true;   // the area that has the focus keeps it
      return Send(index, e.what, e.message, &e.where, e.modifiers) != kReplyNotUsed;
    }
    case 3:
    case 5: {
      if (focus_ < 0) return false;
      int32_t reply = Send(focus_, e.what, e.message, &e.where, e.modifiers);
      if (reply == kReplyNextArea) moveFocus(1);
      else if (reply == kReplyPreviousArea) moveFocus(-1);
      else if (reply == kReplyNotUsed && (e.message & 0xFF) == 9)
        moveFocus((e.modifiers & kModShift) ? -1 : 1);   // Tab between areas that ignore it
      // The answer follows the area's own reply, so a Tab that it ignored gives false even though
      // the focus moved.
      return reply != kReplyNotUsed;
    }
    default:
      return false;
  }
}

void Form::Update() {
  BeginWindowUpdate(window_);
  for (int32_t i = 0; i < AreaCount(); ++i) Send(i, kAreaUpdate, int32_t(window_));
  EndWindowUpdate(window_);
}

void Form::Idle() {
  ShortPoint mouse;
  GetGlobalMouseLocation(&mouse);
  ShortPoint local = mouse;
  {
    CurrentPort port(window_);
    GlobalPointToLocal(&local);
  }
  int32_t under = areaAt(local);
  // The local point serves only to find the area; the events carry the global one.
  if (under >= 0) Send(under, kAreaCursor, 0, &mouse);
  for (int32_t i = 0; i < AreaCount(); ++i) Send(i, kAreaIdle, 0, &mouse);
}

void Form::MoveArea(int32_t index, const ShortRect& rect) {
  if (index < 0 || index >= AreaCount()) return;
  // The rectangle is stored first because Send passes the stored one to the area.
  areas_[size_t(index)].rect = rect;
  Send(index, kAreaMoved, 0);
}

void Form::DesignMode() {
  for (int32_t i = 0; i < AreaCount(); ++i) Send(i, kAreaDesign, 0);
}

int32_t Form::EditCommand(int16_t code) {
  if (focus_ < 0 || code < 30 || code > 35) return kReplyNotUsed;
  return Send(focus_, code, 0);
}

int32_t Form::RunEvents(int32_t maxEvents) {
  int32_t served = 0;
  while (served < maxEvents) {
    AreaEvent e{};
    // The platform writes its own record straight into the AreaEvent, which relies on both having
    // the same layout.
    if (!TakeNextEvent(0xFFFF, reinterpret_cast<InputEvent*>(&e))) break;
    // Events that the form turns down are taken from the queue too and count towards maxEvents.
    HandleEvent(e);
    Idle();
    ++served;
  }
  return served;
}

}  // namespace ostra
