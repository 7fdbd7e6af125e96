#include "area/entry_keys.h"

#include "area/attributes.h"

namespace gridmere {

bool RunKeysCommand(int32_t selector, const Params&) { return selector == 61; }

bool CellIsEnterable(int32_t column, int32_t row) {
  ColumnRecord* c = Columns();
  if (!c || column < 0 || column >= BoundColumns() || row < 0 || row >= gArea->rowCount) return false;
  int16_t own = CellEnterableState(int16_t(column), int16_t(row));
  if (own >= 0) return own == 1;
  return c[column].entryMode == 1 || c[column].entryMode == 3;
}

void MoveToNextEnterableCell(int32_t*, int32_t*, int) {}

int KeyMoveKind(uint8_t character, uint16_t, int32_t) {
  if (character == 9) return 2;
  if (character == 13) return 4;
  return 0;
}

bool CharacterAllowed(uint8_t, int32_t, int32_t, bool) { return true; }

uint8_t EntryCase(uint8_t character, int32_t) { return character; }

int BooleanKeyValue(int32_t, uint8_t character, int value) { return character == ' ' ? 1 - value : value; }

}  // namespace gridmere
