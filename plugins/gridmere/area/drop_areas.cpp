/*
 * Follows drags over list areas and drop areas, shows where a release would land, and answers a
 * release with the receiving area and its process. The library calls the four entry functions with
 * the globals block as reference value; they set up gGlobals and pass the call on to the functions
 * that RunDragHandlerSelector also serves. The enter message decides whether an area takes the
 * drag, the in-window messages move its mark, and the leave message removes the mark but remembers
 * who showed it. The receive call then picks the area by that remembered state, so the messages
 * must come in this order.
 */
#include "area/drop_areas.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "area/drag_binding.h"
#include "area/drag_track.h"
#include "area/layout.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"
#include "list_host.h"

namespace gridmere {

namespace {

// After the drag left the window the mark is gone, but the area that showed it is still the
// one the release was over: the library asks the receive handler after the leave message.
constexpr int16_t kLeftHighlighted = 2;

// Membership in this list is what makes a handle a live drop area. It does not depend on gGlobals,
// so liveness can be tested before any globals are set.
std::vector<BlockHandle>& LiveDropAreas() {
  static std::vector<BlockHandle> areas;
  return areas;
}

// Does no checking of its own: the handle must come from LiveDropAreas or have passed
// IsLiveDropArea first.
DropAreaRecord* DropRecord(BlockHandle h) { return static_cast<DropAreaRecord*>(BlockData(h)); }

// Calls from the library: the reference value is the globals block, the call's state is put back
// afterwards, as the entry point does for a nested call.
class GlobalsScope {
 public:
  explicit GlobalsScope(int32_t refCon)
      : outerGlobals_(gGlobals), outerArea_(gAreaHandle), globals_(BlockHandle(refCon)) {
    // A block too small for ListPluginGlobals is refused before the cast. Setting globals_ to 0
    // makes ok() false and tells the destructor that there is no lock to release.
    if (!globals_ || !IsValidBlock(globals_) ||
        GetRelocatableBlockSize(globals_) < int32_t(sizeof(ListPluginGlobals))) {
      globals_ = 0;
      return;
    }
    // The lock keeps the block in place while gGlobals holds a plain pointer into it.
    LockBlock(globals_);
    gGlobals = static_cast<ListPluginGlobals*>(BlockData(globals_));
  }
  // The block is tested again because the handler may have freed or unlocked it in the meantime.
  // The outer globals return before SetCurrentArea, so that call already runs with them.
  ~GlobalsScope() {
    if (globals_ && IsValidBlock(globals_) && BlockLockCount(globals_) > 0) UnlockBlock(globals_);
    gGlobals = outerGlobals_;
    SetCurrentArea(outerArea_);
  }
  bool ok() const { return globals_ != 0; }

 private:
  ListPluginGlobals* outerGlobals_;
  BlockHandle outerArea_;
  BlockHandle globals_;
};

// Every registered list area (or drop area) of the window, in registry order.
std::vector<BlockHandle> RegisteredIn(DrawingPort port, bool dropAreas) {
  // Returns a copy of the matching handles, so a caller's loop is not disturbed when the registry
  // changes while an area is being handled.
  std::vector<BlockHandle> out;
  if (!gGlobals || !port) return out;
  for (BlockHandle h : gGlobals->areaRegistry) {
    if (!h) continue;
    if (dropAreas ? IsLiveDropArea(h) && DropRecord(h)->window == port
                  : IsLiveArea(h) && static_cast<ListAreaRecord*>(BlockData(h))->window == port)
      out.push_back(h);
  }
  return out;
}

// The port the handler draws in, current while it runs; the caller's port comes back.
class PortScope {
 public:
  // The previous port is read before the new one is set. For a bad window port() stays 0 and the
  // current port is left alone; the tracking functions then return at once.
  explicit PortScope(WindowRef w) : previous_(GetCurrentDrawingPort()) {
    port_ = w && IsValidWindow(w) ? GetWindowPort(w) : 0;
    if (port_) SetCurrentDrawingPort(port_);
  }
  ~PortScope() {
    if (previous_ && IsValidDrawingPort(previous_)) SetCurrentDrawingPort(previous_);
  }
  DrawingPort port() const { return port_; }

 private:
  DrawingPort previous_, port_ = 0;
};

// Fills a 16-byte field: the length byte and at most 15 characters, the rest zero. A name of 20
// characters is stored with length 15; an empty name leaves a zero length, which ends the table
// for DragMatches.
void CopyName(uint8_t* dst, const uint8_t* src) {
  int n = std::min<int>(src[0], 15);
  std::memset(dst, 0, 16);
  dst[0] = uint8_t(n);
  std::memcpy(dst + 1, src + 1, size_t(n));
}

// The mark of the current area for p, by its drop kind; the target row or column is stored.
void ComputeDropMark(ShortPoint p, RegionHandle out) {
  ListAreaRecord& a = *gArea;
  // Emptied first, so that an unknown drop kind or the early return below yields an empty mark and
  // not an old one.
  SetEmptyRegion(out);
  if (a.dropKind == 1) {
    a.dropTargetRow = RowInsertMarker(p, out);
  } else if (a.dropKind == 2) {
    a.dropTargetColumn = ColumnInsertMarker(p, out);
  } else if (a.dropKind == 3) {
    // The row height is a divisor below, so it must be at least 1.
    if (a.firstVisibleColumn < 0 || a.rowHeight < 1) return;
    int16_t c = VisibleColumnAt(p.h);
    int16_t r;
    // The pointer may lie above or below the list, because DropFeedback accepts a margin around
    // it; such points count for the first or last visible row.
    if (p.v < a.listRect.top) {
      r = a.firstVisibleRow;
    } else if (p.v >= a.listRect.bottom) {
      r = a.lastVisibleRow;
    } else {
      // With the list top at 40, rows 16 high, first visible row 5 and the pointer at 75, this
      // gives 35 / 16 + 5 = row 7, but no more than lastRow.
      r = int16_t(std::min<int32_t>((p.v - a.listRect.top) / a.rowHeight + a.firstVisibleRow,
                                    a.lastRow));
    }
    if (r < 0) r = 0;
    a.dropTargetColumn = c;
    a.dropTargetRow = r;
    ColumnRecord* cols = Columns();
    // The frame stays inside the grid lines. A column at 100 with width 60 and column lines runs
    // from 101 to 159, cut at the list's right edge; row 7 of the example above starts at 40 + 2 *
    // 16 = 72 and ends at 87 with row lines.
    int16_t left = int16_t(a.columnLeft[c] + (a.columnLines ? 1 : 0));
    int16_t right = std::min<int16_t>(int16_t(a.columnLeft[c] + (cols ? cols[c].width : 0) - 1),
                                      a.listRect.right);
    int16_t top = int16_t(a.listRect.top + (r - a.firstVisibleRow) * a.rowHeight);
    int16_t bottom = int16_t(top + a.rowHeight - (a.rowLines ? 1 : 0));
    ShortRect cell{top, left, bottom, right};
    FrameOfRect(cell, 2, out);
  }
}

// Toggling the same region a second time takes the mark away, so this must run before
// dropHighlighted or the region changes. The flag itself is left to the caller.
void EraseDropMark() {
  ListAreaRecord& a = *gArea;
  if (a.dropHighlighted == 1 && a.dropMarkRegion) {
    FeedbackPen pen;
    ToggleMark(a.dropMarkRegion);
  }
}

// ListTracking passes far as true once an earlier area of the window shows a mark, so where the
// margins of two areas overlap only the first in registry order is marked.
void DropFeedback(ShortPoint p, bool far) {
  ListAreaRecord& a = *gArea;
  if (!a.dropMarkRegion) a.dropMarkRegion = NewRegion();
  if (!a.dropMarkRegion) return;
  // The zone is the list, with the header added for column drops, and the negative inset enlarges
  // it by dropMargin on each side.
  ShortRect zone = a.listRect;
  if (a.dropKind == 2) zone.top = a.headerRect.top;
  InsetRectBy(&zone, int16_t(-a.dropMargin), int16_t(-a.dropMargin));
  if (far || !PointInRect(p, &zone)) {
    EraseDropMark();
    a.dropHighlighted = 0;
    return;
  }
  // The first message inside the zone only shows the mark. Scrolling can start with the next one,
  // if the pointer is still beyond an edge.
  if (a.dropHighlighted != 1) {
    a.dropHighlighted = 1;
    ComputeDropMark(p, a.dropMarkRegion);
    FeedbackPen pen;
    ToggleMark(a.dropMarkRegion);
    return;
  }
  int16_t top = a.dropKind == 2 ? a.headerRect.top : a.listRect.top;
  // One step per message and direction, and only while there is something left to scroll to. For
  // column drops the header does not count as above the list, so pointing at it does not scroll.
  int16_t dh = 0, dv = 0;
  if (p.v < top && a.topRow > 0) dv = -1;
  else if (p.v >= a.listRect.bottom && a.topRow < a.verticalBarMax) dv = 1;
  if (p.h < a.listRect.left && a.scrollColumns > 0) dh = -1;
  else if (p.h >= a.listRect.right && a.scrollColumns < a.horizontalBarMax) dh = 1;
  RegionHandle fresh = NewRegion();
  if (!fresh) return;
  ComputeDropMark(p, fresh);
  // An unchanged mark is left standing, which avoids flicker. If the area is to scroll, the mark
  // comes off in any case, or its pixels would move along with the rows.
  if (dh != 0 || dv != 0 || !RegionsEqual(fresh, a.dropMarkRegion)) {
    {
      FeedbackPen pen;
      ToggleMark(a.dropMarkRegion);
    }
    if (dh != 0 || dv != 0) {
      ScrollBy(dh, dv);
      // Scrolling can end with no current area. The reference a must not be used then, and the new
      // region still has to be freed; from here on the code goes through gArea.
      if (!gArea) {
        FreeRegion(fresh);
        return;
      }
      ComputeDropMark(p, fresh);  // the rows moved under the pointer
    }
    // The stored region must be exactly the one toggled on, since the next erase toggles it again.
    CopyRegion(fresh, gArea->dropMarkRegion);
    FeedbackPen pen;
    ToggleMark(gArea->dropMarkRegion);
  }
  FreeRegion(fresh);
}

// The handlers as the library calls them.
int16_t ListTrackingEntry(int16_t message, WindowRef window, int32_t refCon, DragDescriptor* d) {
  // If the reference value does not lead to a valid globals block, the message is ignored; the
  // receive entries refuse the drop in that case.
  GlobalsScope scope(refCon);
  return scope.ok() ? ListTracking(message, window, d) : 0;
}
int16_t ListReceiveEntry(WindowRef window, int32_t refCon, DragDescriptor* d) {
  GlobalsScope scope(refCon);
  return scope.ok() ? ListReceive(window, d) : int16_t(kDragNotAccepted);
}
int16_t DropTrackingEntry(int16_t message, WindowRef window, int32_t refCon, DragDescriptor* d) {
  GlobalsScope scope(refCon);
  return scope.ok() ? DropAreaTracking(message, window, d) : 0;
}
int16_t DropReceiveEntry(WindowRef window, int32_t refCon, DragDescriptor* d) {
  GlobalsScope scope(refCon);
  return scope.ok() ? DropAreaReceive(window, d) : int16_t(kDragNotAccepted);
}

BlockHandle gGlobalsHandle = 0;

// The handle travels through the library as a 32-bit number, and GlobalsScope turns it back into a
// handle.
int32_t GlobalsRefCon() { return int32_t(gGlobalsHandle); }

void InstallFor(DrawingPort port, DragTrackingHandler tracking, DragReceiveHandler receive) {
  if (!gGlobals || !gGlobals->dragLibraryLoaded || !port) return;
  WindowRef w = WindowOfPort(port);
  if (!w) return;
  int32_t ref = GlobalsRefCon();
  DragInstallTrackingHandler(tracking, w, ref);
  DragInstallReceiveHandler(receive, w, ref);
}

void RemoveFor(DrawingPort port, DragTrackingHandler tracking, DragReceiveHandler receive) {
  if (!gGlobals || !gGlobals->dragLibraryLoaded || !port) return;
  WindowRef w = WindowOfPort(port);
  if (!w) return;
  DragRemoveTrackingHandler(tracking, w);
  DragRemoveReceiveHandler(receive, w);
}

// Another live area of the same kind in the window still needs the handlers.
bool OthersIn(DrawingPort port, BlockHandle leaving, bool dropAreas) {
  // The leaving area is skipped by its handle, so the answer is the same whether or not it has
  // already been taken off the lists.
  if (!port) return false;
  if (dropAreas) {
    for (BlockHandle h : LiveDropAreas())
      if (h != leaving && DropRecord(h)->window == port) return true;
    return false;
  }
  if (!gGlobals) return false;
  for (BlockHandle h : gGlobals->areaRegistry)
    if (h && h != leaving && IsLiveArea(h) && static_cast<ListAreaRecord*>(BlockData(h))->window == port)
      return true;
  return false;
}

void CreateDropArea(int32_t* handleVar) {
  // The zeroed block starts with no window, empty bounds and an empty flavour table, so the area
  // matches no drag until selector 5 has set its names.
  BlockHandle h = AllocZeroedRelocatableBlock(int32_t(sizeof(DropAreaRecord)));
  if (!h) {
    *handleVar = 0;
    return;
  }
  DropAreaRecord* r = DropRecord(h);
  r->signature = kDropAreaSignature;
  r->acceptsRowMoves = r->acceptsColumnMoves = 1;
  *handleVar = int32_t(h);
  LiveDropAreas().push_back(h);
  if (gGlobals) {
    for (BlockHandle& slot : gGlobals->areaRegistry)
      if (slot == 0) {
        slot = h;
        break;
      }
  }
  int16_t process = GetProcessNumber();
  // Liveness is checked and the record fetched again after the call above, instead of relying on
  // the earlier pointer.
  if (IsLiveDropArea(h)) DropRecord(h)->ownerProcess = process;
}

void DestroyDropArea(int32_t* handleVar) {
  BlockHandle h = BlockHandle(*handleVar);
  if (!IsLiveDropArea(h)) return;
  // The window is read while the record still exists; it is needed below to decide about the
  // handlers.
  DrawingPort port = DropRecord(h)->window;
  auto& live = LiveDropAreas();
  live.erase(std::remove(live.begin(), live.end(), h), live.end());
  // The handlers serve the whole window, so they go only when no other drop area remains in it.
  if (!OthersIn(port, h, true)) RemoveFor(port, DropTrackingEntry, DropReceiveEntry);
  // The slot is set to 0 and not erased: the other areas keep their order and CreateDropArea can
  // fill the gap.
  if (gGlobals)
    for (BlockHandle& slot : gGlobals->areaRegistry)
      if (slot == h) slot = 0;
  while (BlockLockCount(h) > 0) UnlockBlock(h);
  // All locks are released before the block is freed.
  FreeRelocatableBlock(h);
  *handleVar = 0;
}

void DrawDropDesign(const ShortRect& r, const uint8_t* name) {
  EraseRectArea(&r);
  static const uint8_t kGeneva[] = "\x06geneva";
  int16_t font = 0;
  FontNumberFromName(kGeneva, &font);
  SetTextFont(font);
  SetTextSize(9);
  SetTextStyle(0);
  MovePenTo(int16_t(r.left + 5), int16_t(r.top + 12));
  if (name) DrawPascalString(name);
  FrameRectangle(&r);
}

}  // namespace

void SetGlobalsHandle(BlockHandle h) { gGlobalsHandle = h; }

// Compares handle values only and reads nothing through h, so a handle whose block is already gone
// can be asked about.
bool IsLiveDropArea(BlockHandle h) {
  auto& v = LiveDropAreas();
  return h != 0 && std::find(v.begin(), v.end(), h) != v.end();
}

int16_t ValidateDropAreaHandle(BlockHandle h) {
  if (h == 0) return 2;
  if (IsLiveDropArea(h)) return 0;
  if (!IsValidBlock(h)) return 2;
  return 3;
}

bool DragMatches(const DragDescriptor* drag, const uint8_t (*names)[16]) {
  if (!drag) return false;
  // A count outside 0 to 10 is pulled into that range: 12 checks ten names, -1 checks none.
  int count = std::clamp<int>(drag->flavourCount, 0, 10);
  for (int i = 0; i < count; ++i) {
    // Both names are compared as copies, so an overlong length byte can be cut to 15 without
    // changing the tables. Otherwise the comparison could read past the 16 bytes of a name.
    uint8_t mine[16];
    std::memcpy(mine, drag->flavours[i], 16);
    if (mine[0] == 0) break;
    mine[0] = std::min<uint8_t>(mine[0], 15);
    for (int k = 0; k < 10 && names[k][0] != 0; ++k) {
      uint8_t theirs[16];
      std::memcpy(theirs, names[k], 16);
      theirs[0] = std::min<uint8_t>(theirs[0], 15);
      if (PascalStringsEqual(mine, theirs, false, true)) return true;
    }
  }
  return false;
}

void DropAreaProcedure(void** params) {
  if (!params) return;
  AreaEvent* event = static_cast<AreaEvent*>(params[0]);
  const ShortRect* rect = static_cast<const ShortRect*>(params[1]);
  const uint8_t* name = static_cast<const uint8_t*>(params[2]);
  int32_t* handleVar = static_cast<int32_t*>(params[3]);
  if (!event) return;
  switch (event->what) {
    case kAreaCreate:
      // Only a variable that is still 0 gets a new area, so a repeated create event does not
      // replace a live one.
      if (handleVar && *handleVar == 0) CreateDropArea(handleVar);
      return;
    case kAreaDestroy:
      if (handleVar) DestroyDropArea(handleVar);
      return;
    case kAreaDesignMode: {
      // The reply is set before the rectangle is checked, so it goes out even when there is
      // nothing to draw in.
      event->message = kReplyDesignDrawn;
      if (!rect) return;
      DrawingPort port = GetCurrentDrawingPort();
      PenState pen;
      SavePenState(&pen);
      DrawDropDesign(*rect, name);
      RestorePenState(&pen);
      if (port && IsValidDrawingPort(port)) SetCurrentDrawingPort(port);
      return;
    }
    default: break;
  }
  // Create, destroy and design drawing are finished by now; the remaining events need a live area.
  if (!handleVar || !IsLiveDropArea(BlockHandle(*handleVar))) return;
  BlockHandle h = BlockHandle(*handleVar);
  if (event->what == kAreaUpdate) {
    if (rect) DropRecord(h)->bounds = *rect;
  } else if (event->what == kAreaQuery20) {
    event->message = 0;
    // The port current at this event becomes the area's window, the key by which RegisteredIn
    // finds it during a drag.
    DrawingPort port = GetCurrentDrawingPort();
    DropRecord(h)->window = port;
    InstallFor(port, DropTrackingEntry, DropReceiveEntry);
  }
}

void RunDropAreaCommand(int32_t selector, const Params& p) {
  BlockHandle h = BlockHandle(p.Longint(0));
  if (!IsLiveDropArea(h)) return;
  DropAreaRecord* r = DropRecord(h);
  if (selector == 3) {
    r->acceptsRowMoves = p.Integer(1);
    r->acceptsColumnMoves = p.Integer(2);
  } else if (selector == 5) {
    // The ten names are parameters 1 to 10, so the last one, i = 9, comes from parameter 10.
    for (int i = 0; i < 10; ++i) CopyName(r->flavours[i], p.String(1 + i));
  }
}

int16_t ListTracking(int16_t message, WindowRef window, DragDescriptor* drag) {
  if (message < kDragEnterWindow || message > kDragLeaveWindow || !drag) return 0;
  PortScope port(window);
  if (!port.port()) return 0;
  // Read after PortScope has made the window's port current, since the point is compared with
  // rectangles of that port.
  ShortPoint p;
  GetMouseLocation(&p);
  bool oneHighlighted = false;
  for (BlockHandle h : RegisteredIn(port.port(), false)) {
    // Handling an earlier area of the copied list may have ended this one.
    if (!IsLiveArea(h)) continue;
    AreaScope area(h);
    if (!gArea) continue;
    ListAreaRecord& a = *gArea;
    if (message == kDragEnterWindow) {
      a.dropHighlighted = 0;
      // The first matching table wins: a drag that fits both rows and cells counts as a row drop.
      // The kind then holds until the next enter message, and ListReceive still reads it.
      if (DragMatches(drag, a.flavours[kAcceptRows])) a.dropKind = 1;
      else if (DragMatches(drag, a.flavours[kAcceptColumns])) a.dropKind = 2;
      else if (DragMatches(drag, a.flavours[kAcceptCells])) a.dropKind = 3;
      else a.dropKind = 0;
      if (a.dropKind != 0) {
        if (!a.dropMarkRegion) a.dropMarkRegion = NewRegion();
        else SetEmptyRegion(a.dropMarkRegion);
      }
    } else if (message == kDragInWindow) {
      if (a.dropKind == 0 || a.contentBound == 0 || a.notDrawn) continue;
      DropFeedback(p, oneHighlighted);
      // DropFeedback may scroll and leave no current area, so the result is read through gArea and
      // not through a.
      if (gArea && gArea->dropHighlighted == 1) oneHighlighted = true;
    } else {
      if (a.dropKind == 0) continue;
      // A shown mark turns state 1 into kLeftHighlighted, an area without one gets 0. The mark
      // must be erased before the state changes and the region is freed.
      bool shown = a.dropHighlighted == 1;
      EraseDropMark();
      a.dropHighlighted = shown ? kLeftHighlighted : 0;
      if (a.dropMarkRegion) FreeRegion(a.dropMarkRegion);
      a.dropMarkRegion = 0;
    }
  }
  return 0;
}

int16_t ListReceive(WindowRef window, DragDescriptor* drag) {
  if (!drag || !drag->result || !window || !IsValidWindow(window)) return kDragNotAccepted;
  for (BlockHandle h : RegisteredIn(GetWindowPort(window), false)) {
    ListAreaRecord* a = static_cast<ListAreaRecord*>(BlockData(h));
    // State 1 and kLeftHighlighted both count, so a release is accepted whether or not the leave
    // message came first.
    if (a->dropKind == 0 || a->dropHighlighted == 0) continue;
    // Cleared so that one drag is answered only once.
    a->dropHighlighted = 0;
    drag->result->area = int32_t(h);
    drag->result->process = a->processNumber;
    return 0;
  }
  return kDragNotAccepted;
}

int16_t DropAreaTracking(int16_t message, WindowRef window, DragDescriptor* drag) {
  if (message < kDragEnterWindow || message > kDragLeaveWindow || !drag) return 0;
  PortScope port(window);
  if (!port.port()) return 0;
  ShortPoint p;
  GetMouseLocation(&p);
  for (BlockHandle h : RegisteredIn(port.port(), true)) {
    DropAreaRecord* r = DropRecord(h);
    if (message == kDragEnterWindow) {
      r->highlighted = 0;
      // Acceptance is settled once on entry; the later messages and the release use only this
      // flag.
      r->accepting = DragMatches(drag, r->flavours) ? 1 : 0;
      continue;
    }
    if (!r->accepting) continue;
    bool inside = PointInRect(p, &r->bounds);
    bool shown = r->highlighted == 1;
    // Inverting twice restores the picture, so the area is inverted only on a change: the pointer
    // goes in while unmarked or out while marked. On leaving, just a marked area is inverted back.
    bool flip = message == kDragInWindow ? inside != shown : shown;
    if (flip) {
      RegionHandle clip = NewRegion();
      if (clip) GetClipRegion(clip);
      ShortRect b = r->bounds;
      SetClipRect(&b);
      InvertRectArea(&b);
      if (clip) {
        SetClipRegion(clip);
        FreeRegion(clip);
      }
    }
    if (message == kDragInWindow) r->highlighted = inside ? 1 : 0;
    else r->highlighted = shown ? kLeftHighlighted : 0;
  }
  return 0;
}

int16_t DropAreaReceive(WindowRef window, DragDescriptor* drag) {
  if (!drag || !drag->result || !window || !IsValidWindow(window)) return kDragNotAccepted;
  for (BlockHandle h : RegisteredIn(GetWindowPort(window), true)) {
    DropAreaRecord* r = DropRecord(h);
    if (!r->accepting || r->highlighted == 0) continue;
    r->highlighted = 0;
    drag->result->area = int32_t(h);
    drag->result->process = r->ownerProcess;
    return 0;
  }
  return kDragNotAccepted;
}

void RunDragHandlerSelector(int32_t selector, void** params, ResultCell* result) {
  if (!params) return;
  int16_t reply = kDragNotAccepted;
  // The tracking call has the message in slot 0, the window in slot 1 and the drag in slot 3. The
  // receive call has no message, so its window and drag sit one slot earlier. The window is the
  // slot's own value, the others are read through pointers.
  if (selector == -3 || selector == -5) {
    int16_t message = params[0] ? *static_cast<int16_t*>(params[0]) : 0;
    WindowRef w = WindowRef(reinterpret_cast<uintptr_t>(params[1]));
    DragDescriptor* d = params[3] ? *static_cast<DragDescriptor**>(params[3]) : nullptr;
    reply = selector == -3 ? ListTracking(message, w, d) : DropAreaTracking(message, w, d);
  } else if (selector == -4 || selector == -6) {
    WindowRef w = WindowRef(reinterpret_cast<uintptr_t>(params[0]));
    DragDescriptor* d = params[2] ? *static_cast<DragDescriptor**>(params[2]) : nullptr;
    reply = selector == -4 ? ListReceive(w, d) : DropAreaReceive(w, d);
  } else {
    // Any other selector returns without touching the result cell.
    return;
  }
  if (result) {
    int16_t* cell = reinterpret_cast<int16_t*>(result);
    *cell = reply;
  }
}

void InstallListHandlers() {
  if (gArea) InstallFor(gArea->window, ListTrackingEntry, ListReceiveEntry);
}

void RemoveListHandlers(BlockHandle leaving) {
  if (!gArea) return;
  // The window is taken from the current area, so the leaving area must still be current here.
  if (!OthersIn(gArea->window, leaving, false))
    RemoveFor(gArea->window, ListTrackingEntry, ListReceiveEntry);
}

}  // namespace gridmere
