// Dirwell, the file and folder plug-in of the Well family: the entry point and its command table.
//
// Selectors 1 to 70; 0 and anything above 70 do nothing. The plug-in keeps no state between calls
// beyond the host's service entry (held by the Well library) and where its dialogs open.
#include <cstdint>
#include <cstring>

#include "host/ostra.h"
#include "plugins/dirwell/dialogs.h"
#include "plugins/dirwell/file_info.h"
#include "plugins/dirwell/file_ops.h"
#include "plugins/dirwell/parameters.h"
#include "plugins/dirwell/volumes.h"
#include "well/contract.h"
#include "well/entry_shell.h"
#include "well/host_entry.h"
#include "well/strings.h"
#include "well/text_values.h"

namespace dirwell {

namespace {

// Routes a host call by its selector number to one command. OstraPack passes the call to
// well::RunEntry together with kEntry, which ties the last selector, the shapes table and Dispatch
// together. Dispatch hands the raw parameter array on, and each command reads its parameters by
// position. Commands that return a number have it stored for them, the others fill the result cell
// themselves. A new selector therefore needs a row in the table, a case in the switch and a higher
// last selector, all in step.
constexpr int32_t kLastSelector = 70;

using enum well::ResultKind;

// By selector, from 1. The first parameter of 55, which it does not read, may be left out.
constexpr well::CommandShape kShapes[kLastSelector] = {
    {0, kString},  {1, kString},  {2, kInteger}, {0, kString},  {2, kInteger},   // 1..5
    {3, kInteger}, {3, kInteger}, {1, kDate},    {1, kLongint}, {1, kLongint},   // 6..10
    {3, kInteger}, {1, kDate},    {1, kLongint}, {1, kLongint}, {3, kInteger},   // 11..15
    {0, kDate},    {0, kLongint}, {0, kLongint}, {0, kLongint}, {1, kLongint},   // 16..20
    {1, kLongint}, {1, kLongint}, {1, kInteger}, {2, kInteger}, {0, kInteger},   // 21..25
    {0, kInteger}, {1, kInteger}, {2, kInteger}, {3, kText},    {1, kInteger},   // 26..30
    {0, kText},    {0, kText},    {0, kText},    {0, kText},    {1, kBoolean},   // 31..35
    {1, kText},    {1, kText},    {2, kInteger}, {2, kInteger}, {1, kInteger},   // 36..40
    {2, kText},    {2, kInteger}, {2, kInteger}, {2, kInteger}, {2, kInteger},   // 41..45
    {2, kInteger}, {2, kInteger}, {2, kInteger}, {2, kInteger}, {1, kInteger},   // 46..50
    {1, kInteger}, {1, kString},  {1, kLongint}, {1, kInteger}, {5, kInteger, 1},  // 51..55
    {0, kInteger}, {0, kText},    {1, kInteger}, {2, kText},    {5, kText},      // 56..60
    {5, kNone},    {2, kText},    {4, kText},    {1, kText},    {3, kText},      // 61..65
    {1, kString},  {3, kString},  {1, kString},  {3, kString},  {0, kText},      // 66..70
};

void Version(ResultCell* result) { well::VersionResult("Dirwell", result); }

void DebugText(ResultCell* result) { well::DebugTextResult(result); }

// Selectors that share a case pass their number on, so that one command can serve several: 42 and
// 43 both reach CopyCommand, which compares with 42 to decide about the companion file. The
// kInteger rows of kShapes are stored through SetInteger, while kLongint and kBoolean rows write
// result->value directly; a changed row needs its case changed with it.
void Dispatch(int32_t selector, void** params, ResultCell* result) {
  switch (selector) {
    case 1: Version(result); break;
    case 2: FileTypeCommand(params, result); break;
    case 3:
    case 5:
    // The selector tells SetTypeCommand where the type string stands: second parameter for 3,
    // third for 7, and none read for 5.
    case 7: SetInteger(result, SetTypeCommand(selector, params)); break;
    // A zero length byte is the whole empty string; the bytes after it need no clearing.
    case 4: StringResult(result)[0] = 0; break;
    case 6: SetInteger(result, CreatorAndTypeCommand(params)); break;
    case 8: case 9: case 10: case 12: case 13: case 14: FileDateCommand(selector, params, result); break;
    case 11:
    case 15: SetInteger(result, SetFileDateCommand(selector, params)); break;
    // Selectors 16 to 19 take no parameters and give fixed answers: a zero date here, then 0, 0
    // and -1.
    case 16: *DateResult(result) = DateValue{0, 0, 0}; break;
    case 17:
    case 18: result->value = 0; break;
    case 19: result->value = -1; break;
    case 20: case 21: case 22: result->value = FileSizeCommand(selector, params); break;
    case 23: SetInteger(result, ReadOnlyCommand(params)); break;
    case 24: SetInteger(result, SetReadOnlyCommand(params)); break;
    case 25: SetInteger(result, 0); break;
    // A fixed parameter error, as for 56 below; no command is called.
    case 26: SetInteger(result, kErrParam); break;
    case 27: SetInteger(result, VisibleCommand(params)); break;
    case 28: SetInteger(result, SetVisibleCommand(params)); break;
    case 29: SpecialFolderCommand(params, result); break;
    case 30: SetInteger(result, CreateFolderCommand(params)); break;
    case 31: WindowsFolderCommand(result); break;
    case 32:
    case 33: HostFileCommand(selector, result); break;
    case 34: HostProgramCommand(result); break;
    // The host's Boolean is stored as the number 1 or 0.
    case 35: result->value = PathExistsCommand(params) ? 1 : 0; break;
    case 36:
    case 37: PathPartCommand(selector, params, result); break;
    case 38: SetInteger(result, ListFolderByNameCommand(params)); break;
    case 39: SetInteger(result, ListFolderCommand(params)); break;
    case 40: SetInteger(result, CountEntriesCommand(params)); break;
    case 41: EntryPathCommand(params, result); break;
    case 42:
    case 43: SetInteger(result, CopyCommand(selector, params)); break;
    case 44:
    case 45: SetInteger(result, CopyIntoFolderCommand(selector, params)); break;
    case 46:
    case 47: SetInteger(result, MoveIntoFolderCommand(selector, params)); break;
    case 48:
    case 49: SetInteger(result, RenameCommand(selector, params)); break;
    case 50:
    case 51: SetInteger(result, DeleteCommand(selector, params)); break;
    case 52: VolumeByIndexCommand(params, result); break;
    case 53: result->value = FreeBytesCommand(params); break;
    case 54: SetInteger(result, VolumeLockedCommand(params)); break;
    case 55: SetInteger(result, ConnectShareCommand(params)); break;
    case 56: SetInteger(result, kErrParam); break;
    case 57: DefaultFolderCommand(result); break;
    case 58: SetInteger(result, SetDefaultFolderCommand(params)); break;
    case 59:
    case 60: OpenDialogCommand(selector, params, result); break;
    // The one command in the switch that gets no result cell, in line with its kNone row; it can
    // answer only through its parameters.
    case 61: OpenFilesDialogCommand(params); break;
    case 62:
    case 63: SaveDialogCommand(selector, params, result); break;
    case 64:
    case 65: FolderDialogCommand(selector, params, result); break;
    case 66: case 67: case 68: case 69: VolumeDialogCommand(selector, params, result); break;
    case 70: DebugText(result); break;
    default: break;
  }
}

// The table counts from 0, so the row of selector 70 is kShapes[69]. Its size is fixed by
// kLastSelector: a row too many does not compile, but a missing row is filled with zeros without a
// message, so count the rows when the last selector changes.
constexpr well::EntryShell kEntry{
    .lastSelector = kLastSelector, .dispatch = Dispatch, .shapes = kShapes};

}  // namespace

}  // namespace dirwell

// The plug-in's exported entry. data goes to the library unread, and Dispatch has no parameter for
// it.
OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  well::RunEntry(dirwell::kEntry, selector, params, data, result);
}
