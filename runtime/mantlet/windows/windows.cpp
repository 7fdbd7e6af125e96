// Windows: the registry, the list in front-to-back order, visible regions over the screen,
// update regions, frames, and the native handles.
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/mantlet/graphics_picture.h"
#include "host/mantlet/graphics_text.h"
#include "runtime/mantlet/windows/windows_internal.h"

using namespace mantlet::gfx;

namespace mantlet::windows {

namespace {

// One window. Its rectangles and regions are global; fitPort translates them to the local
// coordinates of the port.
struct Win {
  WindowRef id = 0;
  uint32_t native = 0;
  int16_t kind = 0;
  bool plain = false;
  bool visible = false;
  bool goAway = false;
  int32_t refCon = 0;
  uint8_t title[256] = {0};
  IRect content;           // global
  DrawingPort port = 0;
  Rgn update;              // global
  Rgn vis;                 // visible content, global
  bool updating = false;   // between BeginWindowUpdate and EndWindowUpdate
  // Drawn by BeginWindowUpdate. The window only keeps the handle; closeWindow does not free it.
  BlockHandle picture = 0;
  BlockHandle palette = 0;
};

// Each id in order has an entry in windows. makeWindow and closeWindow change both, and walks over
// order use win(id) without a null check.
struct State {
  std::unordered_map<WindowRef, std::unique_ptr<Win>> windows;
  std::vector<WindowRef> order;  // front first
  WindowRef next = 0x57000001;
  uint32_t nextNative = 0x00010010;
  WindowRef head = 0;            // the frontmost window, for the host's globals table
  Rgn desk;                      // the desktop's visible part at the last layout
  bool deskKnown = false;
};

State& state() {
  static State* s = new State;  // never destroyed: windows may close during shutdown
  return *s;
}

std::vector<CloseHook>& hooks() {
  static std::vector<CloseHook>* h = new std::vector<CloseHook>;
  return *h;
}

// Null for 0, an unknown id or a closed window. The pointer survives additions to the map, as the
// map owns the Win through a unique_ptr, but not the closing of the window.
Win* win(WindowRef id) {
  auto& m = state().windows;
  auto it = m.find(id);
  return it == m.end() ? nullptr : it->second.get();
}

// Frame margins by kind: top, left, bottom, right.
struct Margins {
  int32_t top, left, bottom, right;
};
Margins marginsOf(int16_t kind) {
  switch (kind) {
    case kWindowModalBox: return {8, 8, 8, 8};
    case kWindowPlainBox: return {1, 1, 1, 1};
    case kWindowShadowBox: return {1, 1, 3, 3};
    case kWindowFloating: return {11, 1, 1, 1};
    case kWindowMovableModal: return {19, 1, 1, 1};
    default: return {19, 1, 2, 2};   // document kinds: title bar, border and a shadow
  }
}
// Written as exclusions so that a kind not listed has a title bar, in step with the default
// margins of marginsOf.
bool hasTitleBar(int16_t kind) {
  return kind != kWindowModalBox && kind != kWindowPlainBox && kind != kWindowShadowBox;
}
bool hasGrowBox(int16_t kind) { return kind == kWindowDocument || kind == kWindowZoomDocument; }
bool hasZoomBox(int16_t kind) { return kind == kWindowZoomDocument || kind == kWindowZoomNoGrow; }

// The content grown by the margins: a document window with content top 50, left 10, bottom 150,
// right 210 has the structure 31, 9, 152, 212.
IRect structureOf(const Win& w) {
  Margins m = marginsOf(w.kind);
  return IRect{w.content.top - m.top, w.content.left - m.left, w.content.bottom + m.bottom,
               w.content.right + m.right};
}

IRect mainBounds() {
  ShortRect b;
  GetDeviceBounds(MainGraphicsDevice(), &b);
  return fromShort(b);
}

// The window's port: made on first use, made again when the screens were replaced (which
// closes every port over screen pixels).
Port* portOf(Win& w) {
  Port* p = port(w.port);
  if (p) return p;
  DrawingPort saved;
  GraphicsDevice savedDevice;
  // The caller's port and device are put back after the opening, so asking for a window's port
  // does not change where the caller draws.
  GetCurrentDrawingWorld(&saved, &savedDevice);
  w.port = w.plain ? OpenDrawingPort() : OpenColorDrawingPort();
  if (saved && IsValidDrawingPort(saved)) SetCurrentDrawingWorld(saved, savedDevice);
  p = port(w.port);
  if (!p) return nullptr;
  int32_t width = w.content.right - w.content.left, height = w.content.bottom - w.content.top;
  p->portRect = IRect{0, 0, height, width};
  // An empty visible region lets nothing through until fitPort runs; GetWindowPort looks for this
  // state.
  p->vis = Rgn();
  return p;
}

// Places the port's local coordinates on the window's content, keeping any origin the owner
// set, and gives it its visible region.
void fitPort(Win& w) {
  Port* p = portOf(w);
  if (!p) return;
  IRect dev = mainBounds();
  int32_t width = w.content.right - w.content.left, height = w.content.bottom - w.content.top;
  p->portRect.right = p->portRect.left + width;
  p->portRect.bottom = p->portRect.top + height;
  // A local coordinate less the origin is a pixel column. With the screen at 0, the content at 100
  // and portRect.left 0 the origin is -100, so local 5 lands on pixel 105.
  p->originH = dev.left - w.content.left + p->portRect.left;
  p->originV = dev.top - w.content.top + p->portRect.top;
  Rgn local = w.vis;
  // During an update, drawing is narrowed further to the part that needs it.
  if (w.updating) local = combine(local, w.update, Op::Intersect);
  local.offset(p->portRect.left - w.content.left, p->portRect.top - w.content.top);
  p->vis = local;
  p->refreshMap();
}

// Fills a global region of the screen with white (exposed content and desktop).
void eraseOnScreen(const Rgn& r) {
  if (r.empty()) return;
  Port* screen = port(DevicePort(MainGraphicsDevice()));
  if (!screen) return;
  Ink ink;
  ink.kind = Ink::Pattern;
  // With all pattern bits clear, copy mode paints only the back colour, which is white.
  std::memset(ink.pat.bits, 0, 8);
  ink.mode = kModePatCopy;
  ink.back = 0xFFFFFFFFu;
  ink.fore = 0xFF000000u;
  // The screen port's own clip and visible region could cut the fill short, so they are opened for
  // the paint and then put back.
  Rgn saveClip = screen->clip, saveVis = screen->vis;
  screen->clip = Rgn::wideOpen();
  screen->vis = Rgn::wideOpen();
  paintRgn(*screen, r, ink);
  screen->clip = saveClip;
  screen->vis = saveVis;
}

const Pattern kTitleLines{{0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}};

// Draws into `allowed` only, the visible part of the structure without the content. The shapes
// below may therefore cover the whole box without touching the content or the windows in front.
void drawFrame(const Win& w, const Rgn& allowed, bool active) {
  if (allowed.empty()) return;
  DrawingPort screenId = DevicePort(MainGraphicsDevice());
  PortScope scope(screenId);
  if (!scope.ok()) return;
  Port* screen = port(screenId);
  // Undone by the scope, which restores the clip along with pen, colours and text settings.
  screen->clip = allowed;
  ResetPen();
  RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  SetForeColorRGB(&black);
  SetBackColorRGB(&white);
  Margins m = marginsOf(w.kind);
  IRect s = structureOf(w);
  // The border (without the shadow of the document kinds).
  IRect border = s;
  // Of the 3 pixels at the right and bottom of a shadow box, 1 is border and 2 are shadow; kinds
  // with a margin of 2 have 1 of each.
  if (w.kind == kWindowShadowBox) { border.bottom -= 2; border.right -= 2; }
  else if (m.bottom == 2) { border.bottom -= 1; border.right -= 1; }
  ShortRect b = toShort(border);
  EraseRectArea(&b);
  FrameRectangle(&b);
  if (w.kind == kWindowModalBox) {
    ShortRect inner = b;
    InsetRectBy(&inner, 3, 3);
    SetPenSize(2, 2);
    FrameRectangle(&inner);
    SetPenSize(1, 1);
  }
  // Both strips start one pixel in from the corner, which makes the shadow look shifted down and
  // to the right.
  if (border.bottom < s.bottom) {  // the shadow
    ShortRect sh{int16_t(border.bottom), int16_t(border.left + 1), int16_t(s.bottom),
                 int16_t(s.right)};
    PaintRectWithPen(&sh);
    ShortRect sv{int16_t(border.top + 1), int16_t(border.right), int16_t(s.bottom),
                 int16_t(s.right)};
    PaintRectWithPen(&sv);
  }
  if (hasTitleBar(w.kind)) {
    // The last row above the content: content top 50 puts the line at 49.
    int32_t barBottom = w.content.top - 1;
    MovePenTo(int16_t(border.left), int16_t(barBottom));
    DrawLineTo(int16_t(border.right - 1), int16_t(barBottom));
    ShortRect bar{int16_t(border.top + 1), int16_t(border.left + 1), int16_t(barBottom),
                  int16_t(border.right - 1)};
    if (active && bar.bottom - bar.top > 4) {
      ShortRect lines = bar;
      InsetRectBy(&lines, 1, 2);
      FillRectWithPattern(&lines, &kTitleLines);
    }
    // The title is a Pascal string, so a zero first byte means there is none. Floating windows
    // have a bar too low for it.
    if (w.title[0] && w.kind != kWindowFloating) {
      SetTextFont(SystemFontNumber());
      SetTextSize(12);
      SetTextStyle(0);
      int16_t width = PascalStringWidth(w.title);
      int16_t mid = int16_t((bar.left + bar.right) / 2);
      ShortRect behind{bar.top, int16_t(mid - width / 2 - 6), bar.bottom,
                       int16_t(mid + width / 2 + 6)};
      EraseRectArea(&behind);
      FontMetrics fm;
      GetCurrentFontMetrics(&fm);
      // Centres ascent plus descent in the bar: a bar from 32 to 49 with ascent 12 and descent 3
      // gives 32 + (17 + 12 - 3) / 2 = 45, so the text spans 33 to 48.
      int16_t base = int16_t(bar.top + (bar.bottom - bar.top + fm.ascent - fm.descent) / 2);
      MovePenTo(int16_t(mid - width / 2), base);
      DrawPascalString(w.title);
    }
    if (w.goAway && active) {
      // bar.left is one pixel inside the structure, so the box spans 9 to 20 from the structure's
      // left edge. FindWindowAtPoint tests the same columns; change both together.
      ShortRect box{int16_t(bar.top + 2), int16_t(bar.left + 8), int16_t(bar.top + 13),
                    int16_t(bar.left + 19)};
      EraseRectArea(&box);
      FrameRectangle(&box);
    }
  }
}

// Recomputes every window's visible region from the list; what comes into view is erased and
// joins the update region. `moved` (with its offset) keeps its pixels where they stay visible.
void relayout(WindowRef moved = 0, int32_t dh = 0, int32_t dv = 0) {
  State& s = state();
  // Kept current here because changes to the order end in a relayout.
  s.head = s.order.empty() ? 0 : s.order.front();
  IRect screen = mainBounds();
  // The moved window's pixels, taken before anything is drawn over them.
  std::vector<uint32_t> saved;
  Rgn movedOld;
  IRect movedBox;
  // Without a moved window the id is 0, which win does not find, and no pixels are saved.
  if (Win* mw = win(moved)) {
    movedOld = mw->vis;
    movedBox = movedOld.bounds();
    Port* sp = port(DevicePort(MainGraphicsDevice()));
    if (sp && !movedOld.empty()) {
      int32_t bw = movedBox.right - movedBox.left, bh = movedBox.bottom - movedBox.top;
      // A grid over the bounds of the old visible region. Points that fall outside the screen's
      // pixels stay white.
      saved.assign(size_t(bw) * size_t(bh), 0xFFFFFFFFu);
      for (int32_t y = 0; y < bh; ++y)
        for (int32_t x = 0; x < bw; ++x) {
          int32_t bx = movedBox.left + x - sp->originH, by = movedBox.top + y - sp->originV;
          if (bx >= 0 && by >= 0 && bx < sp->width && by < sp->height)
            saved[size_t(y) * bw + x] = sp->pixels[size_t(by) * sp->stride + bx];
        }
    }
  }
  Rgn covered;
  Rgn screenRgn = Rgn::fromRect(screen);
  // The menu bar is taken out first, so neither a window nor the desktop gets any of it.
  screenRgn = combine(screenRgn, Rgn::fromRect(IRect{screen.top, screen.left,
                                                     screen.top + MenuBarHeight(), screen.right}),
                      Op::Subtract);
  struct Change {
    Win* w;
    Rgn oldVis;
    Rgn structVis;
  };
  std::vector<Change> changes;
  // Front to back, with `covered` gathering the structures passed so far. If the front window
  // spans columns 0 to 100 and the next one 50 to 200, the second is left with 100 to 200.
  for (WindowRef id : s.order) {
    Win* w = win(id);
    if (!w) continue;
    // The old visible region is copied before it is overwritten; the second pass needs it to tell
    // what is new.
    Change c{w, w->vis, Rgn()};
    if (w->visible) {
      Rgn st = combine(Rgn::fromRect(structureOf(*w)), screenRgn, Op::Intersect);
      st = combine(st, covered, Op::Subtract);
      c.structVis = st;
      w->vis = combine(st, Rgn::fromRect(w->content), Op::Intersect);
      covered = combine(covered, Rgn::fromRect(structureOf(*w)), Op::Union);
    } else {
      w->vis = Rgn();
    }
    changes.push_back(std::move(c));
  }
  Rgn desk = combine(screenRgn, covered, Op::Subtract);
  // Only desktop that has just come into view is erased. The first layout has nothing to compare
  // with and only records the region.
  if (s.deskKnown) eraseOnScreen(combine(desk, s.desk, Op::Subtract));
  s.desk = desk;
  s.deskKnown = true;
  WindowRef active = ActiveWindow();
  for (Change& c : changes) {
    Win& w = *c.w;
    // The area whose pixels are already right: what was visible before or, for the moved window,
    // that same area shifted by the move.
    Rgn kept = c.oldVis;
    if (w.id == moved) {
      kept = movedOld;
      kept.offset(dh, dv);
    }
    Rgn exposed = combine(w.vis, kept, Op::Subtract);
    if (!exposed.empty()) {
      eraseOnScreen(exposed);
      w.update = combine(w.update, exposed, Op::Union);
    }
    if (w.id == moved && !saved.empty()) {
      // Limited to the shifted old region, so each pixel read below lies within the saved grid.
      Rgn keep = combine(kept, w.vis, Op::Intersect);
      Port* sp = port(DevicePort(MainGraphicsDevice()));
      int32_t bw = movedBox.right - movedBox.left;
      for (const Band& b : keep.bands)
        for (int32_t y = b.top; y < b.bottom; ++y)
          for (const Span& sp2 : b.spans)
            for (int32_t x = sp2.x0; x < sp2.x1; ++x) {
              // Back to where the pixel was before the move: with the saved box at 100 and dh 30,
              // column 150 comes from grid column 20.
              int32_t sx = x - dh - movedBox.left, sy = y - dv - movedBox.top;
              int32_t bx = x - sp->originH, by = y - sp->originV;
              if (bx >= 0 && by >= 0 && bx < sp->width && by < sp->height)
                sp->pixels[size_t(by) * sp->stride + bx] = saved[size_t(sy) * bw + sx];
            }
    }
    // Hidden windows are fitted as well: their visible region is empty, which stops their ports
    // from drawing on the screen.
    fitPort(w);
    if (w.visible)
      drawFrame(w, combine(c.structVis, Rgn::fromRect(w.content), Op::Subtract),
                w.id == active || w.kind == kWindowFloating);
  }
}

// Returns 0 for missing or empty bounds and when no port can be opened.
WindowRef makeWindow(const ShortRect* bounds, const uint8_t* title, bool visible, int16_t kind,
                     WindowRef behind, bool goAway, int32_t refCon, bool plain) {
  if (!bounds || RectIsEmpty(bounds)) return 0;
  State& s = state();
  auto w = std::make_unique<Win>();
  w->id = s.next++;
  // Native handles are counted apart from the ids: 0x00010010, then 0x00010020, and so on.
  w->native = s.nextNative;
  s.nextNative += 0x10;
  w->kind = kind;
  w->plain = plain;
  w->goAway = goAway;
  w->refCon = refCon;
  w->content = fromShort(*bounds);
  // The length byte plus that many characters, at most 256 bytes, which is the size of the field.
  if (title) std::memcpy(w->title, title, size_t(title[0]) + 1);
  WindowRef id = w->id;
  Win* raw = w.get();
  s.windows[id] = std::move(w);
  // Tried before the id enters the order, so a failure has only the map entry to undo.
  if (!portOf(*raw)) {
    s.windows.erase(id);
    return 0;
  }
  // The window goes to the front, directly after `behind`, or to the back when `behind` is not in
  // the list.
  auto at = std::find(s.order.begin(), s.order.end(), behind);
  if (behind == kWindowInFront) s.order.insert(s.order.begin(), id);
  else if (at != s.order.end()) s.order.insert(at + 1, id);
  else s.order.push_back(id);
  raw->visible = visible;
  // A new window has drawn nothing: all of it is to be updated once it shows.
  raw->update = Rgn::fromRect(raw->content);
  relayout();
  return id;
}

}  // namespace

// The list is made on first use, so a hook can be registered during static initialisation whatever
// the order of the files. closeWindow calls the hooks in the order they came.
bool RegisterCloseHook(CloseHook hook) {
  hooks().push_back(hook);
  return true;
}

// The current world is saved first, even if id names no port. The rest is read after the switch,
// because the getters answer for the current port.
PortScope::PortScope(DrawingPort id) {
  GetCurrentDrawingWorld(&saved_, &savedDevice_);
  port_ = port(id);
  if (!port_) return;
  SetCurrentDrawingPort(id);
  clip_ = port_->clip;
  SavePenState(&pen_);
  GetForeColorRGB(&fore_);
  GetBackColorRGB(&back_);
  GetTextState(&font_, &size_, &style_, &mode_);
}

PortScope::~PortScope() {
  if (port_ && port(port_->id) == port_) {
    SetCurrentDrawingPort(port_->id);
    port_->clip = clip_;
    RestorePenState(&pen_);
    SetForeColorRGB(&fore_);
    SetBackColorRGB(&back_);
    SetTextFont(font_);
    SetTextSize(size_);
    SetTextStyle(style_);
    SetTextMode(mode_);
  }
  // The caller's port may have been closed inside the scope; then it is not made current again.
  if (saved_ && IsValidDrawingPort(saved_)) SetCurrentDrawingWorld(saved_, savedDevice_);
}

DrawingPort ScreenPort() { return DevicePort(MainGraphicsDevice()); }
IRect ScreenBounds() { return mainBounds(); }

Rgn VisibleContent(WindowRef id) {
  Win* w = win(id);
  return w ? w->vis : Rgn();
}

bool LocalOffset(WindowRef id, int32_t* dh, int32_t* dv) {
  Win* w = win(id);
  if (!w) return false;
  Port* p = portOf(*w);
  int32_t left = p ? p->portRect.left : 0, top = p ? p->portRect.top : 0;
  *dh = w->content.left - left;
  *dv = w->content.top - top;
  return true;
}

}  // namespace mantlet::windows

using namespace mantlet::windows;
namespace mw = mantlet::windows;

namespace {

mw::State& S() { return mw::state(); }

void closeWindow(WindowRef id) {
  if (!mw::win(id)) return;
  for (mw::CloseHook h : mw::hooks()) h(id);
  // Looked up again because a hook may have closed the window itself. The hooks run first, while
  // the id and its port can still be used.
  mw::Win* w = mw::win(id);
  if (!w) return;
  DrawingPort p = w->port;
  auto& order = S().order;
  order.erase(std::remove(order.begin(), order.end(), id), order.end());
  S().windows.erase(id);
  if (p && IsValidDrawingPort(p)) {
    // The port about to be closed must not stay current, so drawing falls back to the screen port.
    if (GetCurrentDrawingPort() == p) SetCurrentDrawingPort(mw::ScreenPort());
    CloseColorDrawingPort(p);
  }
  // Uncovers what lay behind: the windows there get their update regions and the desktop is
  // erased.
  mw::relayout();
}

WindowRef windowOfCurrentPort() { return WindowOfPort(GetCurrentDrawingPort()); }

// A local rectangle or region of the window, as a global region.
Rgn toGlobal(WindowRef id, Rgn r) {
  int32_t dh, dv;
  // An unknown window gives an empty region, so the callers add or remove nothing.
  if (!LocalOffset(id, &dh, &dv)) return Rgn();
  r.offset(dh, dv);
  return r;
}

}  // namespace

extern "C" {

WindowRef NewColorWindow(const ShortRect* bounds, const uint8_t* title, bool visible, int16_t kind,
                         WindowRef behind, bool goAwayBox, int32_t refCon) {
  return mw::makeWindow(bounds, title, visible, kind, behind, goAwayBox, refCon, false);
}

// Differs from NewColorWindow only in the port: portOf opens it with OpenDrawingPort.
WindowRef NewPlainWindow(const ShortRect* bounds, const uint8_t* title, bool visible, int16_t kind,
                         WindowRef behind, bool goAwayBox, int32_t refCon) {
  return mw::makeWindow(bounds, title, visible, kind, behind, goAwayBox, refCon, true);
}

// This and the next two calls do the same, since the registry owns the record and there is no
// storage of the caller's to keep.
void FreeWindow(WindowRef window) { closeWindow(window); }
void CloseWindowKeepStorage(WindowRef window) { closeWindow(window); }
void CloseWindowRecord(WindowRef window) { closeWindow(window); }
bool IsValidWindow(WindowRef window) { return mw::win(window) != nullptr; }

WindowRef FirstWindowInList(void) { return S().order.empty() ? 0 : S().order.front(); }

WindowRef NextWindowInList(WindowRef window) {
  auto& o = S().order;
  auto it = std::find(o.begin(), o.end(), window);
  // Yields 0 both for an unknown window and for the last one.
  if (it == o.end() || ++it == o.end()) return 0;
  return *it;
}

WindowRef FrontmostWindow(void) {
  for (WindowRef id : S().order)
    if (mw::win(id)->visible) return id;
  return 0;
}

// Unlike FrontmostWindow this passes over floating windows, so the document below a palette still
// counts as active.
WindowRef ActiveWindow(void) {
  for (WindowRef id : S().order) {
    mw::Win* w = mw::win(id);
    if (w->visible && w->kind != kWindowFloating) return id;
  }
  return 0;
}

int32_t WindowCount(void) { return int32_t(S().order.size()); }

// The address stays good for the whole run, as the state is never destroyed. The value is the
// first window in the order, visible or not.
const WindowRef* WindowListHeadCell(void) { return &S().head; }

DrawingPort GetWindowPort(WindowRef window) {
  mw::Win* w = mw::win(window);
  if (!w) return 0;
  Port* p = mw::portOf(*w);
  // A port that portOf has just made again has an empty visible region; fitting it here lets the
  // caller draw at once. w->port is read only afterwards, as portOf may have replaced it.
  if (p && p->vis.empty() && !w->vis.empty()) mw::fitPort(*w);
  return p ? w->port : 0;
}

WindowRef WindowOfPort(DrawingPort port) {
  if (!port) return 0;
  for (auto& [id, w] : S().windows)
    if (w->port == port) return id;
  return 0;
}

int16_t GetWindowKind(WindowRef window) {
  mw::Win* w = mw::win(window);
  return w ? w->kind : 0;
}

bool IsWindowVisible(WindowRef window) {
  mw::Win* w = mw::win(window);
  return w && w->visible;
}

bool WindowHasGoAwayBox(WindowRef window) {
  mw::Win* w = mw::win(window);
  return w && w->goAway;
}

// The caller's buffer must hold the length byte and the title, up to 256 bytes.
void GetWindowTitle(WindowRef window, uint8_t* title) {
  if (!title) return;
  mw::Win* w = mw::win(window);
  if (!w) { title[0] = 0; return; }
  std::memcpy(title, w->title, size_t(w->title[0]) + 1);
}

void SetWindowTitle(WindowRef window, const uint8_t* title) {
  mw::Win* w = mw::win(window);
  if (!w || !title) return;
  std::memmove(w->title, title, size_t(title[0]) + 1);
  // The frames are drawn only by relayout, so the new title needs one to show.
  mw::relayout();
}

int32_t GetWindowRefCon(WindowRef window) {
  mw::Win* w = mw::win(window);
  return w ? w->refCon : 0;
}

void SetWindowRefCon(WindowRef window, int32_t refCon) {
  if (mw::Win* w = mw::win(window)) w->refCon = refCon;
}

BlockHandle GetWindowPicture(WindowRef window) {
  mw::Win* w = mw::win(window);
  return w ? w->picture : 0;
}

void SetWindowPicture(WindowRef window, BlockHandle picture) {
  if (mw::Win* w = mw::win(window)) w->picture = picture;
}

void SetWindowPalette(WindowRef window, BlockHandle palette, bool update) {
  mw::Win* w = mw::win(window);
  if (!w) return;
  w->palette = palette;
  if (update) w->update = combine(w->update, Rgn::fromRect(w->content), Op::Union);
}

BlockHandle GetWindowPalette(WindowRef window) {
  mw::Win* w = mw::win(window);
  return w ? w->palette : 0;
}

void GetWindowContentRect(WindowRef window, ShortRect* r) {
  if (!r) return;
  mw::Win* w = mw::win(window);
  *r = w ? toShort(w->content) : ShortRect{0, 0, 0, 0};
}

void GetWindowStructureRect(WindowRef window, ShortRect* r) {
  if (!r) return;
  mw::Win* w = mw::win(window);
  *r = w ? toShort(mw::structureOf(*w)) : ShortRect{0, 0, 0, 0};
}

void GetWindowContentRegion(WindowRef window, RegionHandle out) {
  mw::Win* w = mw::win(window);
  writeRgn(out, w ? Rgn::fromRect(w->content) : Rgn());
}

void GetWindowStructureRegion(WindowRef window, RegionHandle out) {
  mw::Win* w = mw::win(window);
  writeRgn(out, w ? Rgn::fromRect(mw::structureOf(*w)) : Rgn());
}

void GetWindowUpdateRegion(WindowRef window, RegionHandle out) {
  mw::Win* w = mw::win(window);
  writeRgn(out, w ? w->update : Rgn());
}

// Only the visible part counts: an area waiting under another window stays in the update region
// and is reported once it is uncovered.
bool WindowNeedsUpdate(WindowRef window) {
  mw::Win* w = mw::win(window);
  return w && w->visible && !combine(w->update, w->vis, Op::Intersect).empty();
}

void RevealWindow(WindowRef window) { ShowOrHideWindow(window, true); }

void ShowOrHideWindow(WindowRef window, bool show) {
  mw::Win* w = mw::win(window);
  if (!w || w->visible == show) return;
  w->visible = show;
  mw::relayout();
}

// h and v are the global position of the content's top left corner, not of the frame.
void PlaceWindow(WindowRef window, int16_t h, int16_t v, bool toFront) {
  mw::Win* w = mw::win(window);
  if (!w) return;
  int32_t dh = h - w->content.left, dv = v - w->content.top;
  if (dh || dv) {
    w->content.left += dh;
    w->content.right += dh;
    w->content.top += dv;
    w->content.bottom += dv;
    // The pending update travels with the content. This comes before relayout, which adds newly
    // exposed parts in the new position.
    w->update.offset(dh, dv);
    mw::relayout(window, dh, dv);
  }
  if (toFront) BringWindowToFront(window);
}

void ChangeWindowSize(WindowRef window, int16_t width, int16_t height, bool update) {
  mw::Win* w = mw::win(window);
  if (!w || width <= 0 || height <= 0) return;
  IRect old = w->content;
  w->content.right = w->content.left + width;
  w->content.bottom = w->content.top + height;
  // What was content before keeps its pixels; without update nothing new is asked to redraw.
  Rgn before = w->update;
  // Adds the newly visible strip to the update region. Growing from 100 to 150 wide adds columns
  // 100 to 150, which the branch below takes out again when update is false.
  mw::relayout();
  if (!update) {
    Rgn grown = combine(Rgn::fromRect(w->content), Rgn::fromRect(old), Op::Subtract);
    w->update = combine(w->update, grown, Op::Subtract);
    // Brings back what was already waiting before the resize.
    w->update = combine(w->update, before, Op::Union);
  }
  // After shrinking, nothing outside the new content may stay in the update region.
  w->update = combine(w->update, Rgn::fromRect(w->content), Op::Intersect);
  mw::fitPort(*w);
}

void BringWindowToFront(WindowRef window) {
  auto& o = S().order;
  auto it = std::find(o.begin(), o.end(), window);
  // A window already in front causes no relayout; ActivateAndRaiseWindow relies on its own for
  // that case.
  if (it == o.end() || it == o.begin()) return;
  o.erase(it);
  o.insert(o.begin(), window);
  mw::relayout();
}

void ActivateAndRaiseWindow(WindowRef window) {
  mw::Win* w = mw::win(window);
  if (!w) return;
  w->visible = true;
  BringWindowToFront(window);
  // Needed for a hidden window that is already first, where the call above returns early.
  mw::relayout();
}

void SendWindowBehind(WindowRef window, WindowRef behind) {
  auto& o = S().order;
  auto it = std::find(o.begin(), o.end(), window);
  if (it == o.end() || window == behind) return;
  o.erase(it);
  // Searched only after the erase, which invalidates iterators into the vector. An unknown
  // `behind` sends the window to the back.
  auto at = std::find(o.begin(), o.end(), behind);
  if (at == o.end()) o.push_back(window);
  else o.insert(at + 1, window);
  mw::relayout();
}

void AddWindowRectToUpdate(WindowRef window, const ShortRect* r) {
  mw::Win* w = mw::win(window);
  if (!w || !r) return;
  Rgn g = toGlobal(window, Rgn::fromRect(fromShort(*r)));
  // Clipped to the content, so the update region never reaches into the frame.
  w->update = combine(w->update, combine(g, Rgn::fromRect(w->content), Op::Intersect), Op::Union);
}

// Acts on the window that owns the current port; with any other port current it does nothing.
void AddRectToUpdate(const ShortRect* r) { AddWindowRectToUpdate(windowOfCurrentPort(), r); }

void AddRegionToUpdate(RegionHandle rgn) {
  WindowRef id = windowOfCurrentPort();
  mw::Win* w = mw::win(id);
  Rgn r;
  if (!w || !readRgn(rgn, &r)) return;
  Rgn g = toGlobal(id, r);
  w->update = combine(w->update, combine(g, Rgn::fromRect(w->content), Op::Intersect), Op::Union);
}

void RemoveRectFromUpdate(const ShortRect* r) {
  WindowRef id = windowOfCurrentPort();
  mw::Win* w = mw::win(id);
  if (!w || !r) return;
  w->update = combine(w->update, toGlobal(id, Rgn::fromRect(fromShort(*r))), Op::Subtract);
}

void RemoveRegionFromUpdate(RegionHandle rgn) {
  WindowRef id = windowOfCurrentPort();
  mw::Win* w = mw::win(id);
  Rgn r;
  if (!w || !readRgn(rgn, &r)) return;
  w->update = combine(w->update, toGlobal(id, r), Op::Subtract);
}

// A second call before EndWindowUpdate is ignored.
void BeginWindowUpdate(WindowRef window) {
  mw::Win* w = mw::win(window);
  if (!w || w->updating) return;
  w->updating = true;
  mw::fitPort(*w);
  // Emptied only after fitPort has narrowed the port to it. Areas added while the window draws are
  // thus kept for the next update.
  w->update = Rgn();
  if (w->picture) {
    mw::PortScope scope(w->port);
    ShortRect r;
    GetPortRect(w->port, &r);
    DrawPictureInRect(w->picture, &r);
  }
}

void EndWindowUpdate(WindowRef window) {
  mw::Win* w = mw::win(window);
  if (!w || !w->updating) return;
  w->updating = false;
  // Drawing may reach the whole visible content again.
  mw::fitPort(*w);
}

// Front to back. Asking does not clear anything: the same window is returned until its update
// region no longer meets its visible part.
WindowRef NextWindowToUpdate(void) {
  for (WindowRef id : S().order)
    if (WindowNeedsUpdate(id)) return id;
  return 0;
}

void RedrawWindowFrames(void) {
  // Makes the layout record the desktop afresh without erasing it, while each visible window gets
  // its frame drawn again.
  S().deskKnown = false;
  mw::relayout();
}

int16_t FindWindowAtPoint(ShortPoint g, WindowRef* window) {
  if (window) *window = 0;
  IRect screen = mw::mainBounds();
  // The menu bar is tested first, so it wins over a window placed beneath it.
  if (g.v >= screen.top && g.v < screen.top + MenuBarHeight() && g.h >= screen.left &&
      g.h < screen.right)
    return kPartMenuBar;
  for (WindowRef id : S().order) {
    mw::Win* w = mw::win(id);
    if (!w->visible) continue;
    IRect s = mw::structureOf(*w);
    // Right and bottom edges are exclusive. A point outside this frame falls through to the next
    // window back.
    if (g.h < s.left || g.h >= s.right || g.v < s.top || g.v >= s.bottom) continue;
    if (window) *window = id;
    const IRect& c = w->content;
    if (g.h >= c.left && g.h < c.right && g.v >= c.top && g.v < c.bottom) {
      // The bottom right 15 by 15 pixels, in the active window only: with the content's right edge
      // at 300, columns 285 to 299. Elsewhere the corner is plain content.
      if (mw::hasGrowBox(w->kind) && id == ActiveWindow() && g.h >= c.right - 15 &&
          g.v >= c.bottom - 15)
        return kPartGrow;
      return kPartContent;
    }
    if (mw::hasTitleBar(w->kind) && g.v < c.top) {
      // The columns match the box in drawFrame, but the full height of the title bar counts. An
      // inactive window answers too, though its box is not drawn.
      if (w->goAway && g.h >= s.left + 9 && g.h < s.left + 20) return kPartGoAway;
      if (mw::hasZoomBox(w->kind) && g.h >= s.right - 21 && g.h < s.right - 10)
        return kPartZoomIn;
      return kPartDrag;
    }
    return kPartDrag;   // the border of a box counts as its frame
  }
  return kPartDesktop;
}

void ForwardSystemWindowClick(const void*, WindowRef) {}

uint32_t NativeHandleOfWindow(WindowRef window) {
  mw::Win* w = mw::win(window);
  return w ? w->native : 0;
}

WindowRef WindowOfNativeHandle(uint32_t handle) {
  if (!handle) return 0;
  for (auto& [id, w] : S().windows)
    if (w->native == handle) return id;
  return 0;
}

bool GetNativeWindowRect(uint32_t handle, NativeRect* out) {
  mw::Win* w = mw::win(WindowOfNativeHandle(handle));
  if (!w || !out) return false;
  // The native rectangle takes in the frame and shadow, not just the content.
  IRect s = mw::structureOf(*w);
  *out = NativeRect{s.left, s.top, s.right, s.bottom};
  return true;
}

// The two types order their edges differently: top, left, bottom, right here against left, top,
// right, bottom in the native one.
void NativeRectToRect(const NativeRect* in, ShortRect* out) {
  if (!in || !out) return;
  *out = toShort(IRect{in->top, in->left, in->bottom, in->right});
}

void RectToNativeRect(const ShortRect* in, NativeRect* out) {
  if (!in || !out) return;
  *out = NativeRect{in->left, in->top, in->right, in->bottom};
}

int32_t SendMdiClientMessage(uint32_t, uint32_t, int32_t) { return 0; }

void CloseAllWindows(void) {
  // A copy, because closeWindow removes ids from the order. An id that a hook has closed in the
  // meantime is simply skipped.
  std::vector<WindowRef> all = S().order;
  for (WindowRef id : all) closeWindow(id);
}

}  // extern "C"
