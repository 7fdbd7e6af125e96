/*
 * Edits one cell of the current list area in place, as text, as Boolean controls or as a picture.
 * CreateEditor chooses editKind (0 text, 1 Boolean, 2 picture), and clicks, redraws, idle time,
 * menus and commands branch on it. Text lives in a text edit record and a Boolean in one or two
 * controls until read back, while a picture is changed directly in the column's array. Edit
 * commands call TakeUndoCopy before they change text or a picture, and Undo exchanges that copy
 * with the present value. DisposeEditor frees all of it and leaves the area without an editor.
 */
#include "area/editor.h"

#include <algorithm>
#include <cstring>

#include "area/cells.h"
#include "area/entry.h"
#include "area/entry_keys.h"
#include "area/field_mode.h"
#include "area/layout.h"
#include "area/popup.h"
#include "cell_text.h"
#include "host/mantlet/clipboard.h"
#include "host/mantlet/controls.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/textedit.h"
#include "list_host.h"

namespace gridmere {

namespace {

constexpr FourCharCode kTextType = FourCC("TEXT");
constexpr FourCharCode kPictureType = FourCC("PICT");
constexpr int32_t kTrailerSize = int32_t(sizeof(PictureTrailer));
// The largest value of a signed 16-bit number, which is how the undo selection is stored.
constexpr int32_t kLongestText = 32767;

// The picture frame's marching ants, kept for the plug-in.
Pattern gAnts{{0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1}};

bool Editing() { return gArea && gArea->editing == 1; }

// Gives 0 for Boolean and picture cells and for a record that is no longer valid, so callers test
// the result instead of the edit kind.
TextEditRef Te() { return gArea && IsValidTextEdit(gArea->editTextRecord) ? gArea->editTextRecord : 0; }

int32_t ColumnType(int32_t column) {
  if (!gArea || column < 0 || column >= BoundColumns()) return 0;
  return gArea->arrayInfo[column].type;
}

// Without a text record the rectangle is empty, so no point counts as inside it.
ShortRect ViewRect() {
  ShortRect view{0, 0, 0, 0}, destination;
  if (TextEditRef te = Te()) GetTextEditRects(te, &destination, &view);
  return view;
}

// The element of the edited cell's row.
int32_t EditedElement() { return CellElementIndex(gArea->editRow); }

// The array element is a 4-byte handle, copied out because the slot need not be aligned. A handle
// that is no longer valid counts as no picture.
BlockHandle ElementPicture() {
  uint8_t* slot = ElementBytes(gArea->editColumn, EditedElement(), 4);
  if (!slot) return 0;
  BlockHandle p;
  std::memcpy(&p, slot, 4);
  return p && IsValidBlock(p) ? p : 0;
}

// Only overwrites the handle. The caller must have freed the old block or passed it on, or nothing
// would own it any more.
void SetElementPicture(BlockHandle p) {
  uint8_t* slot = ElementBytes(gArea->editColumn, EditedElement(), 4);
  if (slot) std::memcpy(slot, &p, 4);
}

// The host picture's bytes without the trailer go to the clipboard, as every plug-in of the
// family hands pictures over; a value too short to hold a trailer gives nothing.
void PictureToClipboard(BlockHandle picture) {
  ClearClipboard();
  if (!picture) return;
  int32_t size = GetRelocatableBlockSize(picture);
  // At least one byte must remain before the trailer. With a 6-byte trailer, a value of 106 bytes
  // hands over the first 100.
  if (size < kTrailerSize + 1) return;
  // Keeps the block in place while the clipboard call reads through a plain pointer.
  BlockLock lock(picture);
  WriteClipboardData(size - kTrailerSize, kPictureType, lock.bytes());
}

// The clipboard's picture with the trailer 0, 0, 1 added; 0 when there is none.
BlockHandle PictureFromClipboard() {
  // The read without a block only asks for the size; the second read fetches the data.
  int32_t n = ReadClipboardData(0, kPictureType);
  if (n < 1) return 0;
  BlockHandle work = AllocRelocatableBlock(n);
  if (!work) return 0;
  int32_t read = ReadClipboardData(work, kPictureType);
  const int16_t fields[3] = {0, 0, 1};
  uint8_t bytes[kTrailerSize];
  // Each field is written low byte first whatever the machine's byte order, so 1 becomes the bytes
  // 1, 0.
  for (int i = 0; i < 3; ++i) {
    bytes[2 * i] = uint8_t(uint16_t(fields[i]) & 0xFF);
    bytes[2 * i + 1] = uint8_t(uint16_t(fields[i]) >> 8);
  }
  // After a failed read or append the block is freed, so the caller gets either a complete picture
  // or 0.
  if (read < 1 || AppendBytesToBlock(work, bytes, kTrailerSize) != kNoErr) {
    FreeRelocatableBlock(work);
    return 0;
  }
  return work;
}

// Clears the field as well as the block, so calling it twice does no harm.
void FreeUndo() {
  if (gArea->undoValue && IsValidBlock(gArea->undoValue)) FreeRelocatableBlock(gArea->undoValue);
  gArea->undoValue = 0;
}

void InvalidateEditedCell() { InvalidateAreaRect(gArea->editRect); }

// Text filtered as typing filters it: characters the column refuses are dropped, letters take
// the column's case, and a String cell's limit cuts what does not fit (with the alert beep).
std::string FilterPaste(const std::string& in, int32_t keptLength) {
  int32_t column = gArea->editColumn;
  std::string out;
  for (char ch : in) {
    uint8_t c = uint8_t(ch);
    // A character that moves the caret or deletes would act, not be inserted.
    if (c == 8 || (c >= 28 && c <= 31)) continue;
    if (!CharacterAllowed(c, column, 0, true)) continue;
    out.push_back(char(EntryCase(c, column)));
  }
  // A String element spends one byte on its length: a width of 21 leaves room for 20 characters,
  // unless the column's own alpha length is set. With 15 characters kept, a paste of 8 is cut to
  // 5.
  int32_t limit = kLongestText;
  if (ColumnType(column) == kListString) {
    int32_t alpha = FieldAlphaLength(column);
    limit = alpha >= 0 ? alpha : StringElementWidth(column) - 1;
  }
  int32_t room = std::max<int32_t>(limit - keptLength, 0);
  if (int32_t(out.size()) > room) {
    out.resize(size_t(room));
    SoundAlertBeep(2);
  }
  return out;
}

// Relies on TextCommand having checked that the text record exists.
void TextPaste() {
  TextEditRef te = Te();
  int32_t n = ReadClipboardData(0, kTextType);
  if (n < 1) return;
  BlockHandle data = AllocRelocatableBlock(n);
  if (!data) return;
  int32_t read = ReadClipboardData(data, kTextType);
  std::string text;
  if (read > 0) text.assign(static_cast<const char*>(BlockData(data)), size_t(read));
  FreeRelocatableBlock(data);
  int32_t start, end;
  GetTextEditSelection(te, &start, &end);
  // The selected text is about to be replaced, so it does not count against the limit: of 18
  // characters with 4 selected, 14 are kept.
  std::string kept = FilterPaste(text, TextEditLength(te) - (end - start));
  // Taken after the clipboard has been read and filtered, so a failed paste leaves the earlier
  // undo copy alone.
  TakeUndoCopy();
  TextEditReplaceSelection(te, kept.data(), int32_t(kept.size()));
}

void Undo() {
  ListAreaRecord& a = *gArea;
  if (!a.valueChanged) return;
  // The saved value is taken out of the record first, because TakeUndoCopy frees whatever
  // undoValue holds. The present value then becomes the new copy, so a second Undo brings it back.
  BlockHandle saved = a.undoValue;
  a.undoValue = 0;
  if (a.editKind == 0) {
    TextEditRef te = Te();
    if (!te) return;
    // Read before TakeUndoCopy, which overwrites both fields with the present selection.
    int16_t start = a.undoSelStart, end = a.undoSelEnd;
    std::string text;
    if (saved) text.assign(static_cast<const char*>(BlockData(saved)), size_t(GetRelocatableBlockSize(saved)));
    TakeUndoCopy();
    SetTextEditText(te, text.data(), int32_t(text.size()));
    SetTextEditSelection(te, start, end);
    EditorRedraw(6);
  } else if (a.editKind == 2) {
    TakeUndoCopy();
    BlockHandle current = ElementPicture();
    if (current) FreeRelocatableBlock(current);
    SetElementPicture(saved);
    // The element owns the block now, so it must not be freed at the end.
    saved = 0;
    InvalidateEditedCell();
  }
  if (saved) FreeRelocatableBlock(saved);
}

// Every code returns true, including unknown ones: the command counts as taken while a text cell
// is being edited.
bool TextCommand(int16_t code) {
  TextEditRef te = Te();
  if (!te) return true;
  switch (code) {
    case kAreaEditUndo: Undo(); break;
    case kAreaEditCut:
      TakeUndoCopy();
      TextEditCut(te);
      break;
    case kAreaEditCopy: TextEditCopy(te); break;
    case kAreaEditPaste: TextPaste(); break;
    case kAreaEditClear:
      TakeUndoCopy();
      TextEditClear(te);
      break;
    // The largest possible length stands for the end of the text.
    case kAreaEditSelectAll: SetTextEditSelection(te, 0, kLongestText); break;
    default: break;
  }
  return true;
}

bool PictureCommand(int16_t code) {
  BlockHandle picture = ElementPicture();
  switch (code) {
    case kAreaEditUndo: Undo(); break;
    case kAreaEditCut:
      if (!picture) break;
      // The undo copy is a duplicate, so the element's own block can be freed. The element must
      // then be set to 0, or it would keep a handle to a freed block.
      TakeUndoCopy();
      PictureToClipboard(picture);
      FreeRelocatableBlock(picture);
      SetElementPicture(0);
      InvalidateEditedCell();
      break;
    case kAreaEditCopy:
      if (picture) PictureToClipboard(picture);
      break;
    case kAreaEditPaste: {
      // The clipboard is read before anything is changed; if that fails, the cell and its undo
      // copy stay as they were.
      BlockHandle pasted = PictureFromClipboard();
      if (!pasted) break;
      TakeUndoCopy();
      // The new block replaces the old one only once it is complete.
      picture = ElementPicture();
      if (picture) FreeRelocatableBlock(picture);
      SetElementPicture(pasted);
      InvalidateEditedCell();
      break;
    }
    case kAreaEditClear:
      if (!picture) break;
      TakeUndoCopy();
      FreeRelocatableBlock(picture);
      SetElementPicture(0);
      InvalidateEditedCell();
      break;
    default: break;
  }
  return true;
}

int16_t LineBottom(int16_t top) {
  FontMetrics m;
  GetCurrentFontMetrics(&m);
  int32_t bottom = top + 2 * gArea->listBaseline - m.ascent + m.descent + m.leading;
  return int16_t(std::min<int32_t>(bottom, gArea->editRect.bottom));
}

void CreateBooleanControls() {
  ListAreaRecord& a = *gArea;
  ColumnRecord* c = Columns();
  WindowRef w = AreaWindow();
  if (!c || !w) return;
  ColumnRecord& col = c[a.editColumn];
  // Must come before the two texts are taken from the format.
  CompleteColumnFormat(a.editColumn);
  const uint8_t* yes = BooleanTrueText(col.format);
  const uint8_t* no = BooleanFalseText(col.format);
  ShortRect r = a.editRect;
  r.bottom = LineBottom(r.top);
  static const uint8_t kNoTitle[1] = {0};
  if (col.booleanStyle == 2) {
    // The first button gets the width of its title plus 20 pixels: from 50 with a title 18 wide,
    // the split is at 88. It cannot pass the cell's right edge, where the second button would have
    // no width left.
    int16_t split = int16_t(std::min<int32_t>(r.left + PascalStringWidth(yes) + 20, r.right));
    ShortRect first{r.top, r.left, r.bottom, split};
    ShortRect second{r.top, split, r.bottom, r.right};
    a.editButton1 = NewControlInWindow(w, &first, yes, true, 0, 0, 1, kControlRadioButton, 0);
    a.editButton2 = NewControlInWindow(w, &second, no, true, 0, 0, 1, kControlRadioButton, 1);
  } else {
    // A single check box stands for the value; it carries the true text in style 1 and no title
    // otherwise.
    a.editButton1 = NewControlInWindow(w, &r, col.booleanStyle == 1 ? yes : kNoTitle, true, 0, 0,
                                       1, kControlCheckBox, 0);
    a.editButton2 = 0;
  }
}

ShortRect MapRect(const ShortRect& r, const ShortRect& from, const ShortRect& to) {
  // An old rectangle without width or height is treated as 1 wide or high, which avoids a division
  // by zero.
  int32_t fw = std::max(from.right - from.left, 1), fh = std::max(from.bottom - from.top, 1);
  int32_t tw = to.right - to.left, th = to.bottom - to.top;
  // Scales the distance from the old edge: from 0..100 to 0..200, x = 30 becomes 60.
  auto h = [&](int16_t x) { return int16_t(to.left + int32_t(x - from.left) * tw / fw); };
  auto v = [&](int16_t y) { return int16_t(to.top + int32_t(y - from.top) * th / fh); };
  return ShortRect{v(r.top), h(r.left), v(r.bottom), h(r.right)};
}

}  // namespace

// Returns null unless the whole element lies inside the column's array. The pointer leads into a
// relocatable block, so callers use it at once and do not keep it.
uint8_t* ElementBytes(int32_t column, int32_t k, int32_t size) {
  ColumnRecord* c = Columns();
  if (!c || column < 0 || column >= BoundColumns() || k < 0) return nullptr;
  BlockHandle h = c[column].array;
  if (!h || !IsValidBlock(h)) return nullptr;
  // Computed in 64 bits so that a large index cannot overflow and slip past the size check.
  int64_t offset = int64_t(k) * size;
  int64_t total = GetRelocatableBlockSize(h);
  // A String array starts with its 2-byte element width, and the asked size must equal it. With
  // width 21, element 3 starts at 3 * 21 + 2 = 65 and needs 86 bytes in all.
  if (ColumnType(column) == kListString) {
    int16_t width = StringElementWidth(column);
    if (width < 1 || size != width) return nullptr;
    offset += 2;
  }
  if (offset + size > total) return nullptr;
  return static_cast<uint8_t*>(BlockData(h)) + offset;
}

// Returns 0 when there is no usable array, which ElementBytes then refuses as a width below 1.
int16_t StringElementWidth(int32_t column) {
  ColumnRecord* c = Columns();
  if (!c || column < 0 || column >= BoundColumns()) return 0;
  BlockHandle h = c[column].array;
  if (!h || !IsValidBlock(h) || GetRelocatableBlockSize(h) < 2) return 0;
  int16_t width;
  std::memcpy(&width, BlockData(h), 2);
  return width;
}

// Booleans are packed eight to a byte, lowest bit first: element 10 is bit 2 of byte 1. A false
// return means there is no such element, not that its value is false.
bool ElementBoolean(int32_t column, int32_t k, bool* value) {
  uint8_t* byte = ElementBytes(column, k / 8, 1);
  if (!byte) return false;
  *value = (*byte & (1u << (k % 8))) != 0;
  return true;
}

bool SetElementBoolean(int32_t column, int32_t k, bool value) {
  uint8_t* byte = ElementBytes(column, k / 8, 1);
  if (!byte) return false;
  // The mask changes one bit and keeps the seven neighbours sharing the byte.
  uint8_t mask = uint8_t(1u << (k % 8));
  *byte = value ? uint8_t(*byte | mask) : uint8_t(*byte & ~mask);
  return true;
}

void CreateEditor(bool hidden) {
  ListAreaRecord& a = *gArea;
  ColumnRecord* c = Columns();
  if (!c) return;
  int32_t type = ColumnType(a.editColumn);
  const ColumnRecord& col = c[a.editColumn];
  bool lastLocked = a.editColumn == a.lockedColumns - 1;
  // A hidden editor is a text editor whatever the column's type.
  if (hidden) {
    a.editKind = 0;
  } else if (type == kListBoolean) {
    a.editKind = 1;
  } else if (type == kListPicture) {
    a.editKind = 2;
  } else {
    a.editKind = 0;
  }
  // A picture cell needs no record or control of its own; only its frame gives up a pixel at the
  // last locked column.
  if (a.editKind == 2) {
    if (lastLocked) a.editRect.right = int16_t(a.editRect.right - 1);
    return;
  }
  if (a.editKind == 1) {
    CreateBooleanControls();
    // The next update leaves the controls standing.
    RemoveRectFromUpdate(&a.editRect);
    return;
  }
  ShortRect view = a.editRect;
  // The 20 pixels on the right stay outside the text view. EditorClick treats a click there,
  // inside the cell but outside the view, as a call for the popup.
  if (col.entryMode == 2 || col.entryMode == 3 || hidden) view.right = int16_t(view.right - 20);
  if (lastLocked) view.right = int16_t(view.right - 1);
  if (a.listLines == 1) view.left = int16_t(view.left + 1);
  FontMetrics m;
  GetCurrentFontMetrics(&m);
  ShortRect destination = view;
  destination.left = int16_t(destination.left + a.listInset - 1);
  // Puts the first line on the list's baseline: top 100 + 12 - 9 = 103 for ascent 9, so the text
  // sits at 112 like a drawn cell.
  destination.top = int16_t(destination.top + a.listBaseline - m.ascent);
  RegionHandle clip = 0;
  // With an empty clip region, creating and activating the record draws nothing on the screen. The
  // old clip comes back below.
  if (hidden) {
    clip = NewRegion();
    if (clip) GetClipRegion(clip);
    ShortRect none{0, 0, 0, 0};
    SetClipRect(&none);
  }
  TextEditRef te = NewTextEdit(&destination, &view);
  a.editTextRecord = te;
  if (te) {
    TextEditActivate(te);
    SetTextEditAutoScroll(te, true);
    SetTextEditAlignment(te, 0);
  }
  if (clip) {
    SetClipRegion(clip);
    FreeRegion(clip);
  }
}

void DisposeEditor() {
  if (!Editing()) return;
  ListAreaRecord& a = *gArea;
  // Cleared first, so that any call arriving during the teardown finds no active editor.
  a.editing = 0;
  // The last edited cell must be noted before its coordinates are set to -1.
  a.lastEditColumn = a.editColumn;
  a.lastEditRow = a.editRow;
  a.editColumn = a.editRow = -1;
  a.valueChanged = 0;
  FreeUndo();
  if (a.loadedText && IsValidBlock(a.loadedText)) FreeRelocatableBlock(a.loadedText);
  a.loadedText = 0;
  a.typingRun = 0;
  // Te() reads editTextRecord, so the record is disposed of before that field is cleared.
  if (TextEditRef te = Te()) {
    TextEditDeactivate(te);
    DisposeTextEdit(te);
  }
  a.editTextRecord = 0;
  for (ControlRef* b : {&a.editButton1, &a.editButton2}) {
    if (*b && IsValidControl(*b)) FreeControl(*b);
    *b = 0;
  }
}

std::string EditorText() {
  TextEditRef te = Te();
  if (!te) return std::string();
  int32_t n = TextEditLength(te);
  // A negative length is treated as an empty text.
  std::string s(size_t(std::max<int32_t>(n, 0)), '\0');
  if (n > 0) CopyTextEditText(te, s.data(), n);
  return s;
}

void SetEditorText(const std::string& text) {
  if (TextEditRef te = Te()) SetTextEditText(te, text.data(), int32_t(text.size()));
}

// Unlike SetEditorText this counts as a change: the old text goes into the undo copy first, and
// the new one is cut at 32767 bytes.
void ReplaceEditorText(const std::string& text) {
  TextEditRef te = Te();
  if (!te) return;
  TakeUndoCopy();
  SetTextEditText(te, text.data(), int32_t(std::min<size_t>(text.size(), kLongestText)));
}

void GetEditorSelection(int32_t* start, int32_t* end) {
  *start = *end = 0;
  if (TextEditRef te = Te()) GetTextEditSelection(te, start, end);
}

void SetEditorSelection(int32_t start, int32_t end) {
  if (TextEditRef te = Te()) SetTextEditSelection(te, start, end);
}

// Reads only the first button, since SetEditorBoolean keeps the second as its opposite.
int EditorBoolean() {
  if (!gArea || !gArea->editButton1 || !IsValidControl(gArea->editButton1)) return 0;
  return GetControlValue(gArea->editButton1) ? 1 : 0;
}

void SetEditorBoolean(int value) {
  ListAreaRecord& a = *gArea;
  if (a.editButton1 && IsValidControl(a.editButton1)) SetControlValue(a.editButton1, int16_t(value));
  if (a.editButton2 && IsValidControl(a.editButton2)) SetControlValue(a.editButton2, int16_t(1 - value));
}

void TakeUndoCopy() {
  ListAreaRecord& a = *gArea;
  FreeUndo();
  if (a.editKind == 0) {
    std::string text = EditorText();
    // An empty text gives a block of size 0, which Undo turns back into an empty text.
    BlockHandle copy = AllocRelocatableBlock(int32_t(text.size()));
    if (copy && !text.empty()) std::memcpy(BlockData(copy), text.data(), text.size());
    a.undoValue = copy;
    int32_t start, end;
    GetEditorSelection(&start, &end);
    a.undoSelStart = int16_t(std::clamp<int32_t>(start, 0, kLongestText));
    a.undoSelEnd = int16_t(std::clamp<int32_t>(end, 0, kLongestText));
  } else if (a.editKind == 2) {
    BlockHandle copy = ElementPicture();
    // The duplicate takes the place of the handle in copy, so the cell and the undo value each own
    // a separate block.
    if (copy && DuplicateBlock(&copy) != kNoErr) copy = 0;
    a.undoValue = copy;
  }
  // Marks the cell as changed, which also allows Undo; without it Undo returns at once.
  a.valueChanged = 1;
  a.typingRun = 0;
}

// Returns true for any click inside the edited cell, even one that changes nothing, and false when
// the click belongs to something else.
bool EditorClick(const AreaEvent* event, ShortPoint local) {
  if (!Editing() || !PointInRect(local, &gArea->editRect)) return false;
  ListAreaRecord& a = *gArea;
  PenState pen;
  SavePenState(&pen);
  RGBColor fore, back;
  SaveColors(&fore, &back);
  SetCellDrawingState(a.editColumn, a.editRow);
  if (a.editKind == 0) {
    ShortRect view = ViewRect();
    if (PointInRect(local, &view)) {
      TextEditClick(Te(), local, (event->modifiers & kModShift) != 0);
    } else {
      // This path leaves the function early, so colours and pen are put back before the popup
      // opens.
      RestoreColors(&fore, &back);
      RestorePenState(&pen);
      PopupEntry(a.editColumn, a.editRow, local, false);
      return true;
    }
  } else if (a.editKind == 1) {
    WindowRef w = AreaWindow();
    ControlRef hit = 0;
    if (w) ControlPartAtPoint(w, local, &hit);
    if (hit && (hit == a.editButton1 || hit == a.editButton2)) {
      int16_t part = TrackControlPress(hit, local, nullptr);
      // Tracking the press can end with no current area, so gArea is tested and read again.
      if (gArea && part == kControlPartCheckBox) {
        ListAreaRecord& b = *gArea;
        if (b.editButton2) {
          // With two buttons only the one that is off reacts; a click on the chosen one keeps the
          // value and does not mark a change.
          if (GetControlValue(hit) == 0) {
            SetEditorBoolean(hit == b.editButton1 ? 1 : 0);
            b.valueChanged = 1;
          }
        } else {
          SetEditorBoolean(1 - EditorBoolean());
          b.valueChanged = 1;
        }
      }
    }
  }
  RestoreColors(&fore, &back);
  RestorePenState(&pen);
  return true;
}

// Kind 6 redraws a text cell but only erases the background of a Boolean cell, whose controls are
// drawn by the other kinds. Picture cells draw nothing here.
void EditorRedraw(int16_t kind) {
  if (!Editing()) return;
  ListAreaRecord& a = *gArea;
  ResetClipToPort();
  if (a.editKind == 0 && kind == 6) {
    TextEditRef te = Te();
    if (!te) return;
    ShortRect view = ViewRect();
    RGBColor fore, back;
    SaveColors(&fore, &back);
    SetCellDrawingState(a.editColumn, a.editRow);
    EraseRectArea(&view);
    TextEditUpdate(te, nullptr);
    RestoreColors(&fore, &back);
    ColumnRecord* c = Columns();
    // The arrow lies outside the text view, so updating the text does not bring it back.
    if (c && c[a.editColumn].entryMode == 3) DrawPopupArrow(a.editRect);
  } else if (a.editKind == 1) {
    if (kind == 6) {
      EraseRectArea(&a.editRect);
    } else {
      for (ControlRef b : {a.editButton1, a.editButton2})
        if (b && IsValidControl(b)) DrawOneControl(b);
    }
  }
}

void EditorIdle() {
  if (!Editing()) return;
  ListAreaRecord& a = *gArea;
  if (a.editKind == 0) {
    if (TextEditRef te = Te()) TextEditIdle(te);
  } else if (a.editKind == 2) {
    // Moves the pattern down one row, the last row wrapping to the top, so the frame appears to
    // march. After eight calls it is back where it began.
    uint8_t last = gAnts.bits[7];
    std::memmove(gAnts.bits + 1, gAnts.bits, 7);
    gAnts.bits[0] = last;
    PenState pen;
    SavePenState(&pen);
    SetPenSize(1, 1);
    SetPenMode(kModePatCopy);
    SetPenPattern(&gAnts);
    FrameRectangle(&a.editRect);
    RestorePenState(&pen);
    // Set after the pen state is restored, so later drawing starts with a solid pattern.
    Pattern black{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    SetPenPattern(&black);
  }
}

bool EditorCursor(ShortPoint local) {
  if (!Editing() || !PointInRect(local, &gArea->editRect)) return false;
  ShortRect view = ViewRect();
  // The text cursor appears only over the text view; the rest of the cell, and a cursor that
  // cannot be loaded, show the arrow.
  BlockHandle text = gArea->editKind == 0 && PointInRect(local, &view) ? LoadCursorResource(1) : 0;
  if (text) SetCursorShape(text);
  else ShowArrowCursor();
  return true;
}

void EditorAreaMoved(const ShortRect& oldArea) {
  if (!Editing()) return;
  ListAreaRecord& a = *gArea;
  // areaRect must already hold the new position here, and oldArea the one that the stored
  // rectangles still refer to.
  const ShortRect& now = a.areaRect;
  a.editRect = MapRect(a.editRect, oldArea, now);
  if (TextEditRef te = Te()) {
    ShortRect destination, view;
    GetTextEditRects(te, &destination, &view);
    destination = MapRect(destination, oldArea, now);
    view = MapRect(view, oldArea, now);
    SetTextEditRects(te, &destination, &view);
  }
  for (ControlRef b : {a.editButton1, a.editButton2}) {
    if (!b || !IsValidControl(b)) continue;
    ShortRect r;
    GetControlRect(b, &r);
    ShortRect m = MapRect(r, oldArea, now);
    // Controls are moved only and keep their size, whereas the text rectangles are scaled with the
    // area.
    MoveControlTo(b, m.left, m.top);
  }
}

bool EditorEditCommand(int16_t code) {
  if (!Editing()) return false;
  switch (gArea->editKind) {
    case 0: return TextCommand(code);
    case 2: return PictureCommand(code);
    default: return true;   // Boolean cells take the commands and do nothing
  }
}

bool EditorEnableMenu(MenuHandle menu) {
  if (!Editing()) return false;
  if (!menu) return true;
  ListAreaRecord& a = *gArea;
  // Item 1 needs a change, items 3, 4 and 6 a selection or a picture, item 5 matching clipboard
  // data, and item 7 some text.
  auto set = [&](int16_t item, bool on) {
    if (on) SetMenuItemEnabled(menu, item);
    else SetMenuItemDisabled(menu, item);
  };
  bool changed = a.valueChanged != 0;
  if (a.editKind == 0) {
    int32_t start, end;
    GetEditorSelection(&start, &end);
    bool selection = end > start;
    set(1, changed);
    set(3, selection);
    set(4, selection);
    set(6, selection);
    set(5, ClipboardHasType(kTextType));
    set(7, TextEditLength(Te()) > 0);
  } else if (a.editKind == 2) {
    bool picture = ElementPicture() != 0;
    set(1, changed);
    set(3, picture);
    set(4, picture);
    set(6, picture);
    set(5, ClipboardHasType(kPictureType));
    set(7, false);
  } else {
    // Matches EditorEditCommand, which takes commands for Boolean cells without acting on them.
    for (int16_t item : {1, 3, 4, 5, 6, 7}) set(item, false);
  }
  return true;
}

// Returns a copy, so a caller cannot disturb the shared pattern that EditorIdle rotates.
Pattern EditorAntsPattern() { return gAnts; }

}  // namespace gridmere
