// Menus on the screen: the bar, standard and custom menus drawn and chosen from with the mouse,
// submenus, and the registry of definition procedures.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "host/mantlet/graphics_text.h"
#include "host/mantlet/input.h"
#include "host/mantlet/menus.h"
#include "runtime/mantlet/menus/menus_internal.h"
#include "runtime/mantlet/windows/windows_internal.h"

using namespace mantlet::gfx;
using namespace mantlet::menus;

namespace {

// Draws the menu bar and turns a mouse drag into a menu choice, for the bar and for pop-ups alike.
// A pop-up starts with its menu open, the bar with none; trackOpen then passes the mouse position
// to follow until the button comes up. A submenu sits above its parent on the stack of open menus,
// and each entry carries the screen pixels it covered, so menus must close from the top down.
// Custom menus take the same path but leave sizing, drawing and hit testing to a registered
// procedure. The procedure list only grows, since positions in it are the numbers stored in stubs.
std::vector<MenuDefProc>& procs() {
  static std::vector<MenuDefProc>* p = new std::vector<MenuDefProc>;
  return *p;
}

// The registered procedure of a menu's definition stub, or null for a standard menu.
MenuDefProc definitionOf(const Menu& m) {
  BlockHandle stub = m.definition;
  // The mark takes 2 bytes and the number 4, so a block under 6 bytes cannot be a stub and must
  // not be read as one.
  if (!stub || !IsValidBlock(stub) || GetRelocatableBlockSize(stub) < 6) return nullptr;
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(stub));
  uint16_t mark;
  uint32_t number;
  std::memcpy(&mark, p, 2);
  std::memcpy(&number, p + 2, 4);
  // Numbers count from 1. With three procedures registered, 3 picks procs()[2], while 0 and 4 make
  // the menu a standard one.
  if (mark != 0x4EF9 || number == 0 || number > procs().size()) return nullptr;
  return procs()[number - 1];
}

// Pixels of the screen under an open menu, put back when it closes.
struct Saved {
  IRect r;
  std::vector<uint32_t> px;
};

// Copies the pixels of r row by row. A point off the screen still adds a 0, so the list has one
// entry per point and restoreScreen can walk it with a running index. Without a screen port the
// list stays empty.
Saved saveScreen(const IRect& r) {
  Saved s{r, {}};
  Port* sp = port(mantlet::windows::ScreenPort());
  if (!sp) return s;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) {
      int32_t bx = x - sp->originH, by = y - sp->originV;
      bool in = bx >= 0 && by >= 0 && bx < sp->width && by < sp->height;
      s.px.push_back(in ? sp->pixels[size_t(by) * sp->stride + bx] : 0);
    }
  return s;
}

// Walks the rectangle in the order saveScreen used. The index moves on for off-screen points too,
// or the pixels after them would land in the wrong place.
void restoreScreen(const Saved& s) {
  Port* sp = port(mantlet::windows::ScreenPort());
  if (!sp) return;
  size_t i = 0;
  for (int32_t y = s.r.top; y < s.r.bottom; ++y)
    for (int32_t x = s.r.left; x < s.r.right; ++x, ++i) {
      int32_t bx = x - sp->originH, by = y - sp->originV;
      if (bx >= 0 && by >= 0 && bx < sp->width && by < sp->height)
        sp->pixels[size_t(by) * sp->stride + bx] = s.px[i];
    }
}

void useMenuFont() {
  SetTextFont(SystemFontNumber());
  SetTextSize(12);
  SetTextStyle(0);
  SetTextMode(kModeSrcOr);
}

// The width and height of a menu: asked of its procedure (message 2), or measured.
void sizeMenu(MenuHandle h) {
  Menu m;
  if (!ReadMenu(h, &m)) return;
  if (MenuDefProc def = definitionOf(m)) {
    ShortRect r{0, 0, 0, 0};
    int16_t item = 0;
    // The procedure gets the menu's handle and nothing is written back from m here, so callers
    // read the menu again after sizeMenu.
    def(kMenuSize, h, &r, ShortPoint{0, 0}, &item);
    return;
  }
  mantlet::windows::PortScope scope(mantlet::windows::ScreenPort());
  useMenuFont();
  int32_t widest = 0;
  for (const Item& it : m.items) {
    uint8_t s[256];
    s[0] = uint8_t(it.text.size());
    std::memcpy(s + 1, it.text.data(), it.text.size());
    // The 30 pixels leave room at the right for the command key or the submenu arrow. If the
    // widest item is 60 pixels of text with a command, the menu becomes 60 + 30 + 28 = 118 wide.
    widest = std::max<int32_t>(widest, PascalStringWidth(s) + (it.command ? 30 : 0));
  }
  m.width = int16_t(widest + 28);
  m.height = int16_t(m.items.size() * kMenuItemHeight);
  WriteMenu(h, m);
}

// One entry of the stack of open menus. Items count from 1, so hilite 0 means no highlight and
// parentItem 0 marks a menu that no other menu opened. A null def means a standard menu.
struct Open {
  MenuHandle menu = 0;
  IRect rect;
  int16_t hilite = 0;
  MenuDefProc def = nullptr;
  int16_t parentItem = 0;   // the item of the menu before it that leads here
  Saved saved;
};

// Draws one row from a blank background, so it serves both the first drawing and a change of
// highlight. The item must lie within m.items, and the caller sets the port, menu font and clip
// beforehand.
void drawStandardItem(const Menu& m, const IRect& r, int16_t item, bool hilite) {
  const Item& it = m.items[size_t(item - 1)];
  ShortRect ir{int16_t(r.top + (item - 1) * kMenuItemHeight), int16_t(r.left),
               int16_t(r.top + item * kMenuItemHeight), int16_t(r.right)};
  EraseRectArea(&ir);
  // A text that starts with a dash is a divider: a gray line replaces the whole text, and the
  // early return skips dimming and highlight.
  if (!it.text.empty() && it.text[0] == '-') {
    Pattern gray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
    SetPenPattern(&gray);
    MovePenTo(ir.left, int16_t(ir.top + kMenuItemHeight / 2));
    DrawLineTo(int16_t(ir.right - 1), int16_t(ir.top + kMenuItemHeight / 2));
    ResetPen();
    return;
  }
  FontMetrics fm;
  GetCurrentFontMetrics(&fm);
  // Centers the text in the row. If a row were 16 high, with ascent 12 and descent 4, the baseline
  // would be (16 + 12 - 4) / 2 = 12 below its top.
  int16_t base = int16_t(ir.top + (kMenuItemHeight + fm.ascent - fm.descent) / 2);
  // For an item that leads to a submenu, mark holds the number of that menu, which follow looks
  // up, so it is not drawn as a character.
  if (it.mark && it.command != kMenuSubmenuCharacter) {
    MovePenTo(int16_t(ir.left + 2), base);
    DrawCharacter(it.mark);
  }
  SetTextStyle(it.style);
  uint8_t s[256];
  s[0] = uint8_t(it.text.size());
  std::memcpy(s + 1, it.text.data(), it.text.size());
  MovePenTo(int16_t(ir.left + 14), base);
  DrawPascalString(s);
  // The item's style is for its text alone; the arrow or command key after it is drawn plain.
  SetTextStyle(0);
  if (it.command == kMenuSubmenuCharacter) {
    MovePenTo(int16_t(ir.right - 12), base);
    DrawCharacter('>');
  } else if (it.command) {
    MovePenTo(int16_t(ir.right - 24), base);
    DrawCharacter('^');
    DrawCharacter(it.command);
  }
  if (!ItemEnabled(m, item)) {
    Pattern gray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
    SetPenPattern(&gray);
    // Clearing bits through a checkerboard takes out half the pixels of the row, which dims what
    // is already there. It therefore has to follow the text.
    SetPenMode(kModePatBic);
    PaintRectWithPen(&ir);
    ResetPen();
  }
  if (hilite) InvertRectArea(&ir);
}

void drawOpen(Open& o) {
  mantlet::windows::PortScope scope(mantlet::windows::ScreenPort());
  ResetPen();
  useMenuFont();
  ShortRect r = toShort(o.rect);
  Menu m;
  if (!ReadMenu(o.menu, &m)) return;
  if (o.def) {
    ShortRect frame = r;
    InsetRectBy(&frame, -1, -1);
    EraseRectArea(&frame);
    FrameRectangle(&frame);
    SetClipRect(&r);
    int16_t item = 0;
    o.def(kMenuDraw, o.menu, &r, ShortPoint{0, 0}, &item);
    return;
  }
  ShortRect frame = r;
  InsetRectBy(&frame, -1, -1);
  FrameRectangle(&frame);
  // The frame lies one pixel outside r, so it is drawn before the clip narrows to r.
  SetClipRect(&r);
  for (int16_t i = 1; i <= int16_t(m.items.size()); ++i) drawStandardItem(m, o.rect, i, false);
}

// Puts a menu on top of the stack. The screen is saved before drawing, one pixel wider on each
// side to include the frame. The push can move the stack's storage, so references into it must not
// be used afterwards.
void openMenu(std::vector<Open>& stack, MenuHandle h, IRect r, int16_t parentItem) {
  Open o;
  o.menu = h;
  Menu m;
  ReadMenu(h, &m);
  o.def = definitionOf(m);
  o.rect = r;
  o.parentItem = parentItem;
  o.saved = saveScreen(IRect{r.top - 1, r.left - 1, r.bottom + 1, r.right + 1});
  drawOpen(o);
  stack.push_back(std::move(o));
}

// Closes the newest menu first until keep are left. A submenu may have saved pixels of its parent,
// so restoring in another order could bring back a menu that is already closed.
void closeFrom(std::vector<Open>& stack, size_t keep) {
  while (stack.size() > keep) {
    restoreScreen(stack.back().saved);
    stack.pop_back();
  }
}

bool inside(const IRect& r, ShortPoint p) {
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// Shifts a rectangle without resizing it. The top and left are corrected last, so they win when a
// menu is too large. With a screen bottom of 480, rows 400 to 500 move to 380 to 480.
IRect onScreen(IRect r) {
  IRect s = mantlet::windows::ScreenBounds();
  int32_t top = s.top + MenuBarHeight();
  if (r.bottom > s.bottom) { int32_t d = r.bottom - s.bottom; r.top -= d; r.bottom -= d; }
  if (r.top < top) { int32_t d = top - r.top; r.top += d; r.bottom += d; }
  if (r.right > s.right) { int32_t d = r.right - s.right; r.left -= d; r.right -= d; }
  if (r.left < s.left) { int32_t d = s.left - r.left; r.left += d; r.right += d; }
  return r;
}

// The item of an open menu under the point (custom: its choose message), 0 for none.
int16_t itemUnder(Open& o, ShortPoint p) {
  if (o.def) {
    mantlet::windows::PortScope scope(mantlet::windows::ScreenPort());
    useMenuFont();
    ShortRect r = toShort(o.rect);
    SetClipRect(&r);
    // The procedure receives the item highlighted so far and answers with the new one in the same
    // variable; hilite carries it to the next step.
    int16_t item = o.hilite;
    o.def(kMenuChoose, o.menu, &r, p, &item);
    o.hilite = item;
    return item;
  }
  int16_t item = 0;
  Menu m;
  if (!ReadMenu(o.menu, &m)) return 0;
  if (inside(o.rect, p)) {
    // The first row gives 1, and a point two full row heights down gives 3. Disabled items become
    // 0, so they can be neither highlighted nor chosen.
    item = int16_t((p.v - o.rect.top) / kMenuItemHeight + 1);
    if (item > int16_t(m.items.size()) || !ItemEnabled(m, item)) item = 0;
  }
  if (item != o.hilite) {
    mantlet::windows::PortScope scope(mantlet::windows::ScreenPort());
    useMenuFont();
    ShortRect r = toShort(o.rect);
    SetClipRect(&r);
    if (o.hilite) drawStandardItem(m, o.rect, o.hilite, false);
    if (item) drawStandardItem(m, o.rect, item, true);
    o.hilite = item;
  }
  return item;
}

// One step of tracking: the open menus follow the point. Answers the choice the point makes.
int32_t follow(std::vector<Open>& stack, ShortPoint p) {
  // The deepest open menu under the point.
  int32_t deepest = -1;
  for (int32_t i = int32_t(stack.size()) - 1; i >= 0; --i)
    if (inside(stack[size_t(i)].rect, p)) { deepest = i; break; }
  if (deepest < 0) {
    if (!stack.empty()) {
      // With the point outside the open menus, the last one is still told, so that it can drop its
      // highlight. Its parents keep theirs, which show the path to it.
      Open& last = stack.back();
      if (last.def) itemUnder(last, p);
      else if (last.hilite) itemUnder(last, p);
    }
    return 0;
  }
  Open& o = stack[size_t(deepest)];
  int16_t item = itemUnder(o, p);
  // A submenu stays open while its item is under the point; another one opens for its item.
  bool submenuOpen = size_t(deepest) + 1 < stack.size();
  // An item of 0 closes the submenu as well. While the point is inside the submenu, that menu is
  // the deepest one, so its parent is not tested here.
  if (submenuOpen && stack[size_t(deepest) + 1].parentItem != item) {
    closeFrom(stack, size_t(deepest) + 1);
    submenuOpen = false;
  }
  Menu m;
  if (!o.def && item && ReadMenu(o.menu, &m)) {
    const Item& it = m.items[size_t(item - 1)];
    if (it.command == kMenuSubmenuCharacter && !submenuOpen) {
      if (MenuHandle sub = FindMenuById(int16_t(it.mark))) {
        sizeMenu(sub);
        Menu sm;
        ReadMenu(sub, &sm);
        int32_t top = o.rect.top + (item - 1) * kMenuItemHeight;
        IRect r{top, o.rect.right, top + sm.height, o.rect.right + sm.width};
        // The reference o may dangle once openMenu has grown the stack, so the function returns
        // without using it again.
        openMenu(stack, sub, onScreen(r), item);
      }
      return 0;
    }
    if (it.command == kMenuSubmenuCharacter) return 0;
  }
  if (!item) return 0;
  // The menu number goes in the high half and the item in the low half: item 3 of menu 129 gives
  // 0x00810003. The 16-bit casts keep a negative number from spreading its sign.
  return int32_t((uint32_t(uint16_t(GetMenuId(o.menu))) << 16) | uint32_t(uint16_t(item)));
}

int32_t trackOpen(std::vector<Open>& stack, bool bar) {
  int32_t choice = 0;
  ShortPoint p;
  std::vector<BarTitle> titles = BarTitles();
  // This value matches no title, so the first title under the mouse opens. Later the index keeps
  // the open menu from being closed and reopened on each pass.
  size_t barIndex = SIZE_MAX;
  do {
    GetGlobalMouseLocation(&p);
    if (bar) {
      // A title under the point opens its menu.
      IRect screen = mantlet::windows::ScreenBounds();
      if (p.v >= screen.top && p.v < screen.top + MenuBarHeight()) {
        for (size_t i = 0; i < titles.size(); ++i) {
          if (p.h < titles[i].left || p.h >= titles[i].right || i == barIndex) continue;
          closeFrom(stack, 0);
          MenuHandle h = Lists().bar[i];
          sizeMenu(h);
          Menu m;
          ReadMenu(h, &m);
          IRect r{screen.top + MenuBarHeight(), titles[i].left,
                  screen.top + MenuBarHeight() + m.height, titles[i].left + m.width};
          openMenu(stack, h, onScreen(r), 0);
          barIndex = i;
        }
      }
    }
    choice = follow(stack, p);
  } while (MouseStillDown());
  // The mouse can move between the last pass and the release, so the final choice comes from a
  // fresh position.
  GetGlobalMouseLocation(&p);
  choice = follow(stack, p);
  closeFrom(stack, 0);
  return choice;
}

}  // namespace

namespace mantlet::menus {

// Lays the titles side by side from 10 pixels in, each with 16 pixels of padding. On a screen
// starting at 0, text widths of 30 and 40 give 10 to 56 and 56 to 112.
std::vector<BarTitle> BarTitles() {
  std::vector<BarTitle> out;
  mantlet::windows::PortScope scope(mantlet::windows::ScreenPort());
  useMenuFont();
  int32_t x = mantlet::windows::ScreenBounds().left + 10;
  for (MenuHandle h : Lists().bar) {
    uint8_t title[256];
    GetMenuTitle(h, title);
    int32_t w = PascalStringWidth(title) + 16;
    out.push_back(BarTitle{x, x + w});
    x += w;
  }
  return out;
}

}  // namespace mantlet::menus

extern "C" {

// Returns the procedure's number, counted from 1 so that 0 can report a null procedure.
// Registering the same one again gives its old number.
uint32_t RegisterMenuDefinition(MenuDefProc proc) {
  if (!proc) return 0;
  auto& p = procs();
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] == proc) return uint32_t(i + 1);
  p.push_back(proc);
  return uint32_t(p.size());
}

// Builds the block that definitionOf recognizes: the mark at byte 0, the procedure number at 2 and
// ownerData at 10. The number is not checked until a menu uses it.
BlockHandle NewMenuDefinitionStub(uint32_t procNumber, uint32_t ownerData) {
  BlockHandle h = AllocZeroedRelocatableBlock(14);
  if (!h) return 0;
  uint8_t* p = static_cast<uint8_t*>(BlockData(h));
  uint16_t mark = 0x4EF9;
  std::memcpy(p, &mark, 2);
  std::memcpy(p + 2, &procNumber, 4);
  std::memcpy(p + 10, &ownerData, 4);
  return h;
}

void RedrawMenuBar(void) {
  mantlet::windows::PortScope scope(mantlet::windows::ScreenPort());
  if (!scope.ok()) return;
  ResetPen();
  useMenuFont();
  IRect s = mantlet::windows::ScreenBounds();
  ShortRect bar{int16_t(s.top), int16_t(s.left), int16_t(s.top + MenuBarHeight()),
                int16_t(s.right)};
  EraseRectArea(&bar);
  MovePenTo(bar.left, int16_t(bar.bottom - 1));
  DrawLineTo(int16_t(bar.right - 1), int16_t(bar.bottom - 1));
  std::vector<BarTitle> titles = BarTitles();
  FontMetrics fm;
  GetCurrentFontMetrics(&fm);
  for (size_t i = 0; i < titles.size(); ++i) {
    uint8_t title[256];
    GetMenuTitle(Lists().bar[i], title);
    // Half of the 16 pixels of padding that BarTitles adds goes before the text.
    MovePenTo(int16_t(titles[i].left + 8),
              int16_t(bar.top + (MenuBarHeight() + fm.ascent - fm.descent) / 2));
    DrawPascalString(title);
  }
}

int32_t TrackMenuBar(ShortPoint start) {
  (void)start;
  std::vector<Open> stack;
  return trackOpen(stack, true);
}

int32_t PopUpMenuChoose(MenuHandle menu, int16_t top, int16_t left, int16_t item,
                        const uint8_t* text, int16_t value) {
  (void)text;
  (void)value;
  Menu m;
  if (!ReadMenu(menu, &m)) return 0;
  sizeMenu(menu);
  // sizeMenu works on the block, so m has to be read again to get the new size.
  ReadMenu(menu, &m);
  IRect r;
  if (MenuDefProc def = definitionOf(m)) {
    ShortRect placed{0, 0, 0, 0};
    int16_t it = item;
    // The placement message carries the left in the point's vertical field, the top in the
    // horizontal one.
    def(kMenuPopUpPlace, menu, &placed, ShortPoint{left, top}, &it);
    r = fromShort(placed);
  } else {
    // Moves the menu up so that the given item starts at top: for item 3 it opens two rows higher.
    // An item of 0 or less puts the menu's own top there.
    int32_t t = top - (item > 0 ? (item - 1) * kMenuItemHeight : 0);
    r = onScreen(IRect{t, left, t + m.height, left + m.width});
  }
  std::vector<Open> stack;
  openMenu(stack, menu, r, 0);
  return trackOpen(stack, false);
}

}  // extern "C"
