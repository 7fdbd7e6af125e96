// Inputwell, the keyboard and mouse plug-in of the Well family: the entry point and its command
// table.
//
// Selectors 1 to 25; 0 and anything above 25 do nothing. The plug-in keeps no state beyond the
// host's service entry (held by the Well library) and allocates nothing.
#include <cstdint>

#include "host/mantlet/clock.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/input.h"
#include "host/ostra.h"
#include "plugins/system/inputwell/commands.h"
#include "well/contract.h"
#include "well/entry_shell.h"
#include "well/host_entry.h"
#include "well/strings.h"
#include "well/text_values.h"

namespace inputwell {

namespace {

// Receives every call from the host through one exported function and turns a selector into a
// command. RunEntry is given kEntry, which joins the last selector, the shape table and Dispatch;
// a shape holds the number of parameters a command needs and the kind of its result. Dispatch then
// unpacks the parameters, calls the command and stores its answer in the result cell. A new
// command needs a higher last selector, a row in the table and a case in Dispatch, all in step.
constexpr int32_t kLastSelector = 25;

using enum well::ResultKind;

// By selector, from 1. Selector 13 needs only its character: absent flags are off.
constexpr well::CommandShape kShapes[kLastSelector] = {
    {0, kString},  {0, kBoolean}, {0, kInteger}, {0, kInteger}, {0, kInteger},  // 1..5
    {0, kInteger}, {0, kBoolean}, {2, kNone},    {2, kNone},    {0, kBoolean},  // 6..10
    {2, kInteger}, {2, kNone},    {1, kNone},    {0, kNone},    {0, kNone},     // 11..15
    {0, kNone},    {0, kNone},    {0, kNone},    {6, kLongint}, {3, kLongint},  // 16..20
    {0, kLongint}, {1, kNone},    {0, kNone},    {1, kNone},    {0, kText},     // 21..25
};

// An integer result is sign-extended into the cell.
void SetInteger(ResultCell* result, int32_t value) { result->value = int16_t(value); }

// Reads through the pointer without a null test, so a command may use it only for parameters that
// its row in kShapes counts as needed.
int16_t Integer(void** params, int i) { return *static_cast<int16_t*>(params[i]); }
// Hands back the pointer itself, because the longint parameters used here are outputs that the
// commands write through.
int32_t* Longint(void** params, int i) { return static_cast<int32_t*>(params[i]); }

void Version(ResultCell* result) { well::VersionResult("Inputwell", result); }

void DebugText(ResultCell* result) { well::DebugTextResult(result); }

void Dispatch(int32_t selector, void** params, ResultCell* result) {
  // Commands without a result leave the cell untouched; those with one either store it here or
  // pass the cell on.
  switch (selector) {
    case 1: Version(result); break;
    case 2: result->value = WaitForDoubleClick() ? 1 : 0; break;
    case 3: SetInteger(result, KeyMapBit(60)); break;
    case 4: SetInteger(result, KeyMapBit(61)); break;
    case 5: SetInteger(result, KeyMapBit(48)); break;
    case 6: SetInteger(result, KeyMapBit(63)); break;
    case 7: result->value = CapsLockOn() ? 1 : 0; break;
    case 8: GlobalMouseCommand(params); break;
    case 9: LocalMouseCommand(params); break;
    case 10: result->value = MouseStillDown() ? 1 : 0; break;
    case 11: {
      int32_t window = 0;
      int16_t part = WindowPartAtPoint(Integer(params, 0), Integer(params, 1), &window);
      // The window is optional: the row for selector 11 counts only the two coordinates, so the
      // third pointer may be null.
      if (params[2]) *Longint(params, 2) = window;
      SetInteger(result, part);
      break;
    }
    case 12: PostClick(Integer(params, 0), Integer(params, 1)); break;
    case 13: PostKeyCommand(params); break;
    // The selector is passed on because it picks which stored key is posted.
    case 14: case 15: case 16: case 17: case 18: PostPresetKeyCommand(selector); break;
    case 19: {
      ShortRect r{};
      // Four 16-bit values make the rectangle; the last two of the six parameters receive the drop
      // point.
      AssignRect(&r, Integer(params, 0), Integer(params, 1), Integer(params, 2), Integer(params, 3));
      result->value = DragOutline(r, Longint(params, 4), Longint(params, 5));
      break;
    }
    case 20:
      // The parameter points to the picture's handle, so it is read once to get the handle itself.
      result->value = DragPicture(*static_cast<BlockHandle*>(params[0]), Longint(params, 1),
                                  Longint(params, 2));
      break;
    case 21: result->value = int32_t(CurrentTicks()); break;
    // The count is a 16-bit integer, so one call waits 32767 ticks at most.
    case 22: PauseTicks(Integer(params, 0)); break;
    case 23: WaitForMouseDown(); break;
    case 24: BeepTimes(Integer(params, 0)); break;
    case 25: DebugText(result); break;
    default: break;
  }
}

// Built at compile time and never changed, so calls share nothing that could carry over from one
// to the next.
constexpr well::EntryShell kEntry{
    .lastSelector = kLastSelector, .dispatch = Dispatch, .shapes = kShapes};

}  // namespace

}  // namespace inputwell

OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  well::RunEntry(inputwell::kEntry, selector, params, data, result);
}
