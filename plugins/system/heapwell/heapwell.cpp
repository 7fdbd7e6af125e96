// Heapwell: memory figures, and text, pictures and other data between host values and the
// clipboard. The plug-in keeps no state; every other selector is left alone.
#include "clipboard_commands.h"
#include "host/mantlet/memory.h"
#include "host/ostra.h"
#include "well/contract.h"
#include "well/entry_shell.h"
#include "well/memory_status.h"
#include "well/host_entry.h"
#include "well/strings.h"
#include "well/text_values.h"

namespace heapwell {

void Dispatch(int32_t selector, void** params, ResultCell* result) {
  switch (selector) {
    case 1: well::VersionResult("Heapwell", result); break;
    // One figure answers all six: the layer has one heap, without purgeable or system parts.
    case 2: case 3: case 4: case 5: case 6: case 8:
      result->value = AvailableMemorySize();
      break;
    case 7:
      break;
    case 9:
      result->value = well::MemoryStatusField(7);
      break;
    case 10:
      result->value = well::MemoryStatusField(6);
      break;
    case 11:
      result->value = ClipboardDataSize(ClipboardTypeFromParam(static_cast<uint8_t*>(params[0])));
      break;
    case 12:
      ClipboardToText(static_cast<TextValue*>(result->address));
      break;
    case 13:
      result->value = TextToClipboard(static_cast<TextValue*>(params[0]));
      break;
    case 14:
      ClipboardToPicture(result);
      break;
    case 15:
      result->value = PictureToClipboard(*static_cast<BlockHandle*>(params[0]));
      break;
    case 16:
      result->value = CopyClipboardType(ClipboardTypeFromParam(static_cast<uint8_t*>(params[0])),
                                        ClipboardTypeFromParam(static_cast<uint8_t*>(params[1])),
                                        *static_cast<int16_t*>(params[2]));
      break;
    case 17: well::DebugTextResult(result); break;
    default:
      break;
  }
}

constexpr well::EntryShell kEntry{.lastSelector = 17, .dispatch = Dispatch};

}  // namespace heapwell

OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  well::RunEntry(heapwell::kEntry, selector, params, data, result);
}

