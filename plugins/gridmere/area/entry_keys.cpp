#include "area/entry_keys.h"

#include <algorithm>
#include <cstring>

#include "area/attributes.h"
#include "area/field_mode.h"
#include "cell_text.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"

namespace gridmere {

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 3;
constexpr uint8_t kTab = 9;
constexpr uint8_t kReturn = 13;
constexpr uint8_t kLeftArrow = 28, kRightArrow = 29, kUpArrow = 30, kDownArrow = 31;

bool IsArrow(uint8_t ch) { return ch >= kLeftArrow && ch <= kDownArrow; }

// Bits are numbered as the platform's TestBit: bit 0 is the top bit of byte 0.
void AddCharacter(uint8_t* set, int ch) { set[ch >> 3] = uint8_t(set[ch >> 3] | (0x80 >> (ch & 7))); }

void AddRange(uint8_t* set, int first, int last) {
  // int, so that a range ending at 255 ends.
  for (int ch = first; ch <= last; ++ch) AddCharacter(set, ch);
}

// Every filter starts from Backspace and the four arrows.
void BaseSet(uint8_t* set) {
  std::memset(set, 0, 32);
  AddCharacter(set, kBackspace);
  AddRange(set, kLeftArrow, kDownArrow);
}

// A list item ended by ";" or a double quote: one character adds itself, x-y adds the range,
// an x- whose last character is missing adds nothing, any other item its last character.
void AddListItem(uint8_t* set, const uint8_t* item, int length) {
  if (length <= 0) return;
  if (length == 1) {
    AddCharacter(set, item[0]);
  } else if (length == 2 && item[1] == '-') {
    // a range without its last character
  } else if (length == 3 && item[1] == '-') {
    AddRange(set, item[0], item[2]);
  } else {
    AddCharacter(set, item[length - 1]);
  }
}

void BuildFilter(const uint8_t* text, uint8_t* set, int16_t* upperCase) {
  BaseSet(set);
  int n = text[0], i = 1;
  if (text[i] == '&' || text[i] == '~') *upperCase = text[i++] == '~' ? 1 : 0;
  if (i > n) return;
  switch (text[i]) {
    case '9': AddRange(set, '0', '9'); break;
    case '@':
      AddRange(set, 'a', 'z');
      AddRange(set, 'A', 'Z');
      AddRange(set, '0', '9');
      break;
    case 'A': AddRange(set, 'A', 'Z'); break;
    case 'a':
      AddRange(set, 'a', 'z');
      AddRange(set, 'A', 'Z');
      break;
    case '"': {
      int start = i + 1;
      for (int k = start; k <= n; ++k) {
        if (text[k] != ';' && text[k] != '"') continue;
        AddListItem(set, text + start, k - start);
        start = k + 1;
      }
      break;
    }
    default: break;   // only Backspace and the arrows
  }
}

void SetColumnFilter(const Params& p) {
  const uint8_t* text = p.String(2);
  ColumnRecord* c = Columns();
  int16_t n = BoundColumns();
  if (text[0] == 0 || !c || n <= 0) return;
  int16_t first, last;
  ColumnRange2(p, &first, &last);
  for (int16_t i = first; i <= last; ++i) BuildFilter(text, c[i].entryCharacters, &c[i].upperCaseEntry);
}

bool ColumnInRange(int32_t column) {
  return gArea && Columns() && column >= 0 && column < gArea->columnCount && column < BoundColumns();
}

int32_t ColumnType(int32_t column) { return ColumnInRange(column) ? gArea->arrayInfo[column].type : 0; }

// The element width of a String column's array (its first word), 0 when it has none.
int32_t StringElementWidth(int32_t column) {
  BlockHandle array = Columns()[column].array;
  if (!array || !IsValidBlock(array) || GetRelocatableBlockSize(array) < 2) return 0;
  int16_t width = 0;
  std::memcpy(&width, BlockData(array), 2);
  return width;
}

uint8_t Upper(uint8_t ch) {
  UpperCaseBytes(&ch, 1);
  return ch;
}

// The upper-cased first character of a Pascal string, 0 when it is empty.
uint8_t Initial(const uint8_t* text) { return text[0] ? Upper(text[1]) : uint8_t(0); }

}  // namespace

bool RunKeysCommand(int32_t selector, const Params& p) {
  if (selector != 61) return false;
  SetColumnFilter(p);
  return true;
}

bool CellIsEnterable(int32_t column, int32_t row) {
  if (!ColumnInRange(column) || row < 0 || row >= gArea->rowCount) return false;
  if (FieldColumnReadOnly(column)) return false;
  int16_t own = CellEnterableState(int16_t(column), int16_t(row));
  if (own >= 0) return own == 1;
  int16_t mode = Columns()[column].entryMode;
  return mode == 1 || mode == 3;
}

void MoveToNextEnterableCell(int32_t* column, int32_t* row, int direction) {
  if (!gArea || !column || !row || direction < 1 || direction > 4) return;
  int32_t lastColumn = std::min<int32_t>(gArea->columnCount, BoundColumns()) - 1;
  int32_t lastRow = int32_t(gArea->rowCount) - 1;
  if (lastColumn < 0 || lastRow < 0) return;
  int32_t c = std::clamp(*column, 0, lastColumn), r = std::clamp(*row, 0, lastRow);
  // Left and right walk every cell of the area, up and down every cell of the column: after
  // that many steps the search is back where it started.
  int64_t candidates = direction <= 2 ? int64_t(lastColumn + 1) * (lastRow + 1) : int64_t(lastRow + 1);
  for (int64_t step = 0; step < candidates; ++step) {
    switch (direction) {
      case 1:
        if (--c < 0) {
          c = lastColumn;
          if (--r < 0) r = lastRow;
        }
        break;
      case 2:
        if (++c > lastColumn) {
          c = 0;
          if (++r > lastRow) r = 0;
        }
        break;
      case 3:
        if (--r < 0) r = lastRow;
        break;
      default:
        if (++r > lastRow) r = 0;
        break;
    }
    if (CellIsEnterable(c, r)) {
      *column = c;
      *row = r;
      return;
    }
  }
}

int KeyMoveKind(uint8_t character, uint16_t modifiers, int32_t column) {
  if (!gArea) return 0;
  bool shift = (modifiers & kModShift) != 0;
  int kind = 0;
  switch (character) {
    case kTab: kind = shift ? 1 : 2; break;
    case kReturn: kind = shift ? 3 : 4; break;
    case kEnter:
      if (gArea->enterKeyAction == 1) kind = shift ? 1 : 2;
      else if (gArea->enterKeyAction == 2) kind = shift ? 3 : 4;
      else return -1;
      break;
    case kLeftArrow: case kRightArrow: case kUpArrow: case kDownArrow:
      if (!gArea->arrowKeysMove) return 0;
      kind = character - kLeftArrow + 1;
      break;
    default: return 0;
  }
  if (kind >= 3) {
    if (character == kReturn && gArea->returnInText && ColumnType(column) == kListText) return 0;
    if (gArea->rowCount <= 1) return -1;
  }
  return kind;
}

bool CharacterAllowed(uint8_t character, int32_t column, int32_t textLength, bool hasSelection) {
  if (!ColumnInRange(column)) return false;
  int32_t type = ColumnType(column);
  bool allowed = TestBit(Columns()[column].entryCharacters, character) ||
                 (character == kReturn && type == kListText && gArea->returnInText);
  if (!allowed || type != kListString || hasSelection) return allowed;
  if (character == kBackspace || IsArrow(character)) return true;
  int32_t limit = FieldModeOn() ? FieldAlphaLength(column) : -1;
  if (limit < 0) limit = std::max<int32_t>(StringElementWidth(column) - 1, 0);
  if (textLength < limit) return true;
  SoundAlertBeep(2);
  return false;
}

uint8_t EntryCase(uint8_t character, int32_t column) {
  if (!ColumnInRange(column) || !Columns()[column].upperCaseEntry) return character;
  return Upper(character);
}

int BooleanKeyValue(int32_t column, uint8_t character, int value) {
  value = value ? 1 : 0;
  if (!ColumnInRange(column)) return value;
  // The format as drawing completes it, without touching the column's own copy.
  uint8_t format[kFormatCapacity + 1];
  std::memcpy(format, Columns()[column].format, sizeof format);
  if (Columns()[column].formatPending) CompleteFormat(kListBoolean, format, gGlobals ? gGlobals->formatListId : 0);
  uint8_t ch = Upper(character);
  uint8_t trueInitial = Initial(BooleanTrueText(format));
  uint8_t falseInitial = Initial(BooleanFalseText(format));
  if (trueInitial && ch == trueInitial) return 1;
  if (falseInitial && ch == falseInitial) return 0;
  if (ch == ' ') return 1 - value;
  if (ch == 'F' || ch == 'N') return 0;
  if (ch == 'T' || ch == 'Y') return 1;
  return value;
}

}  // namespace gridmere
