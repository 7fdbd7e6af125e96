// The outline area's events and drawing.
#include "plugins/system/panewell/outline.h"

#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/memory.h"
#include "plugins/system/panewell/screens.h"
#include "plugins/system/panewell/windows.h"
#include "well/host_environment.h"

namespace panewell {

namespace {

// Area event codes and replies.
enum : int16_t {
  kEventIdle = 0,
  kEventUpdate = 6,
  kEventCreated = 16,
  kEventDestroyed = 17,
  kEventCursor = 18,
  kEventDesignMode = 26,
};
constexpr int32_t kReplyDesignDrawn = 102;
constexpr int32_t kReplyNotUsed = 112;

// The block is serialised field by field: redraw pending, dimmed, interface code (native order).
constexpr int32_t kStateSize = 4;

// Leaves *s unset and answers false when there is no block, when the block is shorter than 4 bytes
// or when its data can't be reached, so callers test the result before they use *s. A longer block
// is accepted here; the callers that need the exact size check it themselves.
bool ReadState(BlockHandle h, OutlineAreaState* s) {
  if (h == 0 || GetRelocatableBlockSize(h) < kStateSize) return false;
  const uint8_t* b = static_cast<const uint8_t*>(BlockData(h));
  if (!b) return false;
  s->redrawPending = b[0];
  s->dimmed = b[1];
  // The low byte comes first: bytes 2 and 0 give 2, and FF FF gives -1.
  s->interfaceCode = int16_t(uint16_t(b[2]) | uint16_t(b[3]) << 8);
  return true;
}

void WriteState(BlockHandle h, const OutlineAreaState& s) {
  uint8_t* b = static_cast<uint8_t*>(BlockData(h));
  if (!b) return;
  b[0] = s.redrawPending;
  b[1] = s.dimmed;
  b[2] = uint8_t(uint16_t(s.interfaceCode) & 0xFF);
  b[3] = uint8_t(uint16_t(s.interfaceCode) >> 8);
}

// The state starts with the redraw pending, so the first idle event draws the outline even when no
// update event came before it. Returns 0 when memory is short.
BlockHandle NewState() {
  BlockHandle h = AllocRelocatableBlock(kStateSize);
  if (h == 0 || LastMemoryError() != 0) return 0;
  WriteState(h, OutlineAreaState{1, 0, well::GetHostInterfaceCode()});
  return h;
}

// With an interface code other than 0 this returns before the pending flag is cleared, so the
// outline is still due once EnableOutline has stored a code of 0.
void DrawOutline(BlockHandle h, const ShortRect& area) {
  OutlineAreaState s;
  if (!ReadState(h, &s) || s.interfaceCode != 0) return;
  PenState pen;
  SavePenState(&pen);
  ResetPen();
  RGBColor fore;
  RGBColor back;
  if (s.dimmed) {
    GetForeColorRGB(&fore);
    GetBackColorRGB(&back);
    RGBColor gray;
    if (GetIntermediateGray(DeviceForRect(area), &back, &fore, &gray)) {
      SetForeColorRGB(&gray);
    } else {
      Pattern pattern;
      HostGrayPattern(&pattern);
      SetPenPattern(&pattern);
    }
  }
  SetPenSize(3, 3);
  FrameRoundedRectangle(&area, 16, 16);
  RestorePenState(&pen);
  // The colour is set back separately from the pen state; fore was filled only in the dimmed case.
  if (s.dimmed) SetForeColorRGB(&fore);
  s.redrawPending = 0;
  WriteState(h, s);
}

}  // namespace

void OutlineAreaEvent(void** params) {
  auto* event = static_cast<AreaEvent*>(params[0]);
  const auto* area = static_cast<const ShortRect*>(params[1]);
  auto* handle = static_cast<BlockHandle*>(params[3]);
  if (!event || !area || !handle) return;
  BlockHandle state = *handle;
  // A handle the variable holds that is no block of ours is left alone rather than read.
  bool held = state != 0 && IsValidBlock(state) && GetRelocatableBlockSize(state) == kStateSize;
  switch (event->what) {
    case kEventCreated:
      // A state that exists already is kept, with its dimming.
      if (state == 0) *handle = NewState();
      break;
    case kEventDestroyed:
      if (held) FreeRelocatableBlock(state);
      *handle = 0;
      break;
    case kEventIdle: {
      OutlineAreaState s;
      if (held && ReadState(state, &s) && s.redrawPending) DrawOutline(state, *area);
      break;
    }
    // An update draws whether or not a redraw is pending, since the area's pixels may be lost.
    case kEventUpdate:
      if (held) DrawOutline(state, *area);
      break;
    case kEventDesignMode:
      // Design mode can be the first event an area gets, so the state is made here too. The reply
      // goes out even if that fails.
      if (state == 0) {
        *handle = NewState();
        state = *handle;
        held = state != 0;
      }
      if (held) DrawOutline(state, *area);
      event->message = kReplyDesignDrawn;
      break;
    case kEventCursor: ShowArrowCursor(); break;
    default: event->message = kReplyNotUsed; break;
  }
}

void EnableOutline(BlockHandle handle, bool enabled) {
  OutlineAreaState s;
  // The exact size is asked for because ReadState also takes longer blocks, and those must not be
  // written to.
  if (!ReadState(handle, &s) || GetRelocatableBlockSize(handle) != kStateSize) return;
  s.dimmed = enabled ? 0 : 1;
  s.redrawPending = 1;
  s.interfaceCode = well::GetHostInterfaceCode();
  WriteState(handle, s);
}

}  // namespace panewell
