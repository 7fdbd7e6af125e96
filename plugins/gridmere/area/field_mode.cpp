#include "area/field_mode.h"

namespace gridmere {

bool RunFieldCommand(int32_t selector, const Params&, ResultCell*) { return selector >= 82 && selector <= 87; }

bool FieldModeOn() { return false; }

bool FieldColumnReadOnly(int32_t) { return false; }

int32_t CellElementIndex(int32_t row) { return row + 1; }

bool GoToFieldRecord(int32_t) { return true; }

int32_t FieldAlphaLength(int32_t) { return -1; }

void WriteFieldValue(int32_t, int32_t, bool) {}

}  // namespace gridmere
