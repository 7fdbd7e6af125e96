/*
 * Takes a cell of the list through one edit, from the key, click or command that asks for it to
 * the value written back. BeginEntry runs the entry method, follows the redirections it asks for,
 * then opens the editor and loads the value; EndEntry commits the value, runs the exit method and
 * closes the editor. The state lives in the area record behind gArea, where commands called by
 * host methods leave requests that are read once the method returns. Host code can remove the
 * area, so gArea is tested again after such calls.
 */
#include "area/entry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "area/cells.h"
#include "area/drawing.h"
#include "area/editor.h"
#include "area/entry_keys.h"
#include "area/field_mode.h"
#include "area/layout.h"
#include "area/popup.h"
#include "area/selection.h"
#include "cell_text.h"
#include "host/mantlet/clock.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/textedit.h"
#include "list_host.h"

namespace gridmere {

namespace {

// The largest value of a signed 16-bit length, which is how a Text element stores its length. As a
// selection end it also stands for the end of the text.
constexpr int32_t kLongestText = 32767;

// Copies a length-prefixed name, cut to 31 characters, so dst needs 32 bytes. A source length of
// 40 stores 31 as the length and copies 31 characters.
void CopyName(uint8_t* dst, const uint8_t* src) {
  int n = std::min<int>(src[0], 31);
  dst[0] = uint8_t(n);
  std::memcpy(dst + 1, src + 1, size_t(n));
}

// Which click enters a cell and which clicks are reported, by entry mode.
struct EntryMode {
  // clickEntry is the case EntryListClick switches on: 0 enters on no click, 1 on a click, 2 on a
  // double click, 3 to 6 on a double click with Command, Shift, Option or Control.
  int16_t clickEntry, clickNotify;
};
// Indexed by the mode number. Mode 3, for example, gives {2, 1}: a double click enters. Modes 0
// and 1 both keep clicks from entering and differ in the second value alone.
constexpr EntryMode kEntryModes[8] = {{0, 1}, {0, 2}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 2}};

void EntrySettings(const Params& p) {
  ListAreaRecord& a = *gArea;
  int16_t mode = p.Integer(1);
  // A mode outside 0 to 7 falls back to 1, which also keeps the table index in range.
  if (mode < 0 || mode > 7) mode = 1;
  a.clickEntry = kEntryModes[mode].clickEntry;
  a.clickNotify = kEntryModes[mode].clickNotify;
  a.returnInText = p.Integer(2);
  a.editTimeWithSeconds = p.Integer(3);
  a.arrowKeysMove = p.Integer(4);
  a.enterKeyAction = p.Integer(5);
  // An empty string leaves the separator as it was; of a longer one the first character counts.
  if (p.String(6)[0] > 0) a.decimalSeparator = p.String(6)[1];
}

void BooleanStyle(const Params& p) {
  ColumnRecord* c = Columns();
  int16_t n = BoundColumns();
  // Without a column block or bound columns there is no record to write the style to.
  if (!c || n <= 0) return;
  int16_t first, last;
  ColumnRange2(p, &first, &last);
  for (int16_t i = first; i <= last; ++i) c[i].booleanStyle = p.Integer(2);
}

// Answers 0 without an area or for a column outside the bound ones, so callers may pass the -1
// that means no cell.
int32_t ColumnType(int32_t column) {
  if (!gArea || column < 0 || column >= BoundColumns()) return 0;
  return gArea->arrayInfo[column].type;
}

// A longint column holds a time of day when its format begins with "&/". The length byte is tested
// first, so bytes left behind a shorter format do not count.
bool IsTimeColumn(int32_t column) {
  ColumnRecord* c = Columns();
  if (!c || ColumnType(column) != kListLongint) return false;
  const uint8_t* f = c[column].format;
  return f[0] >= 2 && f[1] == '&' && f[2] == '/';
}

// Clears the flags but leaves gotoColumn and gotoRow alone: BeginEntry, EndEntry and EntryIdle
// read the target after this call.
void ClearRequests() {
  gArea->gotoRequested = gArea->nextRequested = gArea->stopRequested = 0;
}

// The column arrays stay locked while drawing reads them; found again after host code ran.
class ArraysLocked {
 public:
  ArraysLocked() : locked_(gArea && LockColumnArrays()), area_(gAreaHandle) {}
  ~ArraysLocked() {
    // Unlocks when the same area is still current and this object's own lock succeeded. If host
    // code removed or switched the area meanwhile, the arrays at hand are not the ones that were
    // locked.
    if (area_ == gAreaHandle && gArea && locked_) UnlockColumnArrays();
  }
  ArraysLocked(const ArraysLocked&) = delete;
  ArraysLocked& operator=(const ArraysLocked&) = delete;

 private:
  bool locked_;
  BlockHandle area_;
};

// Drawing goes to the area's window, also when host code called a command from elsewhere.
class AreaPort {
 public:
  AreaPort() : previous_(GetCurrentDrawingPort()) {
    if (gArea && gArea->window && IsValidDrawingPort(gArea->window)) SetCurrentDrawingPort(gArea->window);
  }
  ~AreaPort() {
    // The earlier port is tested again because host code run in between may have closed its
    // window.
    if (previous_ && IsValidDrawingPort(previous_)) SetCurrentDrawingPort(previous_);
  }
  AreaPort(const AreaPort&) = delete;
  AreaPort& operator=(const AreaPort&) = delete;

 private:
  DrawingPort previous_;
};

// ---------------------------------------------------------------------------------------------
// Host methods

void AppendDecimal(std::string& s, int32_t n) { s += std::to_string(n); }

// Builds the call without its closing parenthesis, so that a caller can add arguments. Method
// "Check" for area "List" with reason 2 gives "Check(List;2"; RunEntryMethod may add ";1" before
// it closes the call.
std::string MethodCall(const uint8_t* name, int reason) {
  std::string code(reinterpret_cast<const char*>(name + 1), name[0]);
  code += '(';
  code.append(reinterpret_cast<const char*>(gArea->areaName + 1), gArea->areaName[0]);
  code += ';';
  AppendDecimal(code, reason);
  return code;
}

// The block holds exactly the text's bytes, with no terminator, so its size is the text's length.
// It is 0 when memory is short; otherwise the caller owns it. CommitValue and LoadValue keep the
// loaded text in such a block too.
BlockHandle CodeBlock(const std::string& code) {
  BlockHandle h = AllocRelocatableBlock(int32_t(code.size()));
  if (h) std::memcpy(BlockData(h), code.data(), code.size());
  return h;
}

// The entry method with the reason (and, in field mode, whether the record can be edited).
void RunEntryMethod(int reason, bool fieldMode, bool editable) {
  if (!gArea || gArea->entryMethodName[0] == 0) return;
  std::string code = MethodCall(gArea->entryMethodName, reason);
  if (fieldMode) code += editable ? ";1" : ";0";
  code += ')';
  BlockHandle text = CodeBlock(code);
  if (!text) return;
  // While this flag is set, commands 68 and 69 leave requests instead of acting, and EntryIdle
  // starts nothing. The exit method sets it as well.
  gArea->inEntryMethod = 1;
  ServiceBlock b{};
  b.pointer = reinterpret_cast<void*>(uintptr_t(text));
  CallHostService(kServiceExecuteCode, &b);
  FreeRelocatableBlock(text);
  // The method may have removed the area, so the flag is cleared only if an area is still there.
  if (gArea) gArea->inEntryMethod = 0;
}

// The exit method's answer; true without a method.
bool RunExitMethod(int reason) {
  if (!gArea || gArea->exitMethodName[0] == 0) return true;
  std::string code = MethodCall(gArea->exitMethodName, reason) + ")";
  BlockHandle text = CodeBlock(code);
  // Without memory for the call the exit counts as accepted, so the user is not held in the cell.
  if (!text) return true;
  gArea->inEntryMethod = 1;
  VariableRecord answer{};
  answer.type = kTypeBoolean;
  // The answer is true beforehand: a method that gives no answer lets the cell be left.
  answer.value.boolean = 1;
  ServiceBlock b{};
  b.pointer = reinterpret_cast<void*>(uintptr_t(text));
  b.result = &answer;
  CallHostService(kServiceEvaluate, &b);
  FreeRelocatableBlock(text);
  if (gArea) gArea->inEntryMethod = 0;
  return answer.value.boolean != 0;
}

// ---------------------------------------------------------------------------------------------
// Values

int32_t ElementBytesOfType(int32_t column) {
  // String arrays have a width for each column; the other types have a fixed element size.
  int32_t type = ColumnType(column);
  return type == kListString ? StringElementWidth(column) : ElementSize(type);
}

// Array mode: element k is copied into element 0, so that host code finds the value from
// before the edit there. Texts and pictures get a block of their own: two elements never
// share one.
void CopyToScratchElement(int32_t column, int32_t k) {
  int32_t type = ColumnType(column);
  if (type == kListBoolean) {
    bool v;
    if (ElementBoolean(column, k, &v)) SetElementBoolean(column, 0, v);
    return;
  }
  int32_t size = ElementBytesOfType(column);
  if (size <= 0 || !ElementBytes(column, k, size) || !ElementBytes(column, 0, size)) return;
  if (type == kListText || type == kListPicture) {
    // A Text slot is 6 bytes, a 2-byte length and then the 4-byte block, so its block is at offset
    // 2. A picture slot is the block alone.
    int32_t at = type == kListText ? 2 : 0;
    BlockHandle source, old;
    std::memcpy(&source, ElementBytes(column, k, size) + at, 4);
    std::memcpy(&old, ElementBytes(column, 0, size) + at, 4);
    // If both elements already name the same block it must not be freed below, since element k
    // still uses it.
    if (old == source) old = 0;
    BlockHandle copy = source;
    // DuplicateBlock puts the new block in place of the source in `copy`. An empty, invalid or
    // uncopied source gives 0, and element 0 then becomes empty.
    if (!copy || !IsValidBlock(copy) || DuplicateBlock(&copy) != kNoErr) copy = 0;
    // The slot is looked up after the duplication, because making a block can move relocatable
    // memory and leave an earlier pointer stale.
    uint8_t* zero = ElementBytes(column, 0, size);
    if (old && IsValidBlock(old)) FreeRelocatableBlock(old);
    if (type == kListText) {
      int16_t length = 0;
      // The length is taken over only with a successful copy, so a failed one cannot leave a
      // length without a block.
      if (copy) std::memcpy(&length, ElementBytes(column, k, size), 2);
      std::memcpy(zero, &length, 2);
    }
    std::memcpy(zero + at, &copy, 4);
    return;
  }
  // The remaining types hold their value in the slot itself, so copying the bytes is enough.
  std::memmove(ElementBytes(column, 0, size), ElementBytes(column, k, size), size_t(size));
}

std::string PascalText(const uint8_t* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

std::string FormatTimeOfDay(int32_t seconds) {
  ServiceBlock b{};
  b.value1 = kTypeTime;
  b.value2 = gArea->editTimeWithSeconds ? 1 : 2;
  b.longint = seconds;
  // A failed or refused format request shows the time as an empty text.
  if (!CallHostService(kServiceFormatValue, &b) || b.error != kHostNoError) return std::string();
  return PascalText(b.text81);
}

// The cell's value as the editor shows it.
std::string LoadedText(int32_t column, int32_t k) {
  static const uint8_t kEmpty[1] = {0};
  uint8_t out[256];
  // The result starts as an empty Pascal string. A missing element or an unhandled type breaks out
  // of the switch and is shown as an empty text.
  out[0] = 0;
  switch (ColumnType(column)) {
    case kListReal:
    case kListDouble: {
      uint8_t* e = ElementBytes(column, k, 8);
      if (!e) break;
      double v;
      std::memcpy(&v, e, 8);
      FormatRealValue(v, kEmpty, out);
      std::string s = PascalText(out);
      // Read back with the area's separator, so the text shows it too.
      if (gArea->decimalSeparator != '.')
        for (char& ch : s)
          if (ch == '.') ch = char(gArea->decimalSeparator);
      return s;
    }
    case kListInteger: {
      uint8_t* e = ElementBytes(column, k, 2);
      if (!e) break;
      int16_t v;
      std::memcpy(&v, e, 2);
      FormatIntegerValue(v, kEmpty, out);
      break;
    }
    case kListLongint: {
      uint8_t* e = ElementBytes(column, k, 4);
      if (!e) break;
      int32_t v;
      std::memcpy(&v, e, 4);
      // Time columns share the longint storage, seconds since midnight, and are shown as a time of
      // day instead of a number.
      if (IsTimeColumn(column)) return FormatTimeOfDay(v);
      FormatLongintValue(v, kEmpty, out);
      break;
    }
    case kListDate: {
      uint8_t* e = ElementBytes(column, k, 6);
      if (!e) break;
      DateValue d;
      std::memcpy(&d, e, 6);
      FormatDateValue(d, 0, out);
      break;
    }
    case kListText: {
      uint8_t* e = ElementBytes(column, k, 6);
      if (!e) break;
      TextValue t;
      std::memcpy(&t, e, 6);
      if (!t.handle || !IsValidBlock(t.handle) || t.length <= 0) break;
      // The stored length is limited by the block's real size, so a length that is too large does
      // not read past the block.
      int32_t n = std::min<int32_t>(t.length, GetRelocatableBlockSize(t.handle));
      return std::string(static_cast<const char*>(BlockData(t.handle)), size_t(n));
    }
    case kListString: {
      int16_t width = StringElementWidth(column);
      uint8_t* e = ElementBytes(column, k, width);
      if (!e) break;
      // The width counts the length byte. With a width of 21, a length byte of 40 still reads 20
      // characters.
      int n = std::min<int>(e[0], width - 1);
      return std::string(reinterpret_cast<const char*>(e + 1), size_t(std::max(n, 0)));
    }
    default: break;
  }
  return PascalText(out);
}

// The number in a typed text: only signs, digits and exponents count, the area's separator is
// the decimal point, and nothing left reads as 0.
double ReadNumber(const std::string& text) {
  // With ',' as separator, "1.234,5" loses its '.' and becomes "1234.5". The test for the
  // separator comes first, so even '.' is kept only when it is the separator.
  std::string kept;
  uint8_t separator = gArea->decimalSeparator;
  for (char ch : text) {
    uint8_t c = uint8_t(ch);
    if (c == separator) kept += '.';
    else if (c == '+' || c == '-' || (c >= '0' && c <= '9') || c == 'E' || c == 'e') kept += ch;
  }
  if (kept.empty()) return 0;
  return std::strtod(kept.c_str(), nullptr);
}

// A time of day: hours, then minutes and seconds after colons, then AM or PM; -1 when the
// text is no time.
int32_t ReadTimeOfDay(const std::string& text) {
  size_t i = 0, n = text.size();
  auto blanks = [&] {
    while (i < n && text[i] == ' ') ++i;
  };
  int32_t parts[3] = {0, 0, 0};
  int count = 0;
  blanks();
  while (count < 3) {
    size_t start = i;
    int32_t v = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9' && i - start < 3) v = v * 10 + (text[i++] - '0');
    // Each part needs at least one digit, so "7:" and an empty text are no times. A part takes at
    // most three digits, and the ranges are tested further down.
    if (i == start) return -1;
    parts[count++] = v;
    if (i < n && text[i] == ':') {
      ++i;
      continue;
    }
    break;
  }
  blanks();
  int half = 0;   // 1 AM, 2 PM
  if (i < n) {
    // Setting bit 0x20 turns a capital letter into its small one, so "PM" and "pm" read alike. The
    // M may be left out.
    char c = char(text[i] | 0x20);
    if (c == 'a') half = 1;
    else if (c == 'p') half = 2;
    else return -1;
    ++i;
    if (i < n && (text[i] | 0x20) == 'm') ++i;
    blanks();
  }
  // Anything left after the time makes the whole text unreadable.
  if (i != n) return -1;
  int32_t h = parts[0], m = parts[1], s = parts[2];
  if (m > 59 || s > 59) return -1;
  if (half) {
    if (h < 1 || h > 12) return -1;
    // 12 counts as 0 before the half day is added: "12:30 AM" gives 0 * 3600 + 30 * 60 = 1800, and
    // "1:05:30 PM" gives 13 * 3600 + 5 * 60 + 30 = 47130.
    h = h % 12 + (half == 2 ? 12 : 0);
  } else if (h > 23) {
    return -1;
  }
  return h * 3600 + m * 60 + s;
}

// Answers the date 0/0/0 for an empty text, a failed cache setup or a text the parser refuses;
// CommitValue stores that as the value.
DateValue ReadDate(const std::string& text) {
  DateValue none{0, 0, 0};
  if (text.empty()) return none;
  DateParseCache cache{};
  if (InitDateParseCache(&cache) != kNoErr) return none;
  LongDateRecord r{};
  if (ParseDateText(text.data(), int32_t(text.size()), &cache, &r) < 0) return none;
  return DateValue{r.day, r.month, r.year};
}

// The out-of-range answer of a number commit: the value stays as it was and the cell open.
bool RefuseNumber() {
  SoundAlertBeep(2);
  return false;
}

// The editor's value into the element; false when the value cannot be taken (a number out of
// the column's range), the element then unchanged.
bool CommitValue() {
  ListAreaRecord& a = *gArea;
  // Rows and array elements are numbered apart: CellElementIndex turns the row into the element
  // that is read and written.
  int32_t column = a.editColumn, k = CellElementIndex(a.editRow);
  bool changed = false;
  if (a.editKind == 1) {
    int v = EditorBoolean();
    // A check box switched twice ends at its loaded value and counts as unchanged.
    changed = a.valueChanged && v != a.loadedBoolean;
    if (changed) SetElementBoolean(column, k, v != 0);
  } else if (a.editKind == 0) {
    std::string text = EditorText();
    std::string before;
    if (a.loadedText && IsValidBlock(a.loadedText))
      before.assign(static_cast<const char*>(BlockData(a.loadedText)), size_t(GetRelocatableBlockSize(a.loadedText)));
    // Entering and leaving a cell leaves its value alone: only a changed text is read back.
    changed = a.valueChanged && text != before;
    if (changed) {
      switch (ColumnType(column)) {
        case kListReal:
        case kListDouble: {
          double v = ReadNumber(text);
          if (uint8_t* e = ElementBytes(column, k, 8)) std::memcpy(e, &v, 8);
          break;
        }
        case kListInteger: {
          double v = std::trunc(ReadNumber(text));
          // The fraction is cut before the test, so "32767.9" is stored as 32767 and "32768" is
          // refused. The test must come before the conversion, since converting a double that does
          // not fit is undefined in C++.
          if (!(v >= -32768 && v <= 32767)) return RefuseNumber();
          int16_t n = int16_t(v);
          if (uint8_t* e = ElementBytes(column, k, 2)) std::memcpy(e, &n, 2);
          break;
        }
        case kListLongint: {
          int32_t n;
          if (IsTimeColumn(column)) {
            // ReadTimeOfDay answers -1 for a text that is no time, and this turns it into 0,
            // midnight.
            n = std::max<int32_t>(ReadTimeOfDay(text), 0);
          } else {
            double v = std::trunc(ReadNumber(text));
            if (!(v >= -2147483648.0 && v <= 2147483647.0)) return RefuseNumber();
            n = int32_t(v);
          }
          if (uint8_t* e = ElementBytes(column, k, 4)) std::memcpy(e, &n, 4);
          break;
        }
        case kListDate: {
          DateValue d = ReadDate(text);
          if (uint8_t* e = ElementBytes(column, k, 6)) std::memcpy(e, &d, 6);
          break;
        }
        case kListText: {
          uint8_t* e = ElementBytes(column, k, 6);
          if (!e) break;
          int32_t n = std::min<int32_t>(int32_t(text.size()), kLongestText);
          // An empty text needs no block: the element then gets length 0 and block 0. The new
          // block is filled before the old one is freed.
          BlockHandle copy = n > 0 ? AllocRelocatableBlock(n) : 0;
          if (copy) std::memcpy(BlockData(copy), text.data(), size_t(n));
          TextValue old;
          std::memcpy(&old, e, 6);
          if (old.handle && IsValidBlock(old.handle)) FreeRelocatableBlock(old.handle);
          // Length and block change together: a failed copy leaves an empty text, never the
          // old length beside a freed block.
          TextValue now{int16_t(copy ? n : 0), copy};
          // Found again, because allocating and freeing blocks since the first lookup may have
          // moved the array.
          e = ElementBytes(column, k, 6);
          if (e) std::memcpy(e, &now, 6);
          break;
        }
        case kListString: {
          int16_t width = StringElementWidth(column);
          int32_t alpha = FieldAlphaLength(column);
          // The smaller of the field's length and the room in the element wins: width 21 holds 20
          // characters, and a field length of 15 lowers that to 15. A negative field length sets
          // no limit.
          int32_t limit = alpha >= 0 ? std::min<int32_t>(alpha, width - 1) : width - 1;
          uint8_t* e = ElementBytes(column, k, width);
          if (!e || limit < 0) break;
          int32_t n = std::min<int32_t>(std::min<int32_t>(int32_t(text.size()), limit), 255);
          e[0] = uint8_t(n);
          std::memcpy(e + 1, text.data(), size_t(n));
          break;
        }
        default: break;
      }
      // The text now stands for the value: a refused exit followed by another leave does not
      // read it again.
      if (a.loadedText && IsValidBlock(a.loadedText)) FreeRelocatableBlock(a.loadedText);
      // Holds the text as typed, not as it would be formatted from the stored value, because the
      // next commit compares it with the editor's text.
      a.loadedText = CodeBlock(text);
    }
  } else {
    changed = a.valueChanged != 0;
  }
  // Called for an unchanged value too, with the flag telling which. A refused number has returned
  // before this, so nothing is passed on for it.
  WriteFieldValue(column, a.editRow, changed);
  return true;
}

// Puts the element into the open editor and keeps a copy of what was loaded, which CommitValue
// compares with later. The editor must exist already, since its kind decides what is loaded.
void LoadValue(int32_t k) {
  ListAreaRecord& a = *gArea;
  int32_t column = a.editColumn;
  if (a.editKind == 1) {
    bool v = false;
    ElementBoolean(column, k, &v);
    a.loadedBoolean = v ? 1 : 0;
    SetEditorBoolean(a.loadedBoolean);
    return;
  }
  if (a.editKind != 0) return;
  std::string text = LoadedText(column, k);
  // Cut before both uses, so that the kept copy and the editor start with the same text.
  if (text.size() > size_t(kLongestText)) text.resize(kLongestText);
  if (a.loadedText && IsValidBlock(a.loadedText)) FreeRelocatableBlock(a.loadedText);
  a.loadedText = CodeBlock(text);
  SetEditorText(text);
}

// ---------------------------------------------------------------------------------------------
// Entering

void RemoveSelection() {
  ListAreaRecord& a = *gArea;
  if (a.cellMode == 0) {
    if (a.multipleRows) {
      // The selection bits tell which visible rows to repaint, so they are cleared after this
      // loop. Clearing then covers the rows out of view too.
      for (int16_t r = a.firstVisibleRow; r <= a.lastVisibleRow && r <= a.lastRow; ++r)
        if (a.rowSelection && SelectionBit(a.rowSelection, r)) HighlightRow(r);
      if (a.rowSelection) std::memset(BlockData(a.rowSelection), 0, size_t(GetRelocatableBlockSize(a.rowSelection)));
    } else {
      if (a.currentRow >= 0) HighlightRow(a.currentRow);
      a.currentRow = -1;
    }
  } else if (a.cellMode == 1) {
    if (a.currentCellRow >= 0 && a.currentCellColumn >= 0) HighlightCell(a.currentCellColumn, a.currentCellRow);
    a.currentCellRow = a.currentCellColumn = -1;
  } else {
    ClearCellSelection(true);
  }
}

// Scrolls the list so that the cell shows; answers whether the rows moved.
bool ShowCell(int32_t column, int32_t row) {
  ListAreaRecord& a = *gArea;
  int16_t firstRow = a.firstVisibleRow;
  // Scrolls just far enough: with rows 10 to 20 showing, row 7 scrolls by -3 and row 25 by 5.
  if (row < a.firstVisibleRow) ScrollBy(0, int16_t(row - a.firstVisibleRow));
  else if (row > a.lastVisibleRow) ScrollBy(0, int16_t(row - a.lastVisibleRow));
  if (!gArea) return false;
  ColumnRecord* c = Columns();
  // Locked columns do not scroll, so they need nothing here.
  if (c && column >= a.lockedColumns) {
    if (column < a.firstScrollColumn) {
      ScrollBy(int16_t(column - a.firstScrollColumn), 0);
    } else {
      // Columns come in from the right until this one ends inside the list.
      for (int guard = 0; guard < kMaxColumns && gArea; ++guard) {
        if (a.scrolledOut[column] == 0 && a.columnLeft[column] + c[column].width <= a.listRect.right) break;
        // A column wider than the list cannot end inside it. Once it is the first scrolling column
        // its left part shows, and further scrolling would push it out.
        if (column == a.firstScrollColumn) break;
        int16_t before = a.firstScrollColumn;
        ScrollBy(1, 0);
        // A scroll that moved nothing is at its end; trying again would change nothing.
        if (a.firstScrollColumn == before) break;
      }
    }
  }
  return gArea && a.firstVisibleRow != firstRow;
}

// Opens the editor on a cell BeginEntry has settled on. The cell must be scrolled into view before
// its rectangle is computed, and the rectangle and drawing state must be set before CreateEditor
// uses them.
void OpenEditor(int32_t column, int32_t row, int reason) {
  ListAreaRecord& a = *gArea;
  a.editing = 1;
  RemoveSelection();
  // Once the rows moved, the record of the edited row is made current again before its value is
  // loaded.
  if (ShowCell(column, row) && FieldModeOn()) GoToFieldRecord(row);
  if (!gArea) return;
  ListAreaRecord& b = *gArea;
  ColumnRecord* c = Columns();
  int16_t left = b.columnLeft[column];
  b.editRect.left = int16_t(left + 1);
  b.editRect.top = int16_t(b.listRect.top + b.rowHeight * (row - b.firstVisibleRow));
  // A column from 100 with width 80 in a list ending at 170 is edited from 101 to 169. The cell is
  // cut at the list's edge and leaves room for the lines.
  b.editRect.right = int16_t(std::min<int32_t>(left + (c ? c[column].width : 0), b.listRect.right - 1));
  b.editRect.bottom = int16_t(b.editRect.top + b.rowHeight - (b.rowLines ? 1 : 0));
  SetCellDrawingState(int16_t(column), int16_t(row));
  CreateEditor(false);
  LoadValue(CellElementIndex(row));
  // After a click the selection is left to the click itself, which EntryListClick passes to
  // EditorClick.
  if (b.editKind == 0 && reason != kReasonClick) SetEditorSelection(b.pendingSelStart, b.pendingSelEnd);
  // A selection asked for in advance serves one cell; the next one starts with its whole text
  // selected again.
  b.pendingSelStart = 0;
  b.pendingSelEnd = kLongestText;
  if (b.editKind == 0) {
    EditorRedraw(6);
  } else if (b.editKind == 1) {
    EditorRedraw(6);
    EditorRedraw(0);
  }
}

// Where Begin entry goes after a skip request: the direction of the reason.
int SkipDirection(int reason) {
  switch (reason) {
    case kReasonTab: return 2;
    case kReasonShiftTab: return 1;
    case kReasonReturn: return 4;
    case kReasonShiftReturn: return 3;
    case kReasonSkipped: return gArea->moveDirection;
    default: return 0;
  }
}

// Draws the cell's plain content where the editor was. The exit method may have scrolled the list
// or unbound columns, so a cell out of view or gone is left alone.
void RedrawLeftCell(const ShortRect& editRect, int32_t column, int32_t row) {
  ListAreaRecord& a = *gArea;
  if (column < 0 || row < 0 || row < a.firstVisibleRow || row > a.lastVisibleRow) return;
  ArraysLocked locked;
  AreaPort port;
  ColumnRecord* c = Columns();
  if (!c || column >= BoundColumns()) return;
  int16_t top = int16_t(a.listRect.top + a.rowHeight * (row - a.firstVisibleRow));
  ShortRect cell{top, a.columnLeft[column], int16_t(top + a.rowHeight),
                 int16_t(a.columnLeft[column] + c[column].width)};
  // The rectangle is drawn in from the column and row lines, or cut at the list's edges, so the
  // content keeps off them.
  if (cell.left < a.listRect.left) cell.left = a.listRect.left;
  else if (a.columnLines) cell.left = int16_t(cell.left + 1);
  if (cell.right > a.listRect.right) cell.right = a.listRect.right;
  else if (column == a.lockedColumns - 1) cell.right = int16_t(cell.right - 1);
  if (a.rowLines) cell.bottom = int16_t(cell.bottom - 1);
  RGBColor fore, back;
  SaveColors(&fore, &back);
  // Clipping to the editor's rectangle limits the drawing to what the editor had covered.
  SetListClip(editRect);
  SetCellDrawingState(int16_t(column), int16_t(row));
  EraseRectArea(&editRect);
  if (cell.right - cell.left > 4) RenderCell(int16_t(row), int16_t(column), cell);
  ResetClipToPort();
  RestoreColors(&fore, &back);
}

}  // namespace

// -1 marks no cell, so command 64 answers 0 and 0 until a cell is entered.
void SetEntryDefaults(ListAreaRecord& a) {
  a.editRow = a.editColumn = -1;
  a.lastEditRow = a.lastEditColumn = -1;
  a.pendingSelStart = 0;
  a.pendingSelEnd = kLongestText;
}

void BeginEntry(int32_t column, int32_t row, int reason) {
  // Redirections made by the entry method are followed here, one after the other; a method
  // that keeps redirecting after every cell had its turn enters none.
  int32_t turns = 0;
  while (gArea && !gArea->editing) {
    ListAreaRecord& a = *gArea;
    if (column < 0 || column >= BoundColumns() || row < 0 || row >= a.rowCount) return;
    int32_t cells = int32_t(BoundColumns()) * a.rowCount;
    // Three columns and four rows make 12 cells: 13 passes are allowed, and the next one gives up
    // and drops the requests.
    if (turns++ > cells) {
      ClearRequests();
      return;
    }
    // Set before the entry method runs, so that the method can ask for its cell with command 64.
    a.editColumn = int16_t(column);
    a.editRow = int16_t(row);
    bool fieldMode = FieldModeOn();
    bool editable = GoToFieldRecord(row);
    if (!gArea) return;
    if (!fieldMode) CopyToScratchElement(column, CellElementIndex(row));
    RunEntryMethod(reason, fieldMode, editable);
    if (!gArea) return;
    ListAreaRecord& b = *gArea;
    // A record that cannot be edited counts as a stop. As the go-to and skip requests are tested
    // first, the method can still send entry elsewhere.
    if (fieldMode && !editable) b.stopRequested = 1;
    if (b.gotoRequested) {
      ClearRequests();
      // The next turn tests the target's range anew and runs the entry method for that cell too.
      b.editColumn = b.editRow = -1;
      column = b.gotoColumn;
      row = b.gotoRow;
      reason = kReasonGoTo;
      continue;
    }
    if (b.nextRequested) {
      b.nextRequested = b.stopRequested = 0;
      // A click has no direction to move on in, so a skipped cell is just not entered.
      if (reason == kReasonClick) {
        b.editColumn = b.editRow = -1;
        return;
      }
      int direction = SkipDirection(reason);
      b.moveDirection = int16_t(direction);
      // With no direction, as after a go-to, there is nowhere to skip to and the cell itself
      // opens.
      if (direction) {
        b.editColumn = b.editRow = -1;
        int32_t c = column, r = row;
        MoveToNextEnterableCell(&c, &r, direction);
        column = c;
        row = r;
        reason = kReasonSkipped;
        continue;
      }
    } else if (b.stopRequested) {
      b.stopRequested = 0;
      b.editColumn = b.editRow = -1;
      return;
    }
    // The method removed or moved the cell's column.
    if (b.editColumn != column) {
      b.editColumn = b.editRow = -1;
      return;
    }
    OpenEditor(column, row, reason);
    return;
  }
}

// True tells the caller it may go on, false that the cell stays open or that entry has already
// moved to a cell the exit method asked for.
bool EndEntry(int reason) {
  if (!gArea || !gArea->editing) return true;
  if (!CommitValue()) return false;
  if (!gArea) return true;
  // The value is already written, so the exit method finds the new one; the editor is still open,
  // so a refusal needs no reopening.
  bool accepted = RunExitMethod(reason);
  if (!gArea) return true;
  ListAreaRecord& a = *gArea;
  // The exit method may have changed the columns, in which case EntryColumnsChanging has closed
  // the editor already.
  if (accepted && a.editing) {
    ShortRect rect = a.editRect;
    int32_t column = a.editColumn, row = a.editRow;
    AreaPort port;
    DisposeEditor();
    RedrawLeftCell(rect, column, row);
  }
  if (!gArea) return true;
  ListAreaRecord& b = *gArea;
  if (b.gotoRequested) {
    ClearRequests();
    if (accepted) BeginEntry(b.gotoColumn, b.gotoRow, kReasonGoTo);
    // False even after an accepted exit: the go-to has been followed, so a caller such as
    // KeyInCell must not start its own move on top of it.
    return false;
  }
  b.nextRequested = b.stopRequested = 0;
  return accepted;
}

// Runs a whole edit around one pop-up choice. With `fresh` the cell is not being edited and gets a
// hidden editor for the occasion; otherwise the open editor is used. Both ways the value is
// committed, the exit method runs and the editor closes.
void PopupEntry(int32_t column, int32_t row, ShortPoint where, bool fresh) {
  if (!gArea || column < 0 || column >= BoundColumns() || row < 0 || row >= gArea->rowCount) return;
  if (FieldModeOn() && FieldColumnReadOnly(column)) return;
  if (fresh && gArea->editing) return;
  bool fieldMode = FieldModeOn();
  bool editable = true;
  int reason = fresh ? kReasonPopupFresh : kReasonPopupEdited;
  if (fresh) {
    gArea->editColumn = int16_t(column);
    gArea->editRow = int16_t(row);
    editable = GoToFieldRecord(row);
    if (!gArea) return;
    if (!fieldMode) CopyToScratchElement(column, CellElementIndex(row));
  }
  RunEntryMethod(reason, fieldMode, editable);
  if (!gArea) return;
  // Unlike BeginEntry, this does not follow the entry method's requests; a go-to is followed only
  // when it comes from the exit method.
  ClearRequests();
  // The method removed or moved the cell's column.
  if (fresh ? gArea->editColumn != column : !gArea->editing) {
    if (fresh) gArea->editColumn = gArea->editRow = -1;
    return;
  }
  if (fieldMode && !editable) {
    if (fresh) gArea->editColumn = gArea->editRow = -1;
    return;
  }
  ListAreaRecord& a = *gArea;
  if (fresh) {
    a.editing = 1;
    ColumnRecord* c = Columns();
    int16_t left = a.columnLeft[column];
    a.editRect.left = int16_t(left + 1);
    a.editRect.top = int16_t(a.listRect.top + a.rowHeight * (row - a.firstVisibleRow));
    a.editRect.right = int16_t(std::min<int32_t>(left + (c ? c[column].width : 0), a.listRect.right - 1));
    a.editRect.bottom = int16_t(a.editRect.top + a.rowHeight - (a.rowLines ? 1 : 0));
    SetCellDrawingState(int16_t(column), int16_t(row));
    CreateEditor(true);
    RegionHandle clip = NewRegion();
    if (clip) GetClipRegion(clip);
    ShortRect none{0, 0, 0, 0};
    // With an empty clip nothing is drawn while the hidden editor takes its text; the saved clip
    // is put back afterwards.
    SetClipRect(&none);
    LoadValue(CellElementIndex(row));
    if (clip) {
      SetClipRegion(clip);
      FreeRegion(clip);
    }
  }
  if (gArea->editKind == 0) {
    std::string chosen;
    // When nothing is chosen the text stays, and the commit finds it unchanged unless it was
    // edited before.
    if (ShowCellPopup(column, where, EditorText(), &chosen) && gArea) {
      RegionHandle clip = NewRegion();
      if (clip) GetClipRegion(clip);
      if (fresh) {
        ShortRect none{0, 0, 0, 0};
        SetClipRect(&none);
      }
      ReplaceEditorText(chosen);
      if (clip) {
        SetClipRegion(clip);
        FreeRegion(clip);
      }
    }
  }
  if (!gArea) return;
  CommitValue();
  if (!gArea) return;
  // The answer is not used: the editor closes either way.
  RunExitMethod(reason);
  if (!gArea) return;
  ListAreaRecord& b = *gArea;
  bool go = b.gotoRequested != 0;
  // The target is copied before the editor is closed and the area redrawn, and entry begins after
  // both.
  int32_t goColumn = b.gotoColumn, goRow = b.gotoRow;
  ClearRequests();
  DisposeEditor();
  RedrawArea(false);
  if (go) BeginEntry(goColumn, goRow, kReasonGoTo);
}

void KeyInCell(AreaEvent* event) {
  if (!gArea || !gArea->editing) return;
  ListAreaRecord& a = *gArea;
  uint8_t ch = uint8_t(event->message & 0xFF);
  int32_t column = a.editColumn;
  int kind = KeyMoveKind(ch, event->modifiers, column);
  // A negative kind is a key to ignore, 0 a character for the cell, 1 to 4 a move to another cell.
  if (kind < 0) return;
  // A Return typed into a Text cell that takes line breaks is a character, not a move.
  if ((kind == 3 || kind == 4) && ch == 13 && a.returnInText && ColumnType(column) == kListText) kind = 0;
  if (kind > 0) {
    int reason;
    if (kind == 1 || kind == 2) {
      reason = kind == 1 ? kReasonShiftTab : kReasonTab;
    } else {
      // With a single row Return has no other row to go to, so the cell stays open.
      if (a.rowCount <= 1) return;
      reason = kind == 3 ? kReasonShiftReturn : kReasonReturn;
    }
    // Copied first, because the move starts from the cell being left and EndEntry closes its
    // editor.
    int32_t c = a.editColumn, r = a.editRow;
    if (!EndEntry(reason) || !gArea) return;
    // Kept for SkipDirection, which reads it when several cells are skipped in a row.
    gArea->moveDirection = int16_t(kind);
    MoveToNextEnterableCell(&c, &r, kind);
    BeginEntry(c, r, reason);
    return;
  }
  if (a.editKind == 0) {
    TextEditRef te = a.editTextRecord;
    if (!IsValidTextEdit(te)) return;
    int32_t start, end;
    GetTextEditSelection(te, &start, &end);
    if (!CharacterAllowed(ch, column, TextEditLength(te), end > start)) return;
    bool arrow = ch >= 28 && ch <= 31;
    // One undo copy covers a whole run of typing. Arrow keys (28 to 31) change no text, so they
    // start no run.
    if (!a.typingRun && !arrow) {
      TakeUndoCopy();
      a.typingRun = 1;
    }
    TextEditKey(te, EntryCase(ch, column));
  } else if (a.editKind == 1) {
    int value = EditorBoolean();
    int now = BooleanKeyValue(column, ch, value) ? 1 : 0;
    // A key that leaves the value as it is does not mark the cell as changed.
    if (now != value) {
      SetEditorBoolean(now);
      a.valueChanged = 1;
    }
  } else if (a.editKind == 2 && ch == 8) {
    // Backspace (8) in a picture cell acts like the Clear command.
    EditorEditCommand(kAreaEditClear);
  }
}

// True means the click is used up. That includes an exit whose method sent entry to another cell,
// because EndEntry answers false then as well.
bool EntryMouseDown(AreaEvent* event, ShortPoint local) {
  if (!gArea || !gArea->editing) return false;
  if (PointInRect(local, &gArea->editRect)) return EditorClick(event, local);
  // A click elsewhere leaves the cell first; a refused exit keeps the click from acting.
  return !EndEntry(kReasonClick);
}

bool EntryListClick(AreaEvent* event, ShortPoint local, int16_t column, int16_t row, bool twice) {
  if (!gArea || column < 0 || column >= BoundColumns()) return false;
  ListAreaRecord& a = *gArea;
  ColumnRecord* c = Columns();
  if (!c) return false;
  int16_t right = int16_t(std::min<int32_t>(a.columnLeft[column] + c[column].width, a.listRect.right));
  // The last 20 pixels of these columns belong to the pop-up: a cell ending at 170 opens it for
  // clicks from 150 to 169. This is tested before the click settings, so it works whatever the
  // entry mode.
  if ((c[column].entryMode == 2 || c[column].entryMode == 3) && local.h >= right - 20 && local.h < right) {
    PopupEntry(column, row, local, true);
    return true;
  }
  uint16_t mods = event->modifiers;
  bool enters = false;
  switch (a.clickEntry) {
    case 1: enters = true; break;
    case 2: enters = twice; break;
    case 3: enters = twice && (mods & kModCommand); break;
    case 4: enters = twice && (mods & kModShift); break;
    case 5: enters = twice && (mods & kModOption); break;
    case 6: enters = twice && (mods & kModControl); break;
    default: break;
  }
  if (!enters || !CellIsEnterable(column, row)) return false;
  // Remembered because BeginEntry may scroll the list, and the click position would then lie over
  // another place in the text.
  int16_t firstRow = a.firstVisibleRow, firstColumn = a.firstScrollColumn;
  BeginEntry(column, row, kReasonClick);
  // The click goes on to the editor where it was made: not once the list scrolled under it.
  if (gArea && gArea->editing && gArea->editColumn == column && gArea->editRow == row &&
      gArea->firstVisibleRow == firstRow && gArea->firstScrollColumn == firstColumn)
    EditorClick(event, local);
  // The click is used up even when the entry method kept the cell from opening.
  return true;
}

void EntryIdle() {
  if (!gArea) return;
  ListAreaRecord& a = *gArea;
  // A go-to asked for outside the methods waits here until the area has the focus.
  if (!a.gotoRequested || !a.hasFocus || a.inEntryMethod) return;
  ClearRequests();
  ArraysLocked locked;
  BeginEntry(a.gotoColumn, a.gotoRow, kReasonGoTo);
}

bool EntryFocusLost() {
  if (!gArea || !gArea->editing) return true;
  ArraysLocked locked;
  // EndEntry also answers false after a go-to. If that opened no cell, nothing is being edited any
  // more and the focus may go.
  return EndEntry(kReasonFocusLost) || !gArea || !gArea->editing;
}

// The value is dropped without a commit or exit method, as DisposeEditor calls no host code. The
// handle is set to 0 so the block cannot be freed twice.
void EntryAreaDestroyed() {
  if (!gArea) return;
  DisposeEditor();
  if (gArea->loadedText && IsValidBlock(gArea->loadedText)) FreeRelocatableBlock(gArea->loadedText);
  gArea->loadedText = 0;
}

void EntryColumnsChanging(int32_t first, int32_t last) {
  if (!gArea) return;
  ListAreaRecord& a = *gArea;
  // A negative `last` means up to the last column: from 3 on, an edited column 5 is affected and 2
  // is not.
  if (a.editColumn < 0 || a.editColumn < first || (last >= 0 && a.editColumn > last)) return;
  if (a.editing) {
    // The columns are about to change, so the editor closes without writing its value.
    DisposeEditor();
  } else {
    a.editColumn = a.editRow = -1;
  }
}

// True keeps the event from further handling. An accepted focus loss answers false, so that the
// area still handles it itself.
bool EntryEventFirst(AreaEvent* event) {
  if (!gArea || !gArea->editing) return false;
  switch (event->what) {
    case kAreaEditUndo:
    case kAreaEditCut:
    case kAreaEditCopy:
    case kAreaEditPaste:
    case kAreaEditClear:
    case kAreaEditSelectAll: {
      ArraysLocked locked;
      return EditorEditCommand(event->what);
    }
    case kAreaMenuEnable: return EditorEnableMenu(MenuHandle(event->message));
    case kAreaCursor: {
      ShortPoint local = event->where;
      GlobalPointToLocal(&local);
      return EditorCursor(local);
    }
    case kAreaFocusLost:
      if (EntryFocusLost()) return false;
      // The reply to the host goes back in the event's own message field.
      event->message = kReplyRefuseFocusLoss;
      return true;
    default: return false;
  }
}

void EntryEventAfter(AreaEvent* event, const ShortRect& oldArea, bool drawnBefore) {
  if (!gArea) return;
  switch (event->what) {
    case kAreaUpdate: EditorRedraw(6); break;
    case kAreaIdle:
      if (!gArea->contentBound) break;
      if (drawnBefore) EditorRedraw(0);
      EditorIdle();
      // Comes last because it can start an entry and run host code, after which the area may be
      // gone.
      EntryIdle();
      break;
    case kAreaMovedResized: EditorAreaMoved(oldArea); break;
    default: break;
  }
}

// Answers whether the selector belongs to entry. Arguments out of range still answer true: the
// command was known, it just did nothing.
bool RunEntryCommand(int32_t selector, const Params& p, ResultCell* result) {
  ListAreaRecord& a = *gArea;
  switch (selector) {
    case 62:
      CopyName(a.entryMethodName, p.String(1));
      CopyName(a.exitMethodName, p.String(2));
      return true;
    case 63: EntrySettings(p); return true;
    case 64:
    case 65: {
      int16_t column = selector == 64 ? a.editColumn : a.lastEditColumn;
      int16_t row = selector == 64 ? a.editRow : a.lastEditRow;
      bool none = column < 0 || row < 0;
      // Columns and rows are counted from 1 for host code, and 0 and 0 mean no cell.
      if (int16_t* v = p.IntegerVar(1)) *v = none ? int16_t(0) : int16_t(column + 1);
      if (int16_t* v = p.IntegerVar(2)) *v = none ? int16_t(0) : int16_t(row + 1);
      return true;
    }
    case 66:
      if (result) result->value = a.valueChanged;
      return true;
    case 67: {
      int32_t column = int32_t(p.Integer(1)) - 1, row = int32_t(p.Integer(2)) - 1;
      if (column < 0 || column >= BoundColumns() || row < 0 || row >= a.rowCount) return true;
      if (!CellIsEnterable(column, row)) return true;
      // Only noted here. A running entry or exit method has it followed when it returns; otherwise
      // EntryIdle follows it.
      a.gotoRequested = 1;
      a.gotoColumn = int16_t(column);
      a.gotoRow = int16_t(row);
      return true;
    }
    case 68:
      if (a.inEntryMethod) a.nextRequested = 1;
      return true;
    case 69:
      if (a.inEntryMethod) {
        // Inside a method the stop is left for BeginEntry to act on; outside, the open cell is
        // left at once, exit method included.
        a.stopRequested = 1;
      } else if (a.editing) {
        ArraysLocked locked;
        EndEntry(kReasonStop);
      }
      return true;
    case 70: {
      int32_t start = p.Longint(1) - 1, end = p.Longint(2) - 1;
      // While a method runs with a text editor open, the selection changes at once. The entry
      // method of BeginEntry runs before the editor exists, so there it is kept for OpenEditor.
      // Host positions count from 1: 1 and 1 put the insertion point before the first character.
      if (a.inEntryMethod && a.editing && a.editKind == 0) {
        AreaPort port;
        SetEditorSelection(start, end);
      } else {
        a.pendingSelStart = start;
        a.pendingSelEnd = end;
      }
      return true;
    }
    case 71: {
      int32_t start = 0, end = 0;
      if (a.inEntryMethod && a.editing && a.editKind == 0) {
        GetEditorSelection(&start, &end);
        // Back to counting from 1. An answer of 0 and 0 therefore means no selection was
        // available, not an insertion point at the start, which is 1 and 1.
        ++start;
        ++end;
      }
      if (int32_t* v = p.LongintVar(1)) *v = start;
      if (int32_t* v = p.LongintVar(2)) *v = end;
      return true;
    }
    case 72: BooleanStyle(p); return true;
    default: return false;
  }
}

}  // namespace gridmere
