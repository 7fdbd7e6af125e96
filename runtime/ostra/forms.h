// Host forms: a window of the platform layer that holds plug-in areas, each with its name and
// rectangle. The form delivers the area events of the plug-in contract (16 created, 20
// initialisation, 6 update, 0 idle, 18 cursor, 1 and 3 platform events, 21 and 22 focus, 25
// moved, 26 design mode, 30-35 edit commands, 17 destroyed) and acts on the replies: 110 and
// 111 move the focus to the next or previous area, 103 keeps the focus where it is, 112 leaves
// the event to the host. While an area procedure runs, the form's port is current.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/mantlet/windows.h"
#include "host/ostra.h"
#include "runtime/ostra/host.h"

namespace ostra {

// Area event codes and replies of the contract.
enum : int16_t {
  kAreaIdle = 0, kAreaUpdate = 6, kAreaCreated = 16, kAreaDestroyed = 17, kAreaCursor = 18,
  kAreaInit = 20, kAreaFocusIn = 21, kAreaFocusOut = 22, kAreaMoved = 25, kAreaDesign = 26,
};
enum : int32_t { kReplyNextArea = 110, kReplyPreviousArea = 111, kReplyFocusRefused = 103,
                 kReplyNotUsed = 112 };

struct FormArea {
  std::string name;        // host bytes, at most 255
  ShortRect rect{};        // local to the form's window
  Plugin* plugin = nullptr;
  int32_t selector = 0;
  int32_t handle = 0;      // the cell of params[3]: the area's own block
};

class Form {
 public:
  // Opens a visible document window with the content rectangle (global) and title.
  Form(Host& host, const ShortRect& bounds, const std::string& title);
  ~Form();  // every area gets 17, then the window closes
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  WindowRef window() const { return window_; }
  bool ok() const { return window_ != 0; }
  int32_t AreaCount() const { return int32_t(areas_.size()); }
  const FormArea& Area(int32_t index) const { return areas_[size_t(index)]; }
  int32_t FindArea(const std::string& name) const;   // -1 when none, names ignore ASCII case

  // Adds an area served by the plug-in's selector: 16, then 20. Answers its index. The first
  // area takes the focus (21).
  int32_t AddArea(Plugin& plugin, int32_t selector, const std::string& name,
                  const ShortRect& rect);
  // Sends one event to an area and answers the reply (the message field afterwards).
  int32_t Send(int32_t index, int16_t code, int32_t message, const ShortPoint* where = nullptr,
               uint16_t modifiers = 0);

  // A platform event (the event record's layout): update, mouse-down (the area under the point
  // takes the focus and the click), key-down and auto-key (the focused area). Answers whether
  // an area took it (a reply other than 112).
  bool HandleEvent(const AreaEvent& event);
  void Update();                     // every area draws (6) inside the window's update
  void Idle();                       // 18 for the area under the mouse, then 0 to every area
  int32_t Focus() const { return focus_; }
  bool SetFocus(int32_t index);      // false when the area losing it refuses (103)
  void MoveArea(int32_t index, const ShortRect& rect);   // 25 with the new rectangle
  void DesignMode();                 // 26 to every area
  int32_t EditCommand(int16_t code); // 30..35 to the focused area; its reply
  // Takes and serves events until none is left (at most maxEvents), idling once after each;
  // answers how many were served.
  int32_t RunEvents(int32_t maxEvents);

  // Every reply an area gave, in order: (area index, event code, reply).
  struct Reply {
    int32_t area;
    int16_t code;
    int32_t reply;
  };
  const std::vector<Reply>& Replies() const { return replies_; }

 private:
  int32_t areaAt(ShortPoint local) const;
  void moveFocus(int32_t step);

  Host& host_;
  WindowRef window_ = 0;
  std::vector<FormArea> areas_;
  int32_t focus_ = -1;
  std::vector<Reply> replies_;
};

}  // namespace ostra
