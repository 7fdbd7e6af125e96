// Each column's default format, and a value of any column type as the text drawn: the list
// routines' cell texts, with the pick list's own default-format rules.
#include <cstring>

#include "cell_text.h"
#include "host/mantlet/resources.h"
#include "list_support.h"
#include "scrollery.h"

namespace scrollery {
namespace {

void SetPascal(uint8_t* out, const char* s) {
  size_t n = strlen(s);
  out[0] = uint8_t(n);
  memcpy(out + 1, s, n);
}

}  // namespace

// Empty formats take the plug-in's defaults (Text, String and Picture keep theirs). A Boolean
// format is split at its last ';' into the true and the false label, stored back to back as the
// list routines read them; without a ';' before its end the labels are "True" and "False".
void ApplyDefaultFormat(int column) {
  PickDialogState& d = Dialog();
  PickSettings* s = CurrentSettings();
  PickListGlobals* g = Globals();
  uint8_t* format = s->columnFormats[column];
  int32_t type = d.entry(column)->type;
  auto fromList = [&](int16_t item) {
    if (format[0]) return;
    uint8_t text[256];
    text[0] = 0;
    if (g->formatListId) GetStringFromList(text, g->formatListId, item);
    int n = text[0] > kTitleMax ? kTitleMax : text[0];
    format[0] = uint8_t(n);
    memcpy(format + 1, text + 1, n);
  };
  switch (type) {
    case kListDouble: fromList(3); break;
    case kListInteger: fromList(1); break;
    case kListLongint: fromList(2); break;
    case kListDate: fromList(5); break;
    case kListBoolean: {
      fromList(4);
      int split = 0;
      for (int i = format[0]; i >= 1; --i)
        if (format[i] == ';') {
          split = i;
          break;
        }
      uint8_t yes[kTitleMax + 1], no[kTitleMax + 1];
      if (split == 0 || split == format[0]) {
        SetPascal(yes, "True");
        SetPascal(no, "False");
      } else {
        yes[0] = uint8_t(split - 1);
        memcpy(yes + 1, format + 1, size_t(split - 1));
        no[0] = uint8_t(format[0] - split);
        memcpy(no + 1, format + split + 1, no[0]);
      }
      // Both labels fit the format's 82 bytes: together they are no longer than the format.
      if (yes[0] + no[0] + 2 > kTitleMax + 1) no[0] = uint8_t(kTitleMax - 1 - yes[0]);
      memcpy(format, yes, size_t(yes[0]) + 1);
      memcpy(format + yes[0] + 1, no, size_t(no[0]) + 1);
      break;
    }
    default: break;
  }
}

// The text of element row + 1 of a column (at most 255 characters).
void FormatCellText(int column, int32_t row, uint8_t* out) {
  PickDialogState& d = Dialog();
  const SortKeyEntry* e = d.entry(column);
  ::FormatCellText(e->type, e->data, e->width, row + 1, CurrentSettings()->columnFormats[column],
                   out);
}

}  // namespace scrollery
