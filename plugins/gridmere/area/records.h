// The list area's state: the plug-in's globals, one area record per list area with its column
// records, and the cache of where each column's array data lies while the area works.
//
// Every record is a relocatable block of the platform layer. The dispatcher and the area
// procedure lock the globals, the area and its column block for the call, so code inside a call
// holds plain pointers into them; `gArea` designates the locked area while a call runs and is
// found again from its handle after every host service (the host may run code that calls the
// plug-in, which may rebind columns or destroy the area).
#pragma once

#include <cstdint>

#include "host/mantlet/controls.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/windows.h"
#include "host/ostra.h"
#include "list_support.h"

namespace gridmere {

constexpr FourCharCode kAreaSignature = FourCC("GRQ ");
constexpr FourCharCode kSiblingSignature = FourCC("VNM ");
constexpr int kRegistrySlots = 100;
constexpr int kMaxColumns = 255;
constexpr int kMaxArraysPerCall = 15;
// Rows are 16-bit counts in the records; a longer array shows this many.
constexpr int32_t kMaxRows = 32767;

struct ListPluginGlobals {
  ShortRect screenRect;
  int16_t dividerCursorId;
  int16_t formatListId;
  int16_t fontListId;
  int16_t colourAvailable;
  int16_t dragLibraryLoaded;
  int16_t doubleReals;
  int16_t sortDialogOpen;
  int16_t fieldMethodRan;
  BlockHandle areaRegistry[kRegistrySlots];
};

struct ColumnArrayInfo {
  uint8_t* data;        // element 0 of the locked array data (String: past the width word)
  int32_t type;         // ListElementType
  int16_t elementWidth; // String element width
  int32_t elements;     // elements the data holds, element 0 included; nothing past them is read
};

struct ColumnRecord {
  BlockHandle array;
  uint8_t arrayName[16];
  int16_t presetWidth;
  uint8_t format[82];
  int16_t formatPending;
  int16_t listAlign, headerAlign, footerAlign;
  int16_t pictureFit;
  int16_t listFont, listSize, listStyle;
  uint8_t headerText[82];
  int16_t headerFont, headerSize, headerStyle;
  RGBColor headerColour, listColour, footerColour;
  int16_t width;
  uint8_t footerText[82];
  int16_t footerFont, footerSize, footerStyle;
  int16_t entryMode;
  BlockHandle popupListData;
  int32_t popupListType;
  int16_t popupListCount;
  BlockHandle popupMenuSet;
  uint8_t entryCharacters[32];
  int16_t upperCaseEntry;
  int16_t booleanStyle;
};

struct ListAreaRecord {
  FourCharCode signature;
  DrawingPort window;          // the host window's port
  DrawingPort drawPort;
  RegionHandle updateRegion;
  uint8_t areaName[16];
  ShortRect areaRect;
  ShortRect listRect;
  int16_t lastRow, lastColumn;
  int16_t firstVisibleRow, firstVisibleColumn, lastVisibleRow, lastVisibleColumn;
  int16_t visibleRowCount;
  int16_t firstScrollColumn;
  uint8_t scrolledOut[256];
  int16_t columnLeft[256];
  int16_t currentRow;
  int16_t clickedColumn;
  int16_t rowHeight;
  int16_t listBaseline, listInset;
  int32_t typeAheadDelay;
  uint8_t typeAheadText[82];
  int16_t typeAheadLength, typeAheadRow;
  int32_t lastKeyTime;
  ShortRect headerRect;
  int16_t headerBaseline, headerInset;
  int16_t widthNumbers;
  ShortRect widthBoxRect;
  ShortRect footerRect;
  int16_t footerBaseline, footerInset;
  ShortRect lockHandleRect;
  ControlRef verticalBar, horizontalBar;
  int16_t verticalBarMax, horizontalBarMax;
  int32_t lastClickTime;
  ShortPoint lastClickPoint;
  int16_t anchorRow, extendRow;
  int16_t notDrawn;
  int16_t contentBound;
  int16_t drawnSinceIdle;
  int16_t relayoutPending;
  int16_t hasFocus;
  int16_t eventCode;
  BlockHandle columns;
  int16_t applyPresetWidths;
  int16_t multipleRows, commandDeselects, rowDragMode, acceptsRowDrops;
  int16_t rowAttributesFollowRows, hideHighlight;
  int16_t columnResize, presetWidthsAlways, lockDivider, hiddenColumns, widthBox;
  int16_t columnDragMode, acceptsColumnDrops;
  int16_t headersHidden, focusFrame;
  uint8_t eventKey;
  int16_t footerShown;
  int16_t exportHidden;
  uint8_t fieldDelimiter, recordDelimiter, quoteCharacter;
  int16_t topRow, scrollColumns;
  int16_t verticalBarShown, horizontalBarShown, horizontalBarFixed;
  int16_t barsHidden;           // command 22 with 0, 0: hidden until the next update
  int16_t pendingRow;
  int16_t keepSelection;
  int16_t lockedColumns;
  RGBColor headerBackground, listBackground, footerBackground;
  int16_t columnLines;
  Pattern columnLinePattern;
  RGBColor columnLineColour;
  int16_t rowLines;
  Pattern rowLinePattern;
  RGBColor rowLineColour;
  int16_t autoSort, headerSortMode, headerDialogClick;
  uint8_t sortDialogPrompt[82];
  int16_t sortDialogOption;
  int16_t sortSpec[15];
  int16_t skipNextAutoSort, sortedColumn;
  int16_t headerLines, headerExtra, listLines, listExtra, footerLines, footerExtra;
  BlockHandle rowAttributePool, rowAttributeIndex;
  int16_t rowAttributeCount, rowFontsInUse, rowColoursInUse;
  int16_t editing;              // cell entry and editor state
  int16_t editRow, editColumn;
  int16_t inEntryMethod;
  int16_t gotoRequested, gotoRow, gotoColumn;
  int16_t clickEntry, clickNotify;
  // The cell being entered or edited, its editor and its undo copy.
  int16_t editKind;             // 0 text, 1 Boolean, 2 picture
  int16_t lastEditRow, lastEditColumn;
  ShortRect editRect;
  int16_t valueChanged;
  int16_t nextRequested, stopRequested, moveDirection;
  int32_t pendingSelStart, pendingSelEnd;
  uint32_t editTextRecord;      // the platform's text edit record
  ControlRef editButton1, editButton2;
  BlockHandle undoValue;
  int16_t undoSelStart, undoSelEnd;
  int16_t typingRun;
  BlockHandle loadedText;       // the text as it was loaded, to tell a real change
  int16_t loadedBoolean;
  // Cell entry settings that the settings record keeps.
  uint8_t entryMethodName[32], exitMethodName[32];
  int16_t returnInText, editTimeWithSeconds, arrowKeysMove, enterKeyAction;
  uint8_t decimalSeparator;
  int16_t currentCellRow, currentCellColumn;
  BlockHandle cellSelection;
  int16_t anchorCellRow, anchorCellColumn;
  int16_t cellMode;
  int16_t cellAttributesFollowRows, cellAttributeStep;
  BlockHandle cellAttributeTable;
  int16_t movedRowFrom, movedRowTo;
  BlockHandle movedRowArea;
  int16_t movedColumnFrom, movedColumnTo;
  BlockHandle movedColumnArea;
  int16_t processNumber;
  int16_t dropHighlighted;
  RegionHandle dropMarkRegion;
  uint8_t flavours[6][10][16];
  int16_t dragNeedsOption, dropMargin, dragSelectedRows;
  int16_t dragSourceRow, dragSourceColumn;
  BlockHandle dropTargetArea;
  int16_t dropTargetProcess, dropKind, dropTargetRow, dropTargetColumn;
  int16_t fieldMode;            // field mode: on while the field list exists
  BlockHandle fieldList;
  int16_t mainTable;            // the table whose selection is shown; 0 none
  uint8_t focusInMethod[32], focusOutMethod[32];
  int16_t growBox, growLimitsSet, minWidth, minHeight, maxWidth, maxHeight;
  int16_t windowResized, newWidth, newHeight;
  BlockHandle rowSelection;
  int16_t columnCount;
  int16_t rowCount;
  ColumnArrayInfo arrayInfo[1];   // one per bound column; the block is sized to fit them
};

constexpr int32_t AreaRecordSize(int32_t columns) {
  return int32_t(sizeof(ListAreaRecord)) + (columns > 1 ? columns - 1 : 0) * int32_t(sizeof(ColumnArrayInfo));
}

// The call's state: the globals and the locked area.
extern ListPluginGlobals* gGlobals;
extern ListAreaRecord* gArea;
extern BlockHandle gAreaHandle;

// Column records of the current area (locked with it); null without a column block.
ColumnRecord* Columns();
// Displayed plus hidden columns.
int16_t BoundColumns();

// Every list area this plug-in made and has not destroyed, registered or not.
bool IsLiveArea(BlockHandle h);
void AddLiveArea(BlockHandle h);
void RemoveLiveArea(BlockHandle h);

// The current area found again from its handle: null when it is gone.
void RefreshCurrentArea();
// Makes h the current area (locked by the caller); 0 for none.
void SetCurrentArea(BlockHandle h);

bool NewColumnBlock();
void DisposeColumnBlock();
bool ResizeColumnBlock(int32_t n);
void MoveColumnRecords(int32_t from, int32_t to, int32_t count);
void SetColumnDefaults(int32_t first, int32_t last);
void ColumnLetters(int32_t index, uint8_t* out);
void FreeOwnedPopupLists(int32_t first, int32_t last);
bool ResizeAreaRecord(int32_t n);
void ResetRowSelection();
bool LockColumnArrays();
void UnlockColumnArrays();

// Element bytes of a column type (0 for String and Boolean, which have their own rules).
int32_t ElementSize(int32_t type);

}  // namespace gridmere
