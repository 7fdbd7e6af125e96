// Scrollery: a modal pick-list dialog over up to 15 parallel host arrays, and a sort of several
// host arrays together. Host code sets the dialog up with numbered commands, runs it with
// command 1 and reads back the closing button, the final widths and the chosen rows.
#pragma once

#include <cstdint>

#include "host/mantlet/controls.h"
#include "host/mantlet/dialogs.h"
#include "host/mantlet/graphics.h"
#include "host/ostra.h"
#include "list_host.h"
#include "sort_engine.h"

namespace scrollery {

constexpr int kMaxColumns = 15;
constexpr int kProcessSlots = 50;
constexpr int kTitleMax = 81;  // characters of a stored title, prompt or format
// Arrays longer than a 16-bit row number can reach are refused.
constexpr int32_t kMaxRows = 32767;

// Local resource numbers, translated through the plug-in's 'XRMP' map.
enum : int16_t {
  kLocalDialog = 1,
  kLocalCursorResize = 1,
  kLocalColourNames = 2,
  kLocalPatternNames = 3,
  kLocalFormatList = 4,
  kLocalFontList = 5,
  kLocalPalette = 1,
  kLocalPatternList = 1,
};

// Dialog items.
enum : int16_t {
  kItemOk = 1, kItemCancel = 2, kItemExtra3 = 3, kItemExtra6 = 6, kItemPrompt = 7, kItemList = 8,
};

struct FontSpec {
  int16_t number;
  int16_t size;
  int16_t style;
};

struct ColourPair {
  RGBColor fore;
  RGBColor back;
};

struct LineSpec {
  int16_t on;
  Pattern pattern;
  RGBColor colour;
};

struct ExtraButton {
  uint8_t title[kTitleMax + 1];
  uint8_t key;
};

// A copy of the first part of an array variable: type, spare, count, element block.
#pragma pack(push, 2)
struct SortSlot {
  uint8_t type;
  uint8_t spare;
  int32_t count;
  BlockHandle data;
};
#pragma pack(pop)

struct MultiSortBuffer {
  SortSlot slots[20];
  struct {
    uint8_t present;
    uint8_t direction;
  } flags[20];
  int16_t complete;
};

// One per host process; the selection bit string follows the record in its block.
struct PickSettings {
  uint8_t okTitle[kTitleMax + 1];
  uint8_t cancelTitle[kTitleMax + 1];
  uint8_t promptText[kTitleMax + 1];
  ExtraButton extra[4];
  int16_t dialogHeight;
  int16_t dialogWidth;
  int16_t dialogPosition;
  int16_t presetWidths[kMaxColumns];
  uint8_t columnFormats[kMaxColumns][kTitleMax + 1];
  FontSpec listFont;
  int16_t multipleSelection;
  int16_t columnResize;
  int16_t searchColumn;
  int16_t sortAtOpen;
  int16_t headerSort;
  int16_t promptTogglesWidths;
  int16_t lastArrayHidden;
  uint8_t columnTitles[kMaxColumns][kTitleMax + 1];
  FontSpec headerFont;
  ColourPair listColours;
  ColourPair headerColours;
  LineSpec columnLines;
  LineSpec rowLines;
  int16_t initialRow;
  // A copy of the preselection's values, in a block of our own: the host's array may change or
  // go away before the dialog runs.
  BlockHandle preselection;
  int16_t preselectionCount;
  int16_t closingItem;
  int16_t finalWidths[kMaxColumns];
  BlockHandle sortBuffer;
  int16_t selectionBytes;
};

inline uint8_t* SelectionBits(PickSettings* s) { return reinterpret_cast<uint8_t*>(s + 1); }

struct PickListGlobals {
  ShortRect screenRect;
  int16_t resizeCursorId;
  int16_t formatListId;
  int16_t fontListId;
  int16_t colourAvailable;
  struct {
    int16_t process;
    BlockHandle settings;
  } processSlots[kProcessSlots];
  int16_t dialogBusy;
  // Installed numbers of the other local resources.
  int16_t dialogId;
};

// The dialog while it runs (one at a time).
struct PickDialogState {
  DialogRef dialog;
  RegionHandle updateRegion;
  alignas(8) uint8_t columnsBlock[sizeof(SortDescriptor) + sizeof(SortKeyEntry) * kMaxColumns];
  int16_t displayedColumns;
  ShortRect listRect;
  ShortRect headerRect;
  int16_t headerBaseline;
  int16_t headerInset;
  int16_t rowHeight;
  int16_t listBaseline;
  int16_t listInset;
  int16_t lastRow;
  int16_t lastColumn;
  int16_t topRow;
  int16_t lastVisibleRow;
  int16_t visibleRows;
  int16_t firstColumn;
  int16_t lastVisibleColumn;
  int16_t lastScrollableColumn;
  int16_t visibleColumns;
  int16_t columnLeft[kMaxColumns + 1];
  bool numericColumn[kMaxColumns];
  int16_t chosenRow;
  int16_t anchorRow;
  int16_t extendRow;
  ControlRef verticalBar;
  ControlRef horizontalBar;
  int32_t doubleClickTime;
  int32_t lastClickTime;
  ShortPoint lastClickPoint;
  uint8_t typeAhead[kTitleMax + 1];
  int16_t typeAheadRow;
  uint32_t typeAheadTime;
  bool widthNumbers;
  int16_t searchIndex;  // 0-based search column, -1 none

  SortDescriptor* columns() { return reinterpret_cast<SortDescriptor*>(columnsBlock); }
  SortKeyEntry* entry(int i) { return SortEntries(columns()) + i; }
};

// Globals of the plug-in and of the running dialog.
PickListGlobals* Globals();
PickSettings* CurrentSettings();  // the settings of the process whose dialog runs
PickDialogState& Dialog();


// Settings.
void ResetPickSettings(PickSettings* s);
void ClearRowSelection(PickSettings* s);
bool RowSelected(PickSettings* s, int32_t row);
PickSettings* GrowSelection(PickSettings* s, int32_t rows);
void SetRowSelected(PickSettings* s, int32_t row, bool on);


// The dialog.
int16_t RunPickList(PickSettings* settings, VariableRecord** variables);
int16_t AutoColumnWidth(int column);
void FormatCellText(int column, int32_t row, uint8_t* out);
void ApplyDefaultFormat(int column);

// Drawing.
void DrawPickDialog(bool update);
void DrawFrames();
void DrawHeader();
void DrawList();
void DrawRows(bool all);
void DrawRowRange(int32_t first, int32_t last);
void DrawCell(int32_t row, int column, ShortPoint pen);
void HighlightRow(int32_t row);
void SetListColours();

// The event loop.
void PickListEventLoop();
void ScrollListBy(int16_t columns, int16_t rows);
void UpdateOkButton();
bool AnyRowSelected();
void RecomputeColumns();

// Sorting.
int16_t SortArraysCommand(PickSettings* settings, void** params);
void SortByColumn(int column, int16_t direction);

}  // namespace scrollery

extern "C" void HandleScrollBar(ControlRef control, int16_t part);
