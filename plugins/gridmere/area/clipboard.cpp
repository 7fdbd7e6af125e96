/*
 * Turns the selected rows into delimited text and puts it on the clipboard. CopyRows empties the
 * clipboard, then gathers rows through FormatRowForExport, which has AppendValue fetch each cell.
 * All of it works on gArea, so an area must be current. The whole text is built in memory before
 * it is written, so running out of memory while gathering never leaves half the rows there.
 */
#include "area/clipboard.h"

#include <algorithm>
#include <new>

#include "area/cells.h"
#include "area/selection.h"
#include "host/mantlet/clipboard.h"
#include "host/mantlet/memory.h"
#include "list_host.h"

namespace gridmere {

namespace {

constexpr int32_t kTextExportLimit = 256;

void ExportAlert() {
  uint8_t text[256];
  GetListString(6, 1, text);
  if (text[0] == 0) {
    static const char kText[] = "The selection could not be copied to the clipboard.";
    text[0] = uint8_t(sizeof kText - 1);
    std::copy(kText, kText + sizeof kText - 1, text + 1);
  }
  ShowMessageAlert(text);
}

int16_t ExportedColumns() {
  return gArea->exportHidden ? BoundColumns() : gArea->columnCount;
}

// A picture, or a Text cell without a block, adds nothing, but the caller still writes its quotes
// and delimiter, so later fields keep their places.
void AppendValue(int16_t row, int16_t column, std::string& out) {
  int32_t type = gArea->arrayInfo[column].type;
  if (type == kListPicture) return;
  if (type == kListText) {
    int32_t length = 0;
    BlockHandle h = TextCellBlock(row, column, &length);
    if (!h) return;
    // A Text cell of 1000 characters gives its first 256.
    int32_t n = std::min(length, kTextExportLimit);
    BlockLock lock(h);
    out.append(reinterpret_cast<const char*>(lock.bytes()), size_t(n));
    return;
  }
  uint8_t text[256];
  CellText(row, column, text);
  out.append(reinterpret_cast<const char*>(text + 1), text[0]);
}

}  // namespace

void FormatRowForExport(int16_t row, std::string& out) {
  ListAreaRecord& a = *gArea;
  int16_t n = ExportedColumns();
  char quote = char(a.quoteCharacter);
  for (int16_t c = 0; c < n; ++c) {
    if (quote) {
      std::string value;
      AppendValue(row, c, value);
      out.push_back(quote);
      // A quote inside the value is doubled, so the text reads back into the same fields.
      for (char ch : value) {
        out.push_back(ch);
        if (ch == quote) out.push_back(quote);
      }
      out.push_back(quote);
    } else {
      AppendValue(row, c, out);
    }
    // Of three columns, the first two end in the field delimiter and the third in the record
    // delimiter, so the last row is closed too.
    out.push_back(char(c == n - 1 ? a.recordDelimiter : a.fieldDelimiter));
  }
}

bool CopyRows() {
  ListAreaRecord& a = *gArea;
  ClearClipboard();
  std::string text;
  try {
    if (a.multipleRows) {
      for (int32_t r = 0; r < a.rowCount; ++r)
        if (SelectionBit(a.rowSelection, r)) FormatRowForExport(int16_t(r), text);
    } else if (a.currentRow >= 0 && a.currentRow < a.rowCount) {
      FormatRowForExport(a.currentRow, text);
    }
  } catch (const std::bad_alloc&) {
    // Never a part of the rows as if it were all of them.
    ExportAlert();
    return false;
  }
  // No selected row counts as success, with the clipboard left empty.
  if (text.empty()) return true;
  if (WriteClipboardData(int32_t(text.size()), FourCC("TEXT"), text.data()) != kNoErr) {
    ExportAlert();
    return false;
  }
  return true;
}

}  // namespace gridmere
