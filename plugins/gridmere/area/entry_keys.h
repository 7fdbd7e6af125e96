// Keys while a cell is edited: which key moves the entry to another cell, which cells can be
// entered and how the next one is found, and the per-column character filter with its text form.
#pragma once

#include <cstdint>

#include "area/commands.h"

namespace gridmere {

// Command 61 (p2 column, 0 or less for every column; p3 the filter text); false for other
// selectors.
bool RunKeysCommand(int32_t selector, const Params& p);

// Columns and rows are 0-based. True when the cell of the current area can be entered: never
// in a field-mode column of another table; else the cell's own enterable attribute decides when
// it has one, else the column's entry mode (1 or 3).
bool CellIsEnterable(int32_t column, int32_t row);

// Moves (column, row) to the next enterable cell in `direction` (1 previous, 2 next, 3 up,
// 4 down), wrapping at the ends; stays where it started when no other cell is enterable. Each
// candidate cell is looked at once at most.
void MoveToNextEnterableCell(int32_t* column, int32_t* row, int direction);

// The move a key asks for while a cell is edited: 1 previous, 2 next, 3 up, 4 down; 0 when the
// key is no move (it is typed); -1 when the key is ignored altogether (Enter with no action, an
// up or down move in an area of one row).
// `column` is the edited column (a Return in a Text column may type a line break).
int KeyMoveKind(uint8_t character, uint16_t modifiers, int32_t column);

// True when `character` may be typed into `column`: its bit in the column's filter, or a Return
// in a Text column that takes line breaks. A String cell whose text reached the element's limit
// (the field's alpha length in field mode) refuses more with the alert beep unless a selection
// is typed over. `textLength` and `hasSelection` describe the editor's text.
bool CharacterAllowed(uint8_t character, int32_t column, int32_t textLength, bool hasSelection);

// Typed letters upper-cased by the column's setting.
uint8_t EntryCase(uint8_t character, int32_t column);

// The value of a Boolean cell of `column` after `character` was typed on `value` (0 or 1).
int BooleanKeyValue(int32_t column, uint8_t character, int value);

}  // namespace gridmere
