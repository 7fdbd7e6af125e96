// Gridmere, the list area: the entry point. The data cell holds the globals block; selector 1
// is the list area's procedure; selectors from 7 on are commands on the area whose handle is
// in p1, checked against the plug-in's own list of areas before anything of it is read.
#include <cstring>

#include "area/calendar.h"
#include "area/commands.h"
#include "area/drag_binding.h"
#include "area/drop_areas.h"
#include "area/events.h"
#include "area/records.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "list_host.h"

namespace gridmere {

namespace {

// "Gridmere" and the trademark sign: the name of the plug-in's resource-number map.
const uint8_t kMapName[] = "\x0DGridmere\xAA map";

uintptr_t SaveCurrentArea() { return gAreaHandle; }
void RestoreCurrentArea(uintptr_t token) { SetCurrentArea(BlockHandle(token)); }

void Start(void** params, intptr_t* data) {
  SetListMapName(kMapName);
  SetHostCallGuard(&SaveCurrentArea, &RestoreCurrentArea);
  if (params && params[3]) SetListHostEntry(reinterpret_cast<HostServiceEntry>(params[3]));
  if (!data) return;
  *data = 0;
  BlockHandle h = AllocZeroedRelocatableBlock(int32_t(sizeof(ListPluginGlobals)));
  if (!h) {
    MemoryAlert();
    return;
  }
  *data = intptr_t(h);
  SetGlobalsHandle(h);
  BlockLock lock(h);
  ListPluginGlobals* g = lock.as<ListPluginGlobals>();
  // The screen's bounds through a scratch port, the caller's port given back.
  DrawingPort previous = GetCurrentDrawingPort();
  DrawingPort scratch = OpenColorDrawingPort();
  if (scratch) {
    GetPortRect(scratch, &g->screenRect);
    CloseColorDrawingPort(scratch);
  }
  if (previous && IsValidDrawingPort(previous)) SetCurrentDrawingPort(previous);
  g->dividerCursorId = GridResourceId(FourCC("CURS"), 1);
  g->formatListId = GridResourceId(FourCC("STR#"), 4);
  g->fontListId = GridResourceId(FourCC("STR#"), 5);
  g->colourAvailable = GetDevicePixelDepth(MainGraphicsDevice()) > 1 ? 1 : 0;
  SetListColourAvailable(g->colourAvailable != 0);
  g->dragLibraryLoaded = LoadDragLibrary() ? 1 : 0;
  ServiceBlock b{};
  b.longint = int32_t(FourCC("real"));
  CallHostService(kServiceGetHostProperty, &b);
  g->doubleReals = (b.error != kHostUnknownKey && b.integer == 8) ? 1 : 0;
  g->sortDialogOpen = g->fieldMethodRan = 0;
  for (BlockHandle& slot : g->areaRegistry) slot = 0;
}

void Stop(intptr_t* data) {
  FreeDragLibrary();
  if (!data || !*data) return;
  BlockHandle h = BlockHandle(*data);
  *data = 0;
  if (!IsValidBlock(h)) return;
  while (BlockLockCount(h) > 0) UnlockBlock(h);
  FreeRelocatableBlock(h);
}

void InvalidHandleAlert(int32_t selector, int16_t code) {
  uint8_t text[256], reason[256];
  GetCommandName(selector, text);
  GetListString(6, code, reason);
  int room = 255 - text[0];
  int n = reason[0] < room ? reason[0] : room;
  std::memcpy(text + 1 + text[0], reason + 1, size_t(n));
  text[0] = uint8_t(text[0] + n);
  ShowMessageAlert(text);
}

void Dispatch(int32_t selector, void** params, ResultCell* result) {
  Params p{params};
  if (selector == 1) {
    AreaProcedure(params);
    return;
  }
  if (selector == 4) {
    if (int16_t* v = p.IntegerVar(0)) *v = gGlobals ? gGlobals->dragLibraryLoaded : 0;
    return;
  }
  if (selector == 6) {
    if (result) result->value = 0;
    return;
  }
  if (selector == 2) {
    DropAreaProcedure(params);
    return;
  }
  if (selector == 3 || selector == 5) {
    int32_t* drop = p.LongintVar(0);
    int16_t code = ValidateDropAreaHandle(drop ? BlockHandle(*drop) : 0);
    if (code != 0) InvalidHandleAlert(selector, code);
    else RunDropAreaCommand(selector, p);
    return;
  }
  if (selector >= -6 && selector <= -3) {
    RunDragHandlerSelector(selector, params, result);
    return;
  }
  if (selector <= 6) return;
  int32_t* var = p.LongintVar(0);
  BlockHandle h = var ? BlockHandle(*var) : 0;
  int16_t code = ValidateAreaHandle(h);
  if (code != 0) {
    InvalidHandleAlert(selector, code);
    return;
  }
  LockBlock(h);
  SetCurrentArea(h);
  BlockHandle columns = gArea->columns;
  if (columns) LockBlock(columns);
  RunAreaCommand(selector, p, result);
  if (IsLiveArea(h)) {
    RefreshCurrentArea();
    if (columns && gArea && gArea->columns == columns && BlockLockCount(columns) > 0)
      UnlockBlock(columns);
    if (BlockLockCount(h) > 0) UnlockBlock(h);
  }
}

}  // namespace

}  // namespace gridmere

OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  using namespace gridmere;
  if (selector == kSelectorStart) {
    try {
      Start(params, data);
    } catch (...) {
    }
    return;
  }
  if (selector == kSelectorStop) {
    Stop(data);
    return;
  }
  if (!data || !*data) return;
  BlockHandle globals = BlockHandle(*data);
  if (!IsValidBlock(globals)) return;
  // A nested call (from host code that a command ran) gives the outer call its state back.
  ListPluginGlobals* outerGlobals = gGlobals;
  BlockHandle outerArea = gAreaHandle;
  LockBlock(globals);
  gGlobals = static_cast<ListPluginGlobals*>(BlockData(globals));
  if (selector == 6 && result) {
    result->value = int32_t(globals);
  } else {
    try {
      Dispatch(selector, params, result);
    } catch (...) {
    }
  }
  UnlockBlock(globals);
  gGlobals = outerGlobals;
  SetCurrentArea(outerArea);
}

// The platform calls this while a scroll-bar arrow or page part of a list area is held.
OSTRA_EXPORT void HandleScrollBar(ControlRef control, int16_t part) {
  gridmere::ScrollBarAction(control, part);
}

// The platform calls this to draw and track the calendar that Date cells pop up.
OSTRA_EXPORT void DateMenuDef(int16_t message, MenuHandle menu, ShortRect* menuRect,
                              ShortPoint hitPoint, int16_t* item) {
  gridmere::DateMenuProc(message, menu, menuRect, hitPoint, item);
}
