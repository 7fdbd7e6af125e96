// The export of the selected rows to the clipboard as delimited text.
#pragma once

#include <cstdint>
#include <string>

#include "area/records.h"

namespace gridmere {

// Appends one row's text (every exported column, quoted when a quote character is set, with
// the field and record delimiters) to out.
void FormatRowForExport(int16_t row, std::string& out);
// The export of the Copy command; false when the text could not be made or taken.
bool CopyRows();

}  // namespace gridmere
