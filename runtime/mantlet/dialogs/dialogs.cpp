// Dialogs: item lists from resources, drawing, events, and alerts with their reply queue.
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/mantlet/clock.h"
#include "host/mantlet/dialogs.h"
#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/graphics_picture.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/input.h"
#include "host/mantlet/resources.h"
#include "host/mantlet/textedit.h"
#include "host/mantlet/text.h"
#include "runtime/mantlet/windows/windows_internal.h"

namespace {

// Builds dialogs from item list resources, draws them, turns input events into item numbers, and
// answers alerts from a program-side queue. A dialog is an ordinary window plus a record kept
// under the same handle; its buttons are controls and its edit texts are text edit objects, made
// once the window exists. Events are passed in one at a time, and a true result names the item
// that was hit. Alerts take the same path to be built and drawn, but their answer comes from
// queued replies, a fallback function or the default item, and not from events. Closing the window
// releases the record.
constexpr FourCharCode kDLOG = 0x444C4F47, kDITL = 0x4449544C, kALRT = 0x414C5254;
constexpr FourCharCode kICON = 0x49434F4E, kPICT = 0x50494354;

// text is the starting content only for items with a control or an edit: from then on the
// control's title or the edit's text is the current one. Static texts keep theirs here, with the
// ^0 to ^3 marks still in place.
struct Item {
  int16_t type = 0;            // without the disabled bit
  bool enabled = true;
  ShortRect rect{};
  std::string text;            // texts, and control titles as made
  int16_t resourceId = 0;      // icons, pictures, resource controls
  ControlRef control = 0;
  TextEditRef edit = 0;        // edit texts
  DialogUserItemProc proc = nullptr;
};

// Item numbers count from 1, and 0 stands for no item. The window handle is also the dialog handle
// and the key in State::dialogs.
struct Dialog {
  DialogRef window = 0;
  std::vector<Item> items;
  int16_t defaultItem = 1, cancelItem = 0, focus = 0;
  bool alert = false;
};

struct State {
  std::unordered_map<DialogRef, std::unique_ptr<Dialog>> dialogs;
  std::string alertTexts[4];
  std::deque<int16_t> replies;
  AlertFallback fallback = nullptr;
  struct Call {
    int16_t id;
    std::string text;
  };
  std::vector<Call> calls;
  int32_t failures = 0;
};

State& state() {
  static State* s = new State;
  return *s;
}

Dialog* dlg(DialogRef d) {
  auto& m = state().dialogs;
  auto it = m.find(d);
  return it == m.end() ? nullptr : it->second.get();
}

// Accepts a null dialog, so the result of dlg() can be passed straight in. The pointer stays good
// until the dialog closes, since items is not resized after makeDialog().
Item* itemOf(Dialog* d, int16_t item) {
  if (!d || item < 1 || item > int16_t(d->items.size())) return nullptr;
  return &d->items[size_t(item - 1)];
}

// Runs for windows of any sort; for one without a dialog record it changes nothing. The edits are
// released here, while the controls fall to the close hook of the controls code.
void closing(WindowRef w) {
  if (Dialog* d = dlg(w))
    for (Item& it : d->items)
      if (it.edit) DisposeTextEdit(it.edit);
  state().dialogs.erase(w);
}
const bool kRegistered = mantlet::windows::RegisterCloseHook(closing);

// memcpy reads at any alignment, in the byte order of the machine.
int16_t rd16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

ShortRect rdRect(const uint8_t* p) {
  return ShortRect{rd16(p), rd16(p + 2), rd16(p + 4), rd16(p + 6)};
}

// Reads a 'DITL' payload; false when it is damaged.
bool readItems(int16_t id, std::vector<Item>* out) {
  BlockHandle h = FindResourceByIdAllFiles(kDITL, id);
  if (!h) return false;
  int32_t size = GetRelocatableBlockSize(h);
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(h));
  if (size < 2) return false;
  // The list stores its count less one: 2 means three items, and -1 an empty list, which is
  // accepted.
  int32_t count = int32_t(rd16(p)) + 1;
  int32_t at = 2;
  for (int32_t i = 0; i < count; ++i) {
    // An item has 14 fixed bytes: 4 that are skipped, 8 of rect, then type and data length. Both
    // size tests come before the bytes they cover are read. After a failure out may hold part of
    // the list, so the caller has to discard it.
    if (int64_t(at) + 14 > size) return false;
    Item it;
    it.rect = rdRect(p + at + 4);
    uint8_t type = p[at + 12];
    uint8_t n = p[at + 13];
    if (int64_t(at) + 14 + n > size) return false;
    it.enabled = (type & kItemDisabled) == 0;
    it.type = int16_t(type & 0x7F);
    const uint8_t* data = p + at + 14;
    if (it.type == kItemIcon || it.type == kItemPicture || it.type == kItemResourceControl) {
      if (n >= 2) it.resourceId = rd16(data);
    } else {
      it.text.assign(reinterpret_cast<const char*>(data), n);
    }
    // Items start at even offsets, so odd data has one pad byte: n = 5 advances by 14 + 5 + 1 =
    // 20.
    at += 14 + n + (n & 1);
    out->push_back(std::move(it));
  }
  return true;
}

// With "Notes" as the first alert text, "Save ^0?" becomes "Save Notes?". Inserted text is not
// scanned again, so marks inside it stay as they are, as does a ^ not followed by 0 to 3.
std::string substitute(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '^' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3') {
      out += state().alertTexts[s[i + 1] - '0'];
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Cuts the text at 255 bytes, the most a length byte can hold; out needs room for up to 256.
void pstr(const std::string& s, uint8_t* out) {
  size_t n = std::min<size_t>(s.size(), 255);
  out[0] = uint8_t(n);
  std::memcpy(out + 1, s.data(), n);
}

void makeControls(Dialog& d) {
  for (Item& it : d.items) {
    int16_t kind = it.type == kItemButton      ? kControlPushButton
                   : it.type == kItemCheckBox  ? kControlCheckBox
                   : it.type == kItemRadioButton ? kControlRadioButton
                   : it.type == kItemResourceControl ? kControlScrollBar
                                                     : -1;
    if (kind < 0) continue;
    uint8_t title[256];
    pstr(it.text, title);
    // A disabled item still shows as a live control; only its hits are ignored.
    it.control = NewControlInWindow(d.window, &it.rect, title, true, 0, 0, 1, kind, 0);
  }
  // The edits are made with the dialog's own port current and the same font, size and style that
  // draw() sets. The first edit text found takes the focus with its text selected.
  mantlet::windows::PortScope scope(GetWindowPort(d.window));
  SetTextFont(SystemFontNumber());
  SetTextSize(12);
  SetTextStyle(0);
  for (size_t i = 0; i < d.items.size(); ++i) {
    Item& it = d.items[i];
    if (it.type != kItemEditText) continue;
    it.edit = NewTextEdit(&it.rect, &it.rect);
    SetTextEditText(it.edit, it.text.data(), int32_t(it.text.size()));
    if (!d.focus) {
      d.focus = int16_t(i + 1);
      TextEditSelectAll(it.edit);
      TextEditActivate(it.edit);
    }
  }
}

std::string editText(const Item& it) {
  std::string s(size_t(TextEditLength(it.edit)), '\0');
  CopyTextEditText(it.edit, s.data(), int32_t(s.size()));
  return s;
}

// The old edit is deactivated before the new one is activated, so two are not active at once.
// Choosing the focused item again leaves its state untouched.
void focusOn(Dialog& d, int16_t index) {
  if (index == d.focus) return;
  if (Item* old = itemOf(&d, d.focus); old && old->edit) TextEditDeactivate(old->edit);
  d.focus = index;
  if (Item* now = itemOf(&d, index); now && now->edit) TextEditActivate(now->edit);
}

// Expects a valid index and the dialog's port to be current. Items with controls fall to the
// default case, as DrawWindowControls() paints them.
void drawItem(Dialog& d, int16_t index) {
  Item& it = d.items[size_t(index - 1)];
  switch (it.type) {
    case kItemStaticText: {
      std::string s = substitute(it.text);
      DrawTextBox(s.data(), int32_t(s.size()), &it.rect, kJustifyLeft);
      break;
    }
    case kItemEditText: {
      ShortRect frame = it.rect;
      InsetRectBy(&frame, -3, -3);
      FrameRectangle(&frame);
      TextEditUpdate(it.edit, nullptr);
      break;
    }
    case kItemIcon:
      if (BlockHandle icon = FindResourceByIdAllFiles(kICON, it.resourceId))
        PlotIconInRect(&it.rect, icon);
      break;
    case kItemPicture:
      if (BlockHandle pict = FindResourceByIdAllFiles(kPICT, it.resourceId))
        DrawPictureInRect(pict, &it.rect);
      break;
    case kItemUser:
      if (it.proc) it.proc(d.window, index);
      break;
    default:
      break;
  }
}

void draw(Dialog& d) {
  mantlet::windows::PortScope scope(GetWindowPort(d.window));
  if (!scope.ok()) return;
  RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  SetForeColorRGB(&black);
  SetBackColorRGB(&white);
  SetTextFont(SystemFontNumber());
  SetTextSize(12);
  SetTextStyle(0);
  for (int16_t i = 1; i <= int16_t(d.items.size()); ++i) {
    // Reset for each item, so that pen changes left by a user item's proc do not reach the next
    // one.
    ResetPen();
    drawItem(d, i);
  }
  DrawWindowControls(d.window);
  if (d.alert) {
    if (Item* def = itemOf(&d, d.defaultItem); def && def->type == kItemButton) {
      // The ring's outer edge lies 4 pixels outside the button and its line is 3 thick, which
      // leaves a gap of 1: for a button starting at 20 the ring covers 16 to 18.
      ShortRect ring = def->rect;
      InsetRectBy(&ring, -4, -4);
      SetPenSize(3, 3);
      FrameRoundedRectangle(&ring, 16, 16);
      ResetPen();
    }
  }
}

DialogRef makeDialog(const ShortRect& bounds, int16_t kind, bool visible, bool goAway,
                     int32_t refCon, const uint8_t* title, int16_t itemListId,
                     WindowRef behind) {
  (void)kRegistered;
  std::vector<Item> items;
  // Read before the window is made, so a missing or damaged list leaves nothing to undo.
  if (!readItems(itemListId, &items)) return 0;
  // Created hidden; it is revealed only after the record, controls and edits exist, so that they
  // are in place when the window shows.
  WindowRef w = NewColorWindow(&bounds, title, false, kind, behind, goAway, refCon);
  if (!w) return 0;
  auto d = std::make_unique<Dialog>();
  d->window = w;
  d->items = std::move(items);
  Dialog* raw = d.get();
  state().dialogs[w] = std::move(d);
  makeControls(*raw);
  if (visible) RevealWindow(w);
  return w;
}

int16_t runAlert(int16_t alertId) {
  State& s = state();
  BlockHandle h = FindResourceByIdAllFiles(kALRT, alertId);
  // A missing or short resource gives -1 before anything is logged and without using up a queued
  // reply.
  if (!h || GetRelocatableBlockSize(h) < 10) return -1;
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(h));
  ShortRect bounds = rdRect(p);
  int16_t listId = rd16(p + 8);
  DialogRef w = makeDialog(bounds, kWindowModalBox, true, false, 0, nullptr, listId,
                           kWindowInFront);
  if (!w) return -1;
  Dialog* d = dlg(w);
  d->alert = true;
  // Drawn after alert is set, since draw() adds the ring around the default button only then.
  draw(*d);
  std::string text;
  for (const Item& it : d->items)
    if (it.type == kItemStaticText) {
      if (!text.empty()) text += '\r';
      text += substitute(it.text);
    }
  s.calls.push_back(State::Call{alertId, text});
  int16_t answer;
  // Queued replies come first, oldest first, then the fallback. With neither, the default item is
  // the answer and the alert counts as a failure, so unexpected alerts can be noticed through
  // AlertFailureCount().
  if (!s.replies.empty()) {
    answer = s.replies.front();
    s.replies.pop_front();
  } else if (s.fallback) {
    std::string utf8 = HostTextToUtf8String(text.data(), int32_t(text.size()));
    answer = s.fallback(alertId, utf8.c_str());
  } else {
    answer = d->defaultItem;
    ++s.failures;
  }
  FreeDialog(w);
  return answer;
}

}  // namespace

extern "C" {

DialogRef NewDialogFromResource(int16_t dialogId, WindowRef behind) {
  BlockHandle h = FindResourceByIdAllFiles(kDLOG, dialogId);
  if (!h) return 0;
  int32_t size = GetRelocatableBlockSize(h);
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(h));
  // The title's length byte is at offset 20 and its text follows, so a title of 5 bytes needs a
  // payload of at least 26.
  if (size < 21 || 21 + p[20] > size) return 0;
  ShortRect bounds = rdRect(p);
  int32_t refCon;
  std::memcpy(&refCon, p + 14, 4);
  uint8_t title[256];
  std::memcpy(title, p + 20, size_t(p[20]) + 1);
  return makeDialog(bounds, rd16(p + 8), p[10] != 0, p[12] != 0, refCon, title, rd16(p + 18),
                    behind);
}

DialogRef NewDialogFromItemList(const ShortRect* bounds, int16_t kind, int16_t itemListId,
                                bool visible, WindowRef behind) {
  if (!bounds) return 0;
  return makeDialog(*bounds, kind, visible, false, 0, nullptr, itemListId, behind);
}

void FreeDialog(DialogRef dialog) {
  // Windows that are not dialogs are left alone. The record itself goes away through the close
  // hook, not here.
  if (dlg(dialog)) FreeWindow(dialog);
}

bool IsDialogWindow(WindowRef window) { return dlg(window) != nullptr; }

int16_t DialogItemCount(DialogRef dialog) {
  Dialog* d = dlg(dialog);
  return d ? int16_t(d->items.size()) : 0;
}

bool GetDialogItemInfo(DialogRef dialog, int16_t item, int16_t* type, ControlRef* control,
                       ShortRect* rect) {
  Item* it = itemOf(dlg(dialog), item);
  if (!it) return false;
  if (type) *type = int16_t(it->type | (it->enabled ? 0 : kItemDisabled));
  if (control) *control = it->control;
  if (rect) *rect = it->rect;
  return true;
}

ControlRef GetDialogItemControl(DialogRef dialog, int16_t item) {
  Item* it = itemOf(dlg(dialog), item);
  return it ? it->control : 0;
}

void SetDialogItemRect(DialogRef dialog, int16_t item, const ShortRect* rect) {
  Item* it = itemOf(dlg(dialog), item);
  if (!it || !rect) return;
  it->rect = *rect;
  if (it->control) {
    MoveControlTo(it->control, rect->left, rect->top);
    ResizeControl(it->control, int16_t(rect->right - rect->left),
                  int16_t(rect->bottom - rect->top));
  }
}

// Gives the current text from wherever it lives: the control, the edit or the item. Static text
// comes back as stored, with its ^0 to ^3 marks not replaced.
void GetDialogItemText(DialogRef dialog, int16_t item, uint8_t* text) {
  if (!text) return;
  text[0] = 0;
  Item* it = itemOf(dlg(dialog), item);
  if (!it) return;
  if (it->control) GetControlTitle(it->control, text);
  else if (it->edit) pstr(editText(*it), text);
  else pstr(it->text, text);
}

void SetDialogItemText(DialogRef dialog, int16_t item, const uint8_t* text) {
  Dialog* d = dlg(dialog);
  Item* it = itemOf(d, item);
  if (!it || !text) return;
  if (it->control) {
    SetControlTitle(it->control, text);
    return;
  }
  it->text.assign(reinterpret_cast<const char*>(text + 1), text[0]);
  if (it->edit) {
    SetTextEditText(it->edit, text + 1, text[0]);
    return;
  }
  // Only items without a control or edit get here. They are redrawn at once, and the old text is
  // erased first because the new one may cover less.
  mantlet::windows::PortScope scope(GetWindowPort(dialog));
  if (!scope.ok()) return;
  EraseRectArea(&it->rect);
  drawItem(*d, item);
}

void SetDialogUserItemProc(DialogRef dialog, int16_t item, DialogUserItemProc proc) {
  if (Item* it = itemOf(dlg(dialog), item)) it->proc = proc;
}

void SetDialogItemEnabled(DialogRef dialog, int16_t item, bool enabled) {
  if (Item* it = itemOf(dlg(dialog), item)) it->enabled = enabled;
}

void SetDialogDefaultItem(DialogRef dialog, int16_t item) {
  if (Dialog* d = dlg(dialog)) d->defaultItem = item;
}

void SetDialogCancelItem(DialogRef dialog, int16_t item) {
  if (Dialog* d = dlg(dialog)) d->cancelItem = item;
}

int16_t GetDialogDefaultItem(DialogRef dialog) {
  Dialog* d = dlg(dialog);
  return d ? d->defaultItem : 0;
}

int16_t GetDialogCancelItem(DialogRef dialog) {
  Dialog* d = dlg(dialog);
  return d ? d->cancelItem : 0;
}

int16_t GetDialogFocusItem(DialogRef dialog) {
  Dialog* d = dlg(dialog);
  return d ? d->focus : 0;
}

void SelectDialogItemText(DialogRef dialog, int16_t item, int16_t start, int16_t end) {
  Dialog* d = dlg(dialog);
  Item* it = itemOf(d, item);
  if (!it || !it->edit) return;
  focusOn(*d, item);
  SetTextEditSelection(it->edit, start, end);
}

void DrawDialog(DialogRef dialog) {
  if (Dialog* d = dlg(dialog)) draw(*d);
}

// Returns true only when an enabled item was hit, with its number in item; otherwise item is 0.
// Updates are handled in full yet return false, as they hit nothing.
bool HandleDialogEvent(DialogRef dialog, const InputEvent* event, int16_t* item) {
  Dialog* d = dlg(dialog);
  if (item) *item = 0;
  if (!d || !event) return false;
  InputEvent e = *event;
  // The single gate for reporting an item: disabled items and those whose control is inactive give
  // false and leave item at 0.
  auto hit = [&](int16_t i) {
    Item* it = itemOf(d, i);
    if (!it || !it->enabled) return false;
    if (it->control && GetControlHighlight(it->control) == kControlInactive) return false;
    if (item) *item = i;
    return true;
  };
  switch (e.what) {
    case 6:  // update
      if (WindowRef(uint32_t(e.message)) != dialog) return false;
      BeginWindowUpdate(dialog);
      draw(*d);
      EndWindowUpdate(dialog);
      return false;
    case 1: {  // mouse down
      int32_t dh, dv;
      if (!mantlet::windows::LocalOffset(dialog, &dh, &dv)) return false;
      ShortPoint local{int16_t(e.where.v - dv), int16_t(e.where.h - dh)};
      // Searched from last to first, so the later of two overlapping items wins. The first match
      // ends the search even when it is disabled, and items below it get no chance.
      for (int16_t i = int16_t(d->items.size()); i >= 1; --i) {
        Item& it = d->items[size_t(i - 1)];
        if (!PointInRect(local, &it.rect)) continue;
        if (it.control) {
          if (!it.enabled) return false;
          // Blocks until the mouse button is released; letting go outside the control gives 0, and
          // the press is dropped.
          int16_t part = TrackControlPress(it.control, local, nullptr);
          return part ? hit(i) : false;
        }
        if (it.edit) {
          focusOn(*d, i);
          TextEditClick(it.edit, local, (e.modifiers & kModShift) != 0);
        }
        return hit(i);
      }
      return false;
    }
    case 3:
    case 5: {  // key down, auto key
      uint8_t ch = uint8_t(e.message & 0xFF);
      if ((e.modifiers & kModCommand) && ch == '.') return d->cancelItem ? hit(d->cancelItem) : false;
      if (ch == 13 || ch == 3) {
        if (!d->defaultItem) return false;
        if (ControlRef c = GetDialogItemControl(dialog, d->defaultItem)) {
          // Shows the button pressed for 8 ticks, so the key gives the same visible answer as a
          // click.
          HighlightControl(c, kControlPartButton);
          WaitTicks(8);
          HighlightControl(c, 0);
        }
        return hit(d->defaultItem);
      }
      if (ch == 27) return d->cancelItem ? hit(d->cancelItem) : false;
      if (e.modifiers & kModCommand) return false;
      if (ch == 9) {  // Tab: the next edit text takes the keys
        int16_t n = int16_t(d->items.size());
        for (int16_t k = 1; k <= n; ++k) {
          // Starts after the focused item and wraps around: with 4 items and focus 2 it tries 3,
          // 4, 1 and then 2. Ending on the focus itself means a lone edit text just gets its text
          // selected again. With focus 0 it begins at item 1.
          int16_t i = int16_t((d->focus + k - 1) % n + 1);
          if (d->items[size_t(i - 1)].type == kItemEditText) {
            SelectDialogItemText(dialog, i, 0, 255);
            break;
          }
        }
        return false;
      }
      Item* focused = itemOf(d, d->focus);
      if (!focused || !focused->edit) return false;
      if (!TextEditKey(focused->edit, ch)) return false;
      // A key the edit accepted is reported as a hit on its item, so the caller can react to
      // typing; a disabled edit text still takes the key but returns false.
      return hit(d->focus);
    }
    default:
      return false;
  }
}

void DialogIdle(DialogRef dialog) {
  Dialog* d = dlg(dialog);
  if (Item* it = itemOf(d, d ? d->focus : 0); it && it->edit) TextEditIdle(it->edit);
}

TextEditRef GetDialogItemEdit(DialogRef dialog, int16_t item) {
  Item* it = itemOf(dlg(dialog), item);
  return it ? it->edit : 0;
}

// Replaces the four texts together: a null argument empties its slot instead of keeping the old
// text.
void SetAlertTexts(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d) {
  const uint8_t* in[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i)
    state().alertTexts[i] = in[i] ? std::string(reinterpret_cast<const char*>(in[i] + 1), in[i][0])
                                  : std::string();
}

// The four kinds of alert behave alike here, and the second argument is ignored.
int16_t RunStopAlert(int16_t alertId, void*) { return runAlert(alertId); }
int16_t RunNoteAlert(int16_t alertId, void*) { return runAlert(alertId); }
int16_t RunCautionAlert(int16_t alertId, void*) { return runAlert(alertId); }
int16_t RunPlainAlert(int16_t alertId, void*) { return runAlert(alertId); }

void PushAlertReply(int16_t item) { state().replies.push_back(item); }

// Also forgets the logged calls and the failure count, but keeps the fallback and the alert texts.
void ClearAlertReplies(void) {
  State& s = state();
  s.replies.clear();
  s.calls.clear();
  s.failures = 0;
}

void SetAlertFallback(AlertFallback fallback) { state().fallback = fallback; }
int32_t AlertCallCount(void) { return int32_t(state().calls.size()); }

// Index 0 is the oldest call since the last clearing. The text is cut at 255 bytes and stays in
// the host encoding, whereas the fallback receives it whole as UTF-8.
bool GetAlertCall(int32_t index, int16_t* alertId, uint8_t* text) {
  State& s = state();
  if (index < 0 || size_t(index) >= s.calls.size()) return false;
  if (alertId) *alertId = s.calls[size_t(index)].id;
  if (text) pstr(s.calls[size_t(index)].text, text);
  return true;
}

int32_t AlertFailureCount(void) { return state().failures; }

}  // extern "C"
