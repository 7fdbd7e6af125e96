// Scrollery's entry point, its commands and the settings each host process keeps.
#include <cstring>
#include <exception>

#include "host/mantlet/graphics_text.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "host/mantlet/text.h"
#include "scrollery.h"
#include "well/host_arrays.h"

namespace scrollery {
namespace {

// Takes the host's calls by selector and keeps a settings block for each calling process between
// them. The start selector makes the globals block, and later selectors find or create the
// caller's settings and hand them to RunCommand. Setup commands fill those settings, command 1
// runs the dialog with them, and further commands read back the outcome. The settings sit in
// relocatable blocks, so pointers into them have to be fetched again whenever a block may have
// moved.
BlockHandle gGlobalsBlock = 0;
// Set just before RunPickList and cleared after it, and GrowSelection updates it when the block
// moves. The drawing and event code reads it through CurrentSettings, which is therefore null when
// no dialog runs.
PickSettings* gRunning = nullptr;  // the settings of the dialog that runs

constexpr FourCharCode kTypeStrings = 0x53545223;  // 'STR#'
constexpr FourCharCode kTypeCursor = 0x43555253;   // 'CURS'
constexpr FourCharCode kTypeDialog = 0x444C4F47;   // 'DLOG'
const uint8_t kMapName[] = "\x0dScrollery map";

// Copies a length-prefixed string, cut to kTitleMax characters. The target needs kTitleMax + 1
// bytes, and a null source stores an empty string.
void StoreTitle(uint8_t* dst, const uint8_t* src) {
  int n = src ? src[0] : 0;
  if (n > kTitleMax) n = kTitleMax;
  dst[0] = uint8_t(n);
  if (n) memcpy(dst + 1, src + 1, n);
}

void StartPlugin(void** params, intptr_t* data) {
  SetListHostEntry(reinterpret_cast<HostServiceEntry>(params[3]));
  SetListMapName(kMapName);
  gGlobalsBlock = AllocZeroedRelocatableBlock(sizeof(PickListGlobals));
  // Without the block Globals() stays null, and the entry point then ignores the commands that
  // follow.
  if (!gGlobalsBlock) return;
  // The lock is held until StopPlugin, so pointers from Globals() stay valid across allocations.
  LockBlock(gGlobalsBlock);
  *data = intptr_t(gGlobalsBlock);
  PickListGlobals* g = Globals();
  GraphicsDevice main = MainGraphicsDevice();
  // A device that reports no bounds is taken to be 1024 by 768.
  if (GetDeviceBounds(main, &g->screenRect) != 0) AssignRect(&g->screenRect, 0, 0, 1024, 768);
  g->resizeCursorId = GridResourceId(kTypeCursor, kLocalCursorResize);
  g->formatListId = GridResourceId(kTypeStrings, kLocalFormatList);
  g->fontListId = GridResourceId(kTypeStrings, kLocalFontList);
  g->dialogId = GridResourceId(kTypeDialog, kLocalDialog);
  // A one-bit screen counts as having no colour. The colour commands then leave the settings
  // alone, and drawing sets no colours.
  g->colourAvailable = GetDevicePixelDepth(main) > 1 ? 1 : 0;
  SetListColourAvailable(g->colourAvailable != 0);
}

void FreeProcessSettings(int slot);

void StopPlugin(intptr_t* data) {
  if (!gGlobalsBlock) return;
  // Settings that no process freed go with the plug-in, so nothing is left behind.
  for (int i = 0; i < kProcessSlots; ++i)
    if (Globals()->processSlots[i].settings) FreeProcessSettings(i);
  // The process settings are released first because their handles are stored in this block.
  // Clearing the handle makes a second stop do nothing.
  UnlockBlock(gGlobalsBlock);
  FreeRelocatableBlock(gGlobalsBlock);
  gGlobalsBlock = 0;
  if (data) *data = 0;
}

// The settings block of the calling process, made and reset when it has none; 0 when the slot
// table is full or memory is short.
BlockHandle FindProcessSettings(int* slotOut) {
  PickListGlobals* g = Globals();
  if (!g) return 0;
  int16_t process = GetProcessNumber();
  int freeSlot = -1;
  for (int i = 0; i < kProcessSlots; ++i) {
    // A slot belongs to the caller only when both its number and its settings handle are set.
    if (g->processSlots[i].process == process && g->processSlots[i].settings) {
      *slotOut = i;
      return g->processSlots[i].settings;
    }
    // The first free slot is just remembered, because the caller's own slot may come later: with
    // slot 0 free and slot 2 the caller's, slot 2 is returned.
    if (freeSlot < 0 && g->processSlots[i].process == 0) freeSlot = i;
  }
  if (freeSlot < 0) return 0;
  // The block has to start zeroed, since ResetPickSettings frees whatever preselection handle it
  // finds there.
  BlockHandle h = AllocZeroedRelocatableBlock(sizeof(PickSettings));
  if (!h) return 0;
  BlockHandle sort = AllocZeroedRelocatableBlock(sizeof(MultiSortBuffer));
  if (!sort) {
    // The settings are given back when the sort buffer can't be made, so a slot never holds half a
    // set.
    FreeRelocatableBlock(h);
    return 0;
  }
  static_cast<MultiSortBuffer*>(BlockData(sort))->complete = 1;
  auto* s = static_cast<PickSettings*>(BlockData(h));
  s->sortBuffer = sort;
  ResetPickSettings(s);
  g = Globals();
  // The slot is filled in last, once both blocks exist and the defaults are in place.
  g->processSlots[freeSlot].process = process;
  g->processSlots[freeSlot].settings = h;
  *slotOut = freeSlot;
  return h;
}

// The settings own the sort buffer and the preselection, so these go before the block that holds
// their handles. Zeroing the slot makes it free for another process.
void FreeProcessSettings(int slot) {
  PickListGlobals* g = Globals();
  BlockHandle h = g->processSlots[slot].settings;
  auto* s = static_cast<PickSettings*>(BlockData(h));
  if (s) {
    FreeRelocatableBlock(s->sortBuffer);
    FreeRelocatableBlock(s->preselection);
  }
  UnlockBlock(h);
  FreeRelocatableBlock(h);
  g->processSlots[slot].process = 0;
  g->processSlots[slot].settings = 0;
}

// A parameter that was not passed reads as 0, which the commands treat like a passed 0.
int16_t ParamInteger(void** params, int i) {
  return params[i] ? *static_cast<int16_t*>(params[i]) : 0;
}
const uint8_t* ParamString(void** params, int i) {
  // A shared empty string stands in for a null parameter, so callers can read the length byte
  // without a test.
  static const uint8_t kEmpty[1] = {0};
  return params[i] ? static_cast<const uint8_t*>(params[i]) : kEmpty;
}

// An unknown font name or a size below 1 keeps the present value. The style is written every time,
// so leaving it out gives 0.
void SetFontCommand(FontSpec* font, void** params) {
  int16_t number;
  if (FontNumberFromName(ParamString(params, 0), &number)) font->number = number;
  int16_t size = ParamInteger(params, 1);
  if (size > 0) font->size = size;
  font->style = ParamInteger(params, 2);
}

void SetColoursCommand(PickListGlobals* g, ColourPair* pair, void** params) {
  if (!g->colourAvailable) return;
  ColorFromNameOrIndex(ParamString(params, 0), ParamInteger(params, 1), &pair->fore);
  ColorFromNameOrIndex(ParamString(params, 2), ParamInteger(params, 3), &pair->back);
}

// Reads three parameters from `first` on: the pattern name, the colour name and the colour index.
// Command 12 uses this to set column lines from 0..2 and row lines from 3..5.
void SetLinesCommand(PickListGlobals* g, LineSpec* lines, void** params, int first) {
  PatternFromName(ParamString(params, first), &lines->on, &lines->pattern);
  if (g->colourAvailable)
    ColorFromNameOrIndex(ParamString(params, first + 1), ParamInteger(params, first + 2),
                         &lines->colour);
}

// Command 18: the selected rows, 1-based and ascending.
void SelectedRowsCommand(PickSettings* s, VariableRecord* v, ResultCell* result) {
  result->value = 1;
  if (!v || v->type != kTypeIntegerArray) return;
  // Whole bytes are scanned, so this can exceed the number of rows. GrowSelection cleared the
  // spare bits, and they count as unselected.
  int32_t rows = int32_t(s->selectionBytes) * 8;
  int32_t n = 0;
  // The rows are counted first so that the array is resized once, to its exact length.
  for (int32_t r = 0; r < rows; ++r) n += RowSelected(s, r);
  HostArray* a = ArrayOfVariable(v);
  if (well::ResizeHostArray(a, n) != 0) {
    result->value = 0;
    return;
  }
  // The address is taken after the resize, which may move the array's block.
  auto* e = static_cast<int16_t*>(BlockData(a->data));
  // Values start at element 1 and element 0 is left as it is. With rows 2 and 5 selected, elements
  // 1 and 2 become 3 and 6.
  int32_t k = 1;
  for (int32_t r = 0; r < rows; ++r)
    if (RowSelected(s, r)) e[k++] = int16_t(r + 1);
}

// Command 19: 1, 2, ... n.
void CountingArrayCommand(VariableRecord* v, int16_t n, ResultCell* result) {
  result->value = 1;
  if (!v || v->type != kTypeIntegerArray || n < 0) return;
  HostArray* a = ArrayOfVariable(v);
  if (well::ResizeHostArray(a, n) != 0) {
    result->value = 0;
    return;
  }
  auto* e = static_cast<int16_t*>(BlockData(a->data));
  for (int16_t i = 1; i <= n; ++i) e[i] = i;
}

// Command 14: the preselection's values, copied.
void PreselectionCommand(PickSettings* s, VariableRecord* v) {
  if (!s->multipleSelection || !v || v->type != kTypeIntegerArray) return;
  HostArray* a = ArrayOfVariable(v);
  int32_t n = a->count;
  if (n < 0) return;
  if (n > kMaxRows) n = kMaxRows;
  // The array holds element 0 as well, so three values need 4 * 2 = 8 bytes. A block shorter than
  // its count claims is refused before the copy.
  if (int64_t(GetRelocatableBlockSize(a->data)) < int64_t(n + 1) * 2) return;
  BlockHandle copy = AllocRelocatableBlock((n + 1) * 2);
  if (!copy) return;
  memcpy(BlockData(copy), BlockData(a->data), size_t(n + 1) * 2);
  // The old preselection is freed only now, so a failed allocation leaves it in force.
  FreeRelocatableBlock(s->preselection);
  s->preselection = copy;
  s->preselectionCount = int16_t(n);
}

void RunCommand(int32_t selector, void** params, ResultCell* result, int slot) {
  PickListGlobals* g = Globals();
  BlockHandle h = g->processSlots[slot].settings;
  // Handled ahead of the lock, because the block is gone afterwards and must not reach the unlock
  // at the end.
  if (selector == 15) {
    if (g->dialogBusy && gRunning == BlockData(h)) return;  // the open dialog still uses them
    FreeProcessSettings(slot);
    return;
  }
  if (selector > 20) return;
  LockBlock(h);
  auto* s = static_cast<PickSettings*>(BlockData(h));
  // A command that host code runs from inside the open dialog may not change what it draws.
  bool busyHere = g->dialogBusy && gRunning == s;
  switch (selector) {
    case 1: {
      // The flag is shared by all processes, so a second dialog is refused with -1 whoever asks
      // for it.
      if (g->dialogBusy) {
        result->value = -1;
        break;
      }
      VariableRecord* vars[kMaxColumns];
      for (int i = 0; i < kMaxColumns; ++i) vars[i] = static_cast<VariableRecord*>(params[i]);
      g->dialogBusy = 1;
      gRunning = s;
      // The block stays locked while the dialog runs (it grows only through GrowSelection).
      int16_t chosen = RunPickList(s, vars);
      // GrowSelection may have moved the block while the dialog ran, so the earlier pointer can't
      // be used.
      s = static_cast<PickSettings*>(BlockData(h));
      gRunning = nullptr;
      Globals()->dialogBusy = 0;
      // The setup serves one dialog. closingItem, finalWidths and the selection bits are not
      // touched by the reset, which lets commands 16, 17 and 18 report them afterwards.
      ResetPickSettings(s);
      result->value = chosen;
      break;
    }
    case 16:
      result->value = s->closingItem;
      break;
    case 17:
      for (int i = 0; i < kMaxColumns; ++i)
        if (params[i]) *static_cast<int16_t*>(params[i]) = s->finalWidths[i];
      break;
    case 18:
      SelectedRowsCommand(s, static_cast<VariableRecord*>(params[0]), result);
      break;
    case 19:
      CountingArrayCommand(static_cast<VariableRecord*>(params[0]), ParamInteger(params, 1),
                           result);
      break;
    case 20:
      result->value = SortArraysCommand(s, params);
      break;
    default:
      if (busyHere) break;
      switch (selector) {
        case 2: {
          StoreTitle(s->okTitle, ParamString(params, 0));
          StoreTitle(s->cancelTitle, ParamString(params, 1));
          StoreTitle(s->promptText, ParamString(params, 2));
          for (int b = 0; b < 4; ++b) {
            // Each extra button takes a title and a key from parameter 3 on, so b = 1 reads
            // parameters 5 and 6.
            const uint8_t* title = ParamString(params, 3 + 2 * b);
            const uint8_t* key = ParamString(params, 4 + 2 * b);
            StoreTitle(s->extra[b].title, title);
            uint8_t k = 0;
            // A key counts only with a title. It is stored in lower case because the event loop
            // lowers the typed letter before comparing.
            if (title[0] && key[0]) {
              k = key[1];
              if (k >= 'A' && k <= 'Z') k = uint8_t(k + ('a' - 'A'));
            }
            s->extra[b].key = k;
          }
          break;
        }
        case 3:
          s->dialogHeight = ParamInteger(params, 0);
          s->dialogWidth = ParamInteger(params, 1);
          s->dialogPosition = ParamInteger(params, 2);
          break;
        case 4:
          for (int i = 0; i < kMaxColumns; ++i) s->presetWidths[i] = ParamInteger(params, i);
          break;
        case 5: {
          int16_t c = ParamInteger(params, 0);
          // Column numbers arrive 1-based, and one outside 1..kMaxColumns is ignored.
          if (c >= 1 && c <= kMaxColumns) StoreTitle(s->columnFormats[c - 1], ParamString(params, 1));
          break;
        }
        case 6: SetFontCommand(&s->listFont, params); break;
        case 7: {
          // The order of this table is the parameter order of command 7. An omitted parameter
          // stores 0, so it switches its option off rather than keeping it.
          int16_t* options[] = {&s->multipleSelection, &s->columnResize, &s->searchColumn,
                                &s->sortAtOpen, &s->headerSort, &s->promptTogglesWidths,
                                &s->lastArrayHidden};
          for (int i = 0; i < 7; ++i) *options[i] = ParamInteger(params, i);
          break;
        }
        case 8:
          for (int i = 0; i < kMaxColumns; ++i)
            if (params[i]) StoreTitle(s->columnTitles[i], ParamString(params, i));
          break;
        case 9: SetFontCommand(&s->headerFont, params); break;
        case 10: SetColoursCommand(g, &s->listColours, params); break;
        case 11: SetColoursCommand(g, &s->headerColours, params); break;
        case 12:
          SetLinesCommand(g, &s->columnLines, params, 0);
          SetLinesCommand(g, &s->rowLines, params, 3);
          break;
        case 13:
          // Depends on command 7 having run first, since the row is taken only in single
          // selection. It arrives 1-based: 5 is stored as 4, while 0 or a missing value gives row
          // 0.
          if (!s->multipleSelection) {
            int16_t row = int16_t(ParamInteger(params, 0) - 1);
            s->initialRow = row < 0 ? 0 : row;
          }
          break;
        case 14: PreselectionCommand(s, static_cast<VariableRecord*>(params[0])); break;
        default: break;
      }
  }
  UnlockBlock(h);
}

}  // namespace

PickListGlobals* Globals() {
  return gGlobalsBlock ? static_cast<PickListGlobals*>(BlockData(gGlobalsBlock)) : nullptr;
}

PickSettings* CurrentSettings() { return gRunning; }

// Sets the defaults a dialog starts from. The preselection handle must be 0 or owned by these
// settings, because it is freed here; the sort buffer is kept.
void ResetPickSettings(PickSettings* s) {
  s->okTitle[0] = s->cancelTitle[0] = s->promptText[0] = 0;
  for (auto& b : s->extra) {
    b.title[0] = 0;
    b.key = 0;
  }
  s->dialogHeight = s->dialogWidth = s->dialogPosition = 0;
  for (int i = 0; i < kMaxColumns; ++i) {
    s->presetWidths[i] = 0;
    s->columnFormats[i][0] = 0;
    // The default title is the column's letter as a one-character string, so i = 2 gives "C".
    s->columnTitles[i][0] = 1;
    s->columnTitles[i][1] = uint8_t('A' + i);
  }
  // Fonts from the default-font list: header name, size, style, then the list's.
  PickListGlobals* g = Globals();
  uint8_t item[256];
  // Reads three strings in a row: the header uses 1 to 3 and the list 4 to 6.
  auto fontFrom = [&](int first, int16_t fallbackSize, FontSpec* f) {
    static const uint8_t kGeneva[] = "\x06geneva";
    // The buffer is emptied ahead of each lookup, so without a font list the tests below see an
    // empty string and take the defaults.
    item[0] = 0;
    if (g && g->fontListId) GetStringFromList(item, g->fontListId, int16_t(first));
    int16_t number = 0;
    if (!FontNumberFromName(item, &number)) FontNumberFromName(kGeneva, &number);
    f->number = number;
    item[0] = 0;
    if (g && g->fontListId) GetStringFromList(item, g->fontListId, int16_t(first + 1));
    int32_t size = item[0] ? DecimalStringToNumber(item) : 0;
    // A missing, zero or negative size gives the fallback, 12 for the header and 10 for the list.
    f->size = size < 1 ? fallbackSize : int16_t(size);
    item[0] = 0;
    if (g && g->fontListId) GetStringFromList(item, g->fontListId, int16_t(first + 2));
    f->style = item[0] ? int16_t(DecimalStringToNumber(item)) : 0;
  };
  fontFrom(1, 12, &s->headerFont);
  fontFrom(4, 10, &s->listFont);
  s->multipleSelection = 0;
  s->columnResize = 1;
  s->searchColumn = 0;
  s->sortAtOpen = 1;
  s->headerSort = 1;
  s->promptTogglesWidths = 0;
  s->lastArrayHidden = 0;
  const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  s->listColours = {black, white};
  s->headerColours = {black, white};
  s->columnLines = LineSpec{0, {}, black};
  s->rowLines = LineSpec{0, {}, black};
  s->initialRow = 0;
  FreeRelocatableBlock(s->preselection);
  s->preselection = 0;
  s->preselectionCount = 0;
}

// Rows are stored eight to a byte, highest bit first: row 10 is in byte 1 under mask 0x80 >> 2 =
// 0x20. A row outside the stored bits reads as unselected.
bool RowSelected(PickSettings* s, int32_t row) {
  if (row < 0 || row >= int32_t(s->selectionBytes) * 8) return false;
  return (SelectionBits(s)[row >> 3] & (0x80 >> (row & 7))) != 0;
}

// Uses the same bit layout as RowSelected, and a row outside the stored bits is ignored.
void SetRowSelected(PickSettings* s, int32_t row, bool on) {
  if (row < 0 || row >= int32_t(s->selectionBytes) * 8) return;
  uint8_t& b = SelectionBits(s)[row >> 3];
  if (on)
    b = uint8_t(b | (0x80 >> (row & 7)));
  else
    b = uint8_t(b & ~(0x80 >> (row & 7)));
}

void ClearRowSelection(PickSettings* s) { memset(SelectionBits(s), 0, size_t(s->selectionBytes)); }

// Finds the handle by comparing addresses, so `s` must be the block's current address. A pointer
// from before a move finds nothing and returns 0.
BlockHandle SettingsHandle(PickSettings* s) {
  PickListGlobals* g = Globals();
  for (auto& slot : g->processSlots)
    if (slot.settings && BlockData(slot.settings) == s) return slot.settings;
  return 0;
}

// The running dialog's settings, grown to hold the selection bits of `rows` rows and locked
// again; null when memory is short.
PickSettings* GrowSelection(PickSettings* s, int32_t rows) {
  BlockHandle h = SettingsHandle(s);
  if (!h) return nullptr;
  // Gives at least one byte, even for no rows: 0 rows take 1 byte, 7 rows take 1 and 16 take 3.
  int32_t bytes = rows / 8 + 1;
  // The block is unlocked so that it can grow. It is locked again whether or not that worked,
  // because RunCommand unlocks it once at the end.
  UnlockBlock(h);
  LayerError grown = ResizeRelocatableBlock(h, int32_t(sizeof(PickSettings)) + bytes);
  LockBlock(h);
  if (grown != 0) return nullptr;
  s = static_cast<PickSettings*>(BlockData(h));
  s->selectionBytes = int16_t(bytes);
  // Runs after selectionBytes is set, since that tells it how much to clear. The added bytes must
  // not show up as selected rows.
  ClearRowSelection(s);
  // Drawing and events find the settings through this pointer, which has to follow the block to
  // its new address.
  gRunning = s;
  return s;
}



}  // namespace scrollery

OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  using namespace scrollery;
  try {
    // Start and stop are dealt with before the test for globals, since start is what creates them.
    if (selector == kSelectorStart) {
      StartPlugin(params, data);
      return;
    }
    if (selector == kSelectorStop) {
      StopPlugin(data);
      return;
    }
    if (selector == 0 || !Globals()) return;
    int slot = -1;
    if (!FindProcessSettings(&slot)) return;
    if (selector >= 1 && selector <= 20) RunCommand(selector, params, result, slot);
  } catch (const std::exception&) {
    // Nothing crosses the entry point.
  } catch (...) {
  }
}
