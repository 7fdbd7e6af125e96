// Forkwell, the resource plug-in of the Well family: the entry point, its command table and the
// rule that makes the plug-in's own current resource file current around every call.
//
// The data cell holds the handle of the resource-file stack. Around each call the stack's
// current file is made current and the caller's is given back afterwards, so host code never
// sees its own current resource file change.
#include <cstdint>
#include <cstring>

#include "host/mantlet/graphics_text.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "host/ostra.h"
#include "plugins/forkwell/areas.h"
#include "plugins/forkwell/list_commands.h"
#include "plugins/forkwell/picture_commands.h"
#include "plugins/forkwell/resource_ops.h"
#include "plugins/forkwell/resource_stack.h"
#include "plugins/forkwell/string_commands.h"
#include "well/contract.h"
#include "well/entry_shell.h"
#include "well/host_entry.h"
#include "well/strings.h"
#include "well/text_values.h"

namespace forkwell {

namespace {

constexpr int32_t kLastSelector = 65;

// Parameters each selector reads (0 for none); a command missing one answers -50 when its
// result is a status and does nothing otherwise.
constexpr int kParamCount[kLastSelector + 1] = {
    0, 0, 2, 3, 3, 4, 2, 3, 3, 3,   // 0-9
    3, 2, 3, 1, 1, 2, 1, 1, 2, 2,   // 10-19
    3, 1, 5, 1, 2, 1, 5, 1, 1, 6,   // 20-29
    1, 1, 1, 1, 2, 1, 1, 8, 10, 8,  // 30-39
    9, 1, 2, 2, 2, 3, 3, 3, 3, 2,   // 40-49
    3, 2, 3, 6, 6, 2, 1, 1, 1, 0,   // 50-59
    0, 0, 2, 1, 6, 0,               // 60-65
};

// Selectors whose result is an integer status.
bool HasStatusResult(int32_t s) {
  switch (s) {
    case 3: case 5: case 7: case 8: case 9: case 10: case 12: case 13: case 14: case 20:
    case 34: case 37: case 38: case 39: case 40: case 42: case 43: case 44: case 45: case 46:
    case 47: case 48: case 50: case 52: case 53: case 54: case 55: case 56: case 57: case 58:
    case 62: case 63: case 64:
      return true;
    default:
      return false;
  }
}

bool IsAreaSelector(int32_t s) { return s == 25 || s == 28 || s == 33; }

void Version(ResultCell* result) { well::VersionResult("Forkwell", result); }

void DebugText(ResultCell* result) { well::DebugTextResult(result); }

uint8_t* StringResult(ResultCell* result) { return static_cast<uint8_t*>(result->address); }
TextValue* TextResult(ResultCell* result) { return static_cast<TextValue*>(result->address); }

void Dispatch(ResourceFileStack& stack, int32_t selector, void** params, ResultCell* result) {
  Params p(params);
  if (selector == 1) return Version(result);
  if (selector == 65) return DebugText(result);
  if (!p.HasAll(kParamCount[selector])) {
    if (HasStatusResult(selector)) result->value = kStatusParam;
    return;
  }
  auto status = [result](int16_t v) { result->value = v; };
  switch (selector) {
    case 2: if (StringResult(result)) GetStringCommand(p, StringResult(result)); break;
    case 3: status(SetStringCommand(p)); break;
    case 4: if (StringResult(result)) GetListItemCommand(p, StringResult(result)); break;
    case 5: status(SetListItemCommand(p)); break;
    case 6: status(CountListItemsCommand(p)); break;
    case 7: status(ListToNamedArrayCommand(p)); break;
    case 8: status(ListToArrayCommand(p)); break;
    case 9: status(NamedArrayToListCommand(p)); break;
    case 10: status(ArrayToListCommand(p.Array(1), p.Integer(2), p.String(3))); break;
    case 11: if (TextResult(result)) GetTextCommand(p, TextResult(result)); break;
    case 12: status(SetTextCommand(p)); break;
    case 13: status(FontsToNamedArrayCommand(p)); break;
    case 14: status(FontsToArrayCommand(p)); break;
    case 15: {
      int16_t number = GetFontNumberByName(p.String(1));
      result->value = number != 0 && FontSizeAvailable(number, p.Integer(2)) ? 1 : 0;
      break;
    }
    case 16: status(GetFontNumberByName(p.String(1))); break;
    case 17: if (StringResult(result)) GetFontNameByNumber(p.Integer(1), StringResult(result)); break;
    case 18: IconToPictureCommand(p, result); break;
    case 19: GetPictureCommand(p, result); break;
    case 20: status(SetPictureCommand(p)); break;
    case 21: result->value = PictureSizeCommand(p); break;
    case 22: PictureFrameCommand(p); break;
    case 23: status(PictureModeCommand(p)); break;
    case 24: SetPictureModeCommand(p); break;
    case 25: PictureButtonArea(params); break;
    case 26: PictureButtonPropertiesCommand(p); break;
    case 27: result->value = ButtonClickedCommand(p) ? 1 : 0; break;
    case 28: IconButtonArea(params); break;
    case 29: IconButtonPropertiesCommand(p); break;
    case 30: result->value = ButtonClickedCommand(p) ? 1 : 0; break;
    case 31: RedrawIconButtonCommand(p); break;
    case 32: SetCursorByIdOrName(p.Integer(1), reinterpret_cast<const uint8_t*>("")); break;
    case 33: CursorArea(params); break;
    case 34: status(StoreAliasCommand(p)); break;
    case 35: LoadAliasCommand(p, result); break;
    case 36: if (TextResult(result)) AliasPathCommand(p, TextResult(result)); break;
    case 37: status(GetVersionCommand(p, false)); break;
    case 38: status(GetVersionCommand(p, true)); break;
    case 39: status(SetVersionCommand(p, false)); break;
    case 40: status(SetVersionCommand(p, true)); break;
    case 41: result->value = GetLongCommand(p); break;
    case 42: status(SetLongCommand(p)); break;
    case 43: status(TypesToNamedArrayCommand(p)); break;
    case 44: status(TypesToArrayCommand(p)); break;
    case 45: status(IdsToNamedArrayCommand(p)); break;
    case 46: status(IdsToArrayCommand(p)); break;
    case 47: status(NamesToNamedArrayCommand(p)); break;
    case 48: status(NamesToArrayCommand(p)); break;
    case 49: if (StringResult(result)) ResourceNameCommand(p, StringResult(result)); break;
    case 50: status(RenameResource(TypeOfString(p.String(1)), p.Integer(2), p.String(3))); break;
    case 51: status(IdOfNamedResource(TypeOfString(p.String(1)), p.String(2))); break;
    case 52: status(RenumberResource(TypeOfString(p.String(1)), p.Integer(2), p.Integer(3))); break;
    case 53: status(GetAttributesCommand(p)); break;
    case 54: status(SetAttributesCommand(p)); break;
    case 55: {
      static const uint8_t kEmpty[1] = {0};
      status(DeleteResource(TypeOfString(p.String(1)), p.Integer(2), kEmpty));
      break;
    }
    case 56: status(OpenCompanionCommand(stack, p.Text(1))); break;
    case 57: status(CreateCompanionCommand(stack, p.Text(1))); break;
    case 58: status(CloseFileCommand(stack, p.Integer(1))); break;
    case 59: status(stack.base()); break;
    case 60: status(StructureResourceFile()); break;
    case 61: status(stack.currentFile()); break;
    case 62: status(FileOfResourceCommand(TypeOfString(p.String(1)), p.Integer(2))); break;
    case 63: status(SelectFileCommand(stack, p.Integer(1))); break;
    case 64: status(CopyResourceCommand(p)); break;
    default: break;
  }
}

// Gives the caller's current resource file back when a call ends, however it ends: when the file
// changed, when the plug-in's own file was made current for the call, or (at stop) always.
struct CallerResourceFile {
  ResourceFileRef remembered = CurrentResourceFile();
  const ResourceFileStack* stack = nullptr;
  bool always = false;
  ~CallerResourceFile() {
    if (always || CurrentResourceFile() != remembered ||
        (stack && stack->currentFile() != remembered))
      SelectResourceFile(remembered);
  }
};

void Start(void**, intptr_t* data) {
  CallerResourceFile caller;
  if (!data) return;
  // Without a stack block every later call does nothing: there is no file to make current.
  *data = intptr_t(NewResourceFileStack());
}

void Stop(intptr_t* data) {
  CallerResourceFile caller{.always = true};
  if (!data) return;
  BlockHandle h = BlockHandle(*data);
  *data = 0;
  if (!h || !IsValidBlock(h)) return;
  while (BlockLockCount(h) > 0) UnlockBlock(h);
  FreeRelocatableBlock(h);
}

void Command(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  if (!data) return;
  // Area procedures reply through their event; they may come without a result cell.
  ResultCell unused;
  if (!result) result = &unused;
  ResourceFileStack stack{BlockHandle(*data)};
  if (!stack.valid()) return;
  CallerResourceFile caller{.stack = &stack};
  if (stack.currentFile() != caller.remembered) SelectResourceFile(stack.currentFile());
  Dispatch(stack, selector, params, result);
}

constexpr well::EntryShell kEntry{.lastSelector = kLastSelector,
                                  .dispatchWithData = Command,
                                  .start = Start,
                                  .stop = Stop,
                                  .runsWithoutResult = IsAreaSelector};

}  // namespace

}  // namespace forkwell

OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  well::RunEntry(forkwell::kEntry, selector, params, data, result);
}
