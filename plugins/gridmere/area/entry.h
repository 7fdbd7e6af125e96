// Cell entry: a cell is entered (by a click, a key that moves on from the cell before, a pop-up
// choice or a request from host code), its value loaded into the cell editor, and left again,
// the edited text turned back into the column's array element (or the record's field). Host
// code hooks an entry and an exit method into both; the exit method may refuse, and both may
// redirect the entry while they run. Also the entry settings and the commands that read and
// steer the entry from host code.
#pragma once

#include <cstdint>

#include "area/commands.h"

namespace gridmere {

// Commands 62 to 72; false for other selectors.
bool RunEntryCommand(int32_t selector, const Params& p, ResultCell* result);

// Reasons a cell is entered or left.
enum EntryReason : int {
  kReasonClick = 1,
  kReasonTab = 2,
  kReasonShiftTab = 3,
  kReasonReturn = 4,
  kReasonShiftReturn = 5,
  kReasonGoTo = 6,
  kReasonStop = 7,
  kReasonFocusLost = 8,
  kReasonSkipped = 9,
  kReasonPopupFresh = 10,
  kReasonPopupEdited = 11,
};

// The edit fields of a new area.
void SetEntryDefaults(ListAreaRecord& a);

// Columns and rows 0-based. Nothing happens while a cell is edited.
void BeginEntry(int32_t column, int32_t row, int reason);
// Leaves the edited cell when the exit method accepts; true when no cell is edited afterwards
// because of this call (or none was), false when the exit was refused or a go-to request moved
// the entry elsewhere (the caller then does not move on).
bool EndEntry(int reason);
// A click on the pop-up arrow of a cell at `where` (in the window): fresh when the cell is not
// the one being edited.
void PopupEntry(int32_t column, int32_t row, ShortPoint where, bool fresh);
// A key-down or auto-key while a cell is edited.
void KeyInCell(AreaEvent* event);

// The mouse handler's part. While a cell is edited: a click in it goes to the editor, a click
// elsewhere leaves the cell first; true when the click was used up. `local` is in the window.
bool EntryMouseDown(AreaEvent* event, ShortPoint local);
// A click on a list cell that the selection would take: true when it entered the cell or
// opened its pop-up instead. `twice` tells a double click.
bool EntryListClick(AreaEvent* event, ShortPoint local, int16_t column, int16_t row, bool twice);
// The area's idle call: a go-to request made outside any method is served here.
void EntryIdle();
// The area loses the keyboard focus: false when the cell could not be left (the host then
// keeps the focus on the area).
bool EntryFocusLost();
// The area is destroyed: an open editor goes without the exit method.
void EntryAreaDestroyed();
// Bound columns `first` to `last` (0-based; -1 for every column after `first`) are about to be
// removed, replaced or moved: an editor open in one of them goes without the exit method and
// without writing its text, and an entry whose method is running stops.
void EntryColumnsChanging(int32_t first, int32_t last);

// The area procedure's routing while a cell is edited. First: edit commands, menu enabling,
// the cursor and the loss of the focus go to the editor; true when the event was used up.
bool EntryEventFirst(AreaEvent* event);
// After the list's own handling: the editor redrawn after an update, its idle call (with the
// redraw owed since an update when `drawnBefore`), the go-to request served at idle, and the
// editor moved with the area (`oldArea` the area's rectangle before the event).
void EntryEventAfter(AreaEvent* event, const ShortRect& oldArea, bool drawnBefore);

}  // namespace gridmere
