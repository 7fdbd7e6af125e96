// Bytewell, the byte-file plug-in of the Well family: the entry point and its command table.
//
// Selectors 2 to 16 are the byte-file commands; 17 to 34 (text and picture files, the document
// packer, dBASE tables, column files) belong to the table engine, when it is built in. The plug-in keeps no state
// between calls beyond the host's service entry, which the Well library holds.
#include <cstdint>
#include <cstring>

#include "host/mantlet/memory.h"
#include "host/ostra.h"
#include "well/contract.h"
#include "well/entry_shell.h"
#include "well/host_entry.h"
#include "well/strings.h"
#include "well/text_values.h"

#include "plugins/bytewell/byte_files.h"
#if BYTEWELL_HAVE_TABLES && __has_include("plugins/bytewell/tables/table_commands.h")
#include "plugins/bytewell/tables/table_commands.h"
#define BYTEWELL_CALLS_TABLES 1
#endif

namespace bytewell {

namespace {

constexpr int32_t kLastSelector = 35;
constexpr int32_t kFirstTableSelector = 17;

void Version(ResultCell* result) { well::VersionResult("Bytewell", result); }

void DebugText(ResultCell* result) { well::DebugTextResult(result); }

void SetInteger(ResultCell* result, int16_t status) { result->value = status; }

// The parameters a command reads must all be there; an omitted one is a bad parameter.
bool HasParams(void** params, int count) {
  if (count > 0 && !params) return false;
  for (int i = 0; i < count; ++i)
    if (!params[i]) return false;
  return true;
}

// Parameter counts of selectors 2..16.
constexpr int kByteFileParams[17] = {0, 0, 4, 2, 2, 1, 1, 2, 1, 3, 2, 2, 2, 2, 2, 1, 2};

void ByteFileCommand(int32_t selector, void** params, ResultCell* result) {
  bool integerResult = selector != 5 && selector != 6 && selector != 8 && selector != 12 &&
                       selector != 13 && selector != 15;
  if (!HasParams(params, kByteFileParams[selector])) {
    if (integerResult) SetInteger(result, kErrParam);
    if (selector == 8 || selector == 15) result->value = kErrParam;
    return;
  }
  switch (selector) {
    case 2: SetInteger(result, CreateFileCommand(params)); break;
    case 3: SetInteger(result, OpenFileCommand(params, kPermReadWrite)); break;
    case 4: SetInteger(result, OpenFileCommand(params, kPermRead)); break;
    case 5: CloseFileCommand(params); break;
    case 6: PathOfFileCommand(params, result); break;
    case 7: SetInteger(result, ListOpenFilesCommand(params)); break;
    case 8: result->value = GetMarkCommand(params); break;
    case 9: SetInteger(result, SetMarkCommand(params)); break;
    case 10: SetInteger(result, SearchForwardCommand(params)); break;
    case 11: SetInteger(result, SearchBackwardCommand(params)); break;
    case 12: ReadBytesCommand(params, result); break;
    case 13: ReadToDelimiterCommand(params, result); break;  // a text result: no status
    case 14: SetInteger(result, WriteTextCommand(params)); break;
    case 15: result->value = FileLengthCommand(params); break;
    case 16: SetInteger(result, SetFileLengthCommand(params)); break;
    default: break;
  }
}

#if BYTEWELL_CALLS_TABLES
// The table engine owns selectors 17-34, the per-call table context of 23-30 included.
void TableSelector(int32_t selector, void** params, ResultCell* result) {
  bool handled = false;
  TableCommand(selector, params, result, &handled);
}
#endif

void Dispatch(int32_t selector, void** params, ResultCell* result) {
  if (selector == 1) {
    Version(result);
  } else if (selector == kLastSelector) {
    DebugText(result);
  } else if (selector >= 2 && selector <= 16) {
    ByteFileCommand(selector, params, result);
  } else if (selector >= kFirstTableSelector && selector < kLastSelector) {
#if BYTEWELL_CALLS_TABLES
    TableSelector(selector, params, result);
#endif
  }
}

constexpr well::EntryShell kEntry{.lastSelector = kLastSelector, .dispatch = Dispatch};

}  // namespace

}  // namespace bytewell

OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  well::RunEntry(bytewell::kEntry, selector, params, data, result);
}

