// Drops onto list areas and drop areas: the tracking and receive handlers the plug-in installs
// for the windows of its areas, the feedback a list area shows while a drag passes, and the drop
// area (a framed area that only accepts drops) with its event procedure and commands.
#pragma once

#include <cstdint>

#include "area/commands.h"
#include "area/records.h"
#include "host/drag.h"

namespace gridmere {

constexpr FourCharCode kDropAreaSignature = FourCC("GRQD");

struct DropAreaRecord {
  FourCharCode signature;
  DrawingPort window;
  ShortRect bounds;
  int16_t ownerProcess;
  int16_t highlighted;
  int16_t accepting;
  uint8_t flavours[10][16];
  int16_t acceptsRowMoves;
  int16_t acceptsColumnMoves;
};

// Flavour tables of ListAreaRecord::flavours.
enum : int {
  kSendRows = 0, kSendColumns = 1, kSendCells = 2,
  kAcceptRows = 3, kAcceptColumns = 4, kAcceptCells = 5,
};

// The globals block, the reference value handed to the library with each handler; set when the
// plug-in starts.
void SetGlobalsHandle(BlockHandle h);

bool IsLiveDropArea(BlockHandle h);
// 0 for a live drop area, 2 for a bad handle, 3 for a block that is no drop area.
int16_t ValidateDropAreaHandle(BlockHandle h);

// A drag's names against a table of ten (an empty name ends either list), ignoring case but not
// diacritics.
bool DragMatches(const DragDescriptor* drag, const uint8_t (*names)[16]);

// Selector 2: the drop area's event procedure (same parameters as the list area's).
void DropAreaProcedure(void** params);
// Selectors 3 and 5 on the drop area in p1 (already validated).
void RunDropAreaCommand(int32_t selector, const Params& p);

// The four handlers as the entry point serves them (selectors -3 to -6), with the globals set.
int16_t ListTracking(int16_t message, WindowRef window, DragDescriptor* drag);
int16_t ListReceive(WindowRef window, DragDescriptor* drag);
int16_t DropAreaTracking(int16_t message, WindowRef window, DragDescriptor* drag);
int16_t DropAreaReceive(WindowRef window, DragDescriptor* drag);
// Selectors -3 to -6: the parameters as the entry point lays them out; the reply at the result.
void RunDragHandlerSelector(int32_t selector, void** params, ResultCell* result);

// A list area's handlers for its window: installed at event 20, removed at event 17 unless
// another list area of the window still needs them. Nothing without the drag library.
void InstallListHandlers();
void RemoveListHandlers(BlockHandle leaving);

}  // namespace gridmere
