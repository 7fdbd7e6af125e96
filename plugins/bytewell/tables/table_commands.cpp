// The entry of selectors 17 to 34.
#include "plugins/bytewell/tables/table_commands.h"

namespace bytewell {

// Routes each selector to its family's handler; ColumnCommand takes no result cell, so its status
// is stored here, while the other two fill the cell themselves.
int16_t TableCommand(int32_t selector, void** params, ResultCell* result, bool* handled) {
  *handled = selector >= 17 && selector <= 34;
  if (!*handled) return 0;
  if (selector <= 22) return DocumentCommand(selector, params, result);
  if (selector <= 30) return DbfCommand(selector, params, result);
  int16_t status = ColumnCommand(selector, params);
  if (result) result->value = status;
  return status;
}

}  // namespace bytewell
