// Text editing: line breaks, offsets and points, drawing with selection and caret, typing,
// clicks, and the clipboard.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/mantlet/clipboard.h"
#include "host/mantlet/clock.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/input.h"
#include "host/mantlet/textedit.h"
#include "runtime/mantlet/windows/windows_internal.h"

namespace {

// Keeps editable text records behind numeric handles. A call that edits looks its record up with
// ed, alters the text or selection, then goes through changed, which breaks the lines again,
// scrolls and redraws. The line starts made by layout are what turn offsets into points and back,
// so they must be rebuilt after the text or the destination width changes and before anything is
// measured. Measuring uses the font of the current port, so the record's port and font have to be
// selected first. Highlight and caret are drawn by inversion, so caretShown must agree with the
// screen.
constexpr FourCharCode kText = 0x54455854;
// Keeps offsets and lengths within int16_t, which width and drawAll cast them to.
constexpr int32_t kMaxText = 32767;

// After layout, lineStarts holds at least one entry and the first is 0. Font, ascent and line
// height are taken once in NewTextEdit and not read from the port again.
struct Edit {
  TextEditRef id = 0;
  DrawingPort port = 0;
  ShortRect dest{}, view{};
  std::string text;
  // Byte offsets from 0 to the text's length. selStart may be greater than selEnd after a backward
  // drag, so code that needs a range takes the minimum and maximum.
  int32_t selStart = 0, selEnd = 0, anchor = 0;
  bool active = false, caretShown = false, autoScroll = false;
  uint32_t lastBlink = 0, lastClickTicks = 0;
  // A far corner, so that a first click at an ordinary position is not taken for the second half
  // of a double click.
  ShortPoint lastClick{-32768, -32768};
  int16_t align = 0;
  int16_t font = 0, size = 0, style = 0;
  int16_t ascent = 0, lineHeight = 12;
  std::vector<int32_t> lineStarts;   // first offset of each line
};

struct State {
  std::unordered_map<TextEditRef, std::unique_ptr<Edit>> edits;
  // Handles start above zero because NewTextEdit returns 0 for failure, and they count up, so a
  // disposed handle is not handed straight to a new record.
  TextEditRef next = 0x54000001;
};

State& state() {
  // Allocated once and not deleted, so the records can still be reached while static objects are
  // being destroyed at exit.
  static State* s = new State;
  return *s;
}

// The pointer stays good when the map grows, since the map owns each record through a unique_ptr,
// but it dangles once DisposeTextEdit erases that record.
Edit* ed(TextEditRef id) {
  auto& m = state().edits;
  auto it = m.find(id);
  return it == m.end() ? nullptr : it->second.get();
}

void closingWindow(WindowRef w) {
  DrawingPort p = GetWindowPort(w);
  for (auto& [id, e] : state().edits)
    if (e->port == p) e->port = 0;   // the record stays; it no longer draws
}
// Initialising this constant is what installs the hook.
const bool kRegistered = mantlet::windows::RegisterCloseHook(closingWindow);

// Sets the record's font in the current port.
void useFont(const Edit& e) {
  SetTextFont(e.font);
  SetTextSize(e.size);
  SetTextStyle(e.style);
}

// Expects the record's port and font to be current already. An empty or reversed range measures 0.
int32_t width(const Edit& e, int32_t from, int32_t to) {
  if (to <= from) return 0;
  return TextBytesWidth(e.text.data(), int16_t(from), int16_t(to - from));
}

// Breaks the text into lines that fit the destination's width, at spaces where possible.
void layout(Edit& e) {
  mantlet::windows::PortScope scope(e.port);
  useFont(e);
  // The first line starts at 0 even when the text is empty, so lineOf and lineEnd have a line to
  // work on.
  e.lineStarts.assign(1, 0);
  int32_t limit = e.dest.right - e.dest.left;
  int32_t n = int32_t(e.text.size());
  int32_t start = 0;
  while (start < n) {
    int32_t end = start, lastSpace = -1, x = 0;
    while (end < n && e.text[size_t(end)] != '\r') {
      int32_t w = CharacterWidth(uint8_t(e.text[size_t(end)]));
      // The test on end lets each line take at least one character, even if that character is
      // wider than the limit. Without it the outer loop would not advance.
      if (x + w > limit && end > start) break;
      if (e.text[size_t(end)] == ' ') lastSpace = end;
      x += w;
      ++end;
    }
    // With room for five characters of equal width, "aaa bbb" stops at offset 5 with the last
    // space at 3, so the next line starts at 4. A return is stepped over in the same way, and a
    // word with no space before it is split where the room ran out.
    int32_t next;
    if (end < n && e.text[size_t(end)] == '\r') next = end + 1;
    else if (end >= n) break;
    else if (lastSpace >= start) next = lastSpace + 1;
    else next = end;
    // A return at the very end pushes a start equal to the text's length, which gives the caret an
    // empty last line to stand on.
    e.lineStarts.push_back(next);
    start = next;
  }
}

int32_t lineOf(const Edit& e, int32_t offset) {
  auto it = std::upper_bound(e.lineStarts.begin(), e.lineStarts.end(), offset);
  return int32_t(it - e.lineStarts.begin()) - 1;
}

int32_t lineEnd(const Edit& e, int32_t line) {
  int32_t end = size_t(line + 1) < e.lineStarts.size() ? e.lineStarts[size_t(line + 1)]
                                                       : int32_t(e.text.size());
  // The return that ends a line belongs to it but is not drawn.
  if (end > e.lineStarts[size_t(line)] && end <= int32_t(e.text.size()) &&
      e.text[size_t(end - 1)] == '\r')
    --end;
  return end;
}

// Alignment 1 centres, -1 sets flush right and other values set flush left. In 100 pixels of room,
// a 40 pixel line starts 30 in when centred and 60 in when flush right.
int32_t lineLeft(const Edit& e, int32_t line) {
  int32_t w = width(e, e.lineStarts[size_t(line)], lineEnd(e, line));
  int32_t room = e.dest.right - e.dest.left;
  if (e.align == 1) return e.dest.left + (room - w) / 2;
  if (e.align == -1) return e.dest.right - w;
  return e.dest.left;
}

ShortPoint pointOf(const Edit& e, int32_t offset) {
  int32_t line = lineOf(e, offset);
  // An offset just after a return sits at the start of the next line.
  int32_t x = lineLeft(e, line) + width(e, e.lineStarts[size_t(line)], offset);
  int32_t y = e.dest.top + line * e.lineHeight;
  return ShortPoint{int16_t(y), int16_t(x)};
}

// Points above the text fall to the first line and points below it to the last. The division
// relies on lineHeight being at least 1, which NewTextEdit ensures.
int32_t offsetOf(const Edit& e, ShortPoint p) {
  int32_t line = (p.v - e.dest.top) / e.lineHeight;
  if (p.v < e.dest.top) line = 0;
  line = std::clamp<int32_t>(line, 0, int32_t(e.lineStarts.size()) - 1);
  int32_t start = e.lineStarts[size_t(line)], end = lineEnd(e, line);
  int32_t x = lineLeft(e, line);
  for (int32_t i = start; i < end; ++i) {
    int32_t w = CharacterWidth(uint8_t(e.text[size_t(i)]));
    // The nearer edge of a character wins. For a width of 7 the first 4 pixels give the offset
    // before it, and the rest go on to the next character.
    if (p.h < x + (w + 1) / 2) return i;
    x += w;
  }
  return end;
}

// Inverts the selection's area (or draws the caret): both undo themselves when drawn again.
void invertSelection(Edit& e) {
  int32_t a = std::min(e.selStart, e.selEnd), b = std::max(e.selStart, e.selEnd);
  if (a == b) return;
  int32_t la = lineOf(e, a), lb = lineOf(e, b);
  for (int32_t line = la; line <= lb; ++line) {
    // Only the first line starts at the selection and only the last one stops at it. Lines between
    // are inverted from their own left edge to the right edge of the destination.
    int32_t from = line == la ? a : e.lineStarts[size_t(line)];
    int32_t to = line == lb ? b : lineEnd(e, line);
    int32_t top = e.dest.top + line * e.lineHeight;
    int32_t left = lineLeft(e, line) + width(e, e.lineStarts[size_t(line)], from);
    int32_t right = line == lb ? lineLeft(e, line) + width(e, e.lineStarts[size_t(line)], to)
                               : e.dest.right;
    ShortRect r{int16_t(top), int16_t(left), int16_t(top + e.lineHeight), int16_t(right)};
    InvertRectArea(&r);
  }
}

void invertCaret(Edit& e) {
  ShortPoint p = pointOf(e, e.selStart);
  ShortRect r{p.v, int16_t(p.h - 1), int16_t(p.v + e.lineHeight), p.h};
  // The caret is the one pixel column left of the insertion point. At the view's left edge that
  // column would be clipped away, so it moves one pixel right.
  if (r.left < e.view.left) ShiftRect(&r, 1, 0);
  InvertRectArea(&r);
}

void drawAll(Edit& e, const ShortRect* area) {
  if (!IsValidDrawingPort(e.port)) return;
  mantlet::windows::PortScope scope(e.port);
  ShortRect clip = e.view;
  // An area that misses the view leaves nothing to draw.
  if (area && !IntersectRects(&clip, area, &clip)) return;
  SetClipRect(&clip);
  useFont(e);
  SetTextMode(kModeSrcOr);
  RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  SetForeColorRGB(&black);
  SetBackColorRGB(&white);
  // Erasing comes first because the text mode only adds ink, and because the inversion below must
  // start from plain text. Inverting over an old highlight would remove it.
  EraseRectArea(&clip);
  for (size_t line = 0; line < e.lineStarts.size(); ++line) {
    int32_t top = e.dest.top + int32_t(line) * e.lineHeight;
    if (top >= clip.bottom) break;
    if (top + e.lineHeight <= clip.top) continue;
    int32_t start = e.lineStarts[line], end = lineEnd(e, int32_t(line));
    MovePenTo(int16_t(lineLeft(e, int32_t(line))), int16_t(top + e.ascent));
    if (end > start) DrawTextBytes(e.text.data(), int16_t(start), int16_t(end - start));
  }
  if (e.active) {
    if (e.selStart == e.selEnd) {
      if (e.caretShown) invertCaret(e);
    } else {
      invertSelection(e);
    }
  }
}

// Inverts only if the caret is showing, since a second inversion is what removes it. Call it
// before the selection or the layout changes, or the inversion lands in another place.
void hideCaret(Edit& e) {
  if (!e.caretShown) return;
  e.caretShown = false;
  if (e.active && e.selStart == e.selEnd && IsValidDrawingPort(e.port)) {
    mantlet::windows::PortScope scope(e.port);
    SetClipRect(&e.view);
    invertCaret(e);
  }
}

// Keeps the insertion point inside the view when scrolling automatically.
void scrollToSelection(Edit& e) {
  if (!e.autoScroll) return;
  // Follows selEnd, the end that moves in a drag. With the view's bottom at 100, a line top at 96
  // and a height of 12, the destination moves up by 8.
  ShortPoint p = pointOf(e, e.selEnd);
  int32_t dv = 0;
  if (p.v < e.view.top) dv = e.view.top - p.v;
  else if (p.v + e.lineHeight > e.view.bottom) dv = e.view.bottom - (p.v + e.lineHeight);
  if (dv) ShiftRect(&e.dest, 0, int16_t(dv));
}

// Run this after an edit or a selection change. Layout precedes scrolling because pointOf reads
// the line starts, and scrolling precedes drawing because it moves the destination. Restarting the
// blink keeps the caret visible for a full interval after each change.
void changed(Edit& e) {
  mantlet::windows::PortScope scope(e.port);
  useFont(e);
  layout(e);
  scrollToSelection(e);
  e.caretShown = e.active;
  e.lastBlink = CurrentTicks();
  drawAll(e, nullptr);
}

// Expects a <= b, both inside the text, and leaves selection and layout to the caller. On an error
// the text is untouched.
LayerError replace(Edit& e, int32_t a, int32_t b, const void* text, int32_t length) {
  if (length < 0 || (length && !text)) return kErrParam;
  // Tests the resulting length, so a full text can still swap 10 selected bytes for 10 others,
  // while 11 are refused.
  if (int64_t(e.text.size()) - (b - a) + length > kMaxText) return kErrMemory;
  e.text.replace(size_t(a), size_t(b - a), static_cast<const char*>(text), size_t(length));
  return kNoErr;
}

bool isWordChar(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         c >= 0x80 || c == '_';
}

}  // namespace

extern "C" {

// Takes port, font and metrics from the current port, so set these before the call. The new record
// is inactive, and nothing is drawn yet.
TextEditRef NewTextEdit(const ShortRect* destination, const ShortRect* view) {
  (void)kRegistered;
  DrawingPort port = GetCurrentDrawingPort();
  if (!destination || !view || !IsValidDrawingPort(port)) return 0;
  auto e = std::make_unique<Edit>();
  e->id = state().next++;
  e->port = port;
  e->dest = *destination;
  e->view = *view;
  int16_t mode;
  GetTextState(&e->font, &e->size, &e->style, &mode);
  FontMetrics fm;
  GetCurrentFontMetrics(&fm);
  e->ascent = fm.ascent;
  e->lineHeight = int16_t(std::max(1, fm.ascent + fm.descent + fm.leading));
  Edit* raw = e.get();
  state().edits[raw->id] = std::move(e);
  layout(*raw);
  return raw->id;
}

void DisposeTextEdit(TextEditRef te) { state().edits.erase(te); }
bool IsValidTextEdit(TextEditRef te) { return ed(te) != nullptr; }

LayerError SetTextEditText(TextEditRef te, const void* text, int32_t length) {
  Edit* e = ed(te);
  if (!e) return kErrBadRef;
  if (length < 0 || length > kMaxText || (length && !text)) return kErrParam;
  e->text.assign(static_cast<const char*>(text), size_t(length));
  e->selStart = e->selEnd = e->anchor = length;
  changed(*e);
  return kNoErr;
}

int32_t TextEditLength(TextEditRef te) {
  Edit* e = ed(te);
  return e ? int32_t(e->text.size()) : 0;
}

// Returns the full length even when capacity cuts the copy short, so a null buffer asks for the
// size. No terminator is added.
int32_t CopyTextEditText(TextEditRef te, void* out, int32_t capacity) {
  Edit* e = ed(te);
  if (!e) return 0;
  int32_t n = int32_t(e->text.size());
  if (out && capacity > 0) std::memcpy(out, e->text.data(), size_t(std::min(n, capacity)));
  return n;
}

// Inserts in front of the selection and moves it along, so the same characters stay selected.
// Inserting 3 bytes before a selection of 2 to 4 leaves 5 to 7.
LayerError TextEditInsert(TextEditRef te, const void* text, int32_t length) {
  Edit* e = ed(te);
  if (!e) return kErrBadRef;
  int32_t a = std::min(e->selStart, e->selEnd);
  LayerError err = replace(*e, a, a, text, length);
  if (err) return err;
  e->selStart += length;
  e->selEnd += length;
  e->anchor += length;
  changed(*e);
  return kNoErr;
}

LayerError TextEditReplaceSelection(TextEditRef te, const void* text, int32_t length) {
  Edit* e = ed(te);
  if (!e) return kErrBadRef;
  int32_t a = std::min(e->selStart, e->selEnd), b = std::max(e->selStart, e->selEnd);
  LayerError err = replace(*e, a, b, text, length);
  if (err) return err;
  e->selStart = e->selEnd = e->anchor = a + length;
  changed(*e);
  return kNoErr;
}

void SetTextEditSelection(TextEditRef te, int32_t start, int32_t end) {
  Edit* e = ed(te);
  if (!e) return;
  int32_t n = int32_t(e->text.size());
  e->selStart = e->anchor = std::clamp(start, 0, n);
  e->selEnd = std::clamp(end, 0, n);
  changed(*e);
}

void GetTextEditSelection(TextEditRef te, int32_t* start, int32_t* end) {
  Edit* e = ed(te);
  int32_t a = e ? std::min(e->selStart, e->selEnd) : 0;
  int32_t b = e ? std::max(e->selStart, e->selEnd) : 0;
  if (start) *start = a;
  if (end) *end = b;
}

// The oversized end is clamped to the text's length.
void TextEditSelectAll(TextEditRef te) { SetTextEditSelection(te, 0, kMaxText); }

void TextEditClick(TextEditRef te, ShortPoint local, bool extend) {
  Edit* e = ed(te);
  if (!e) return;
  mantlet::windows::PortScope measuring(e->port);
  useFont(*e);
  hideCaret(*e);
  int32_t at = offsetOf(*e, local);
  uint32_t now = CurrentTicks();
  // Unsigned subtraction keeps the interval right when the tick count wraps.
  bool twice = now - e->lastClickTicks <= DoubleClickInterval() &&
               std::abs(local.h - e->lastClick.h) <= 4 && std::abs(local.v - e->lastClick.v) <= 4;
  e->lastClickTicks = now;
  e->lastClick = local;
  if (twice && !extend) {
    // Grows both ways from the click over word characters. In "foo bar" a double click at offset 5
    // selects 4 to 7.
    int32_t a = at, b = at, n = int32_t(e->text.size());
    while (a > 0 && isWordChar(uint8_t(e->text[size_t(a - 1)]))) --a;
    while (b < n && isWordChar(uint8_t(e->text[size_t(b)]))) ++b;
    e->selStart = e->anchor = a;
    e->selEnd = b;
    changed(*e);
    return;
  }
  if (extend) {
    // The anchor is the end of the selection farther from the click.
    int32_t a = std::min(e->selStart, e->selEnd), b = std::max(e->selStart, e->selEnd);
    // With 5 to 9 selected, a click at 2 keeps 9 as the anchor and selects back to 2. A tie also
    // keeps the later end.
    e->anchor = std::abs(at - a) > std::abs(at - b) ? a : b;
  } else {
    e->anchor = at;
  }
  e->selStart = e->anchor;
  e->selEnd = at;
  changed(*e);
  // The selection follows the mouse while the button is held.
  while (MouseStillDown()) {
    ShortPoint g;
    GetGlobalMouseLocation(&g);
    GlobalPointToLocal(&g);
    int32_t to = offsetOf(*e, g);
    // Redraws only when the offset moves. When automatic scrolling has shifted the destination,
    // the same mouse position can give a new offset on the next pass.
    if (to != e->selEnd) {
      e->selEnd = to;
      changed(*e);
    }
    // Looked up again because the record may have been disposed of during the loop.
    e = ed(te);
    if (!e) return;
  }
}

bool TextEditKey(TextEditRef te, uint8_t ch) {
  Edit* e = ed(te);
  if (!e) return false;
  int32_t a = std::min(e->selStart, e->selEnd), b = std::max(e->selStart, e->selEnd);
  int32_t n = int32_t(e->text.size());
  mantlet::windows::PortScope measuring(e->port);
  useFont(*e);
  hideCaret(*e);
  switch (ch) {
    case 8:
      // With no selection, the range is widened to the one character before the caret; at the
      // start of the text it stays empty and nothing is erased.
      if (a == b && a > 0) --a;
      e->text.erase(size_t(a), size_t(b - a));
      e->selStart = e->selEnd = e->anchor = a;
      break;
    case 127:
      if (a == b && b < n) ++b;
      e->text.erase(size_t(a), size_t(b - a));
      e->selStart = e->selEnd = e->anchor = a;
      break;
    case 28:
      // A selection collapses to its near edge without a further step; only a bare caret moves by
      // one.
      e->selStart = e->selEnd = e->anchor = a == b && a > 0 ? a - 1 : a;
      break;
    case 29:
      e->selStart = e->selEnd = e->anchor = a == b && b < n ? b + 1 : b;
      break;
    case 30:
    case 31: {
      ShortPoint p = pointOf(*e, e->selEnd);
      p.v = int16_t(p.v + (ch == 30 ? -e->lineHeight : e->lineHeight) + e->lineHeight / 2);
      // Up from the first line goes to the start of the text, and down from the last line to its
      // end.
      int32_t to = (ch == 30 && lineOf(*e, e->selEnd) == 0) ? 0 : offsetOf(*e, p);
      if (ch == 31 && lineOf(*e, e->selEnd) == int32_t(e->lineStarts.size()) - 1) to = n;
      e->selStart = e->selEnd = e->anchor = to;
      break;
    }
    default:
      // Control characters other than return and tab are not text; false tells the caller that the
      // key was not used.
      if (ch < 32 && ch != '\r' && ch != '\t') return false;
      if (replace(*e, a, b, &ch, 1) != kNoErr) return false;
      e->selStart = e->selEnd = e->anchor = a + 1;
      break;
  }
  changed(*e);
  return true;
}

LayerError TextEditCopy(TextEditRef te) {
  Edit* e = ed(te);
  if (!e) return kErrBadRef;
  int32_t a = std::min(e->selStart, e->selEnd), b = std::max(e->selStart, e->selEnd);
  // An empty selection leaves the clipboard as it was.
  if (a == b) return kNoErr;
  LayerError err = ClearClipboard();
  if (err) return err;
  return WriteClipboardData(b - a, kText, e->text.data() + a);
}

LayerError TextEditCut(TextEditRef te) {
  LayerError err = TextEditCopy(te);
  // The text is removed only after the copy has succeeded.
  if (err) return err;
  TextEditClear(te);
  return kNoErr;
}

LayerError TextEditPaste(TextEditRef te) {
  Edit* e = ed(te);
  if (!e) return kErrBadRef;
  // The first read, without a block, gets the size to allocate, or a negative error code.
  int32_t n = ReadClipboardData(0, kText);
  if (n < 0) return LayerError(n);
  BlockHandle h = AllocRelocatableBlock(n);
  if (!h) return kErrMemory;
  int32_t got = ReadClipboardData(h, kText);
  LayerError err = got < 0 ? LayerError(got) : LayerError(kNoErr);
  if (!err) {
    // The inner scope ends the lock before the block is freed, and holds it while the bytes are
    // being copied into the text.
    BlockLock lock(h);
    err = TextEditReplaceSelection(te, lock.bytes(), got);
  }
  FreeRelocatableBlock(h);
  return err;
}

void TextEditClear(TextEditRef te) { TextEditReplaceSelection(te, "", 0); }

// Needs to be called repeatedly for the caret to blink. Each due call flips the flag and inverts
// the caret once, so the two stay in step.
void TextEditIdle(TextEditRef te) {
  Edit* e = ed(te);
  if (!e || !e->active || e->selStart != e->selEnd) return;
  uint32_t now = CurrentTicks();
  if (now - e->lastBlink < CaretBlinkInterval()) return;
  e->lastBlink = now;
  e->caretShown = !e->caretShown;
  if (!IsValidDrawingPort(e->port)) return;
  mantlet::windows::PortScope scope(e->port);
  SetClipRect(&e->view);
  invertCaret(*e);
}

bool TextEditCaretShown(TextEditRef te) {
  Edit* e = ed(te);
  // The selection is tested too, because changed sets caretShown even when a range is selected.
  return e && e->active && e->caretShown && e->selStart == e->selEnd;
}

void TextEditUpdate(TextEditRef te, const ShortRect* r) {
  if (Edit* e = ed(te)) drawAll(*e, r);
}

void TextEditActivate(TextEditRef te) {
  Edit* e = ed(te);
  if (!e || e->active) return;
  // Set before drawing, since drawAll shows the selection or caret only for an active record.
  e->active = true;
  e->caretShown = true;
  e->lastBlink = CurrentTicks();
  drawAll(*e, nullptr);
}

void TextEditDeactivate(TextEditRef te) {
  Edit* e = ed(te);
  if (!e || !e->active) return;
  e->active = false;
  e->caretShown = false;
  drawAll(*e, nullptr);
}

bool TextEditIsActive(TextEditRef te) {
  Edit* e = ed(te);
  return e && e->active;
}

void GetTextEditRects(TextEditRef te, ShortRect* destination, ShortRect* view) {
  Edit* e = ed(te);
  // The destination includes any shift made by automatic scrolling.
  if (destination) *destination = e ? e->dest : ShortRect{0, 0, 0, 0};
  if (view) *view = e ? e->view : ShortRect{0, 0, 0, 0};
}

void SetTextEditRects(TextEditRef te, const ShortRect* destination, const ShortRect* view) {
  Edit* e = ed(te);
  if (!e) return;
  if (destination) e->dest = *destination;
  if (view) e->view = *view;
  // Breaks the lines for the new width but does not redraw.
  layout(*e);
}

void SetTextEditAutoScroll(TextEditRef te, bool on) {
  if (Edit* e = ed(te)) e->autoScroll = on;
}

void SetTextEditAlignment(TextEditRef te, int16_t alignment) {
  // Line breaks do not depend on alignment, so no new layout is needed; lineLeft reads the value
  // at the next drawing.
  if (Edit* e = ed(te)) e->align = alignment;
}

int32_t TextEditLineCount(TextEditRef te) {
  Edit* e = ed(te);
  // Empty text counts as one line, and a final return adds an empty one, so "a" followed by a
  // return gives 2.
  return e ? int32_t(e->lineStarts.size()) : 0;
}

int16_t TextEditLineHeight(TextEditRef te) {
  Edit* e = ed(te);
  return e ? e->lineHeight : 0;
}

void TextEditPointOfOffset(TextEditRef te, int32_t offset, ShortPoint* p) {
  Edit* e = ed(te);
  if (!e || !p) return;
  mantlet::windows::PortScope scope(e->port);
  useFont(*e);
  *p = pointOf(*e, std::clamp<int32_t>(offset, 0, int32_t(e->text.size())));
}

int32_t TextEditOffsetOfPoint(TextEditRef te, ShortPoint p) {
  Edit* e = ed(te);
  if (!e) return 0;
  // offsetOf measures characters in the current port, so the record's port and font are selected
  // first.
  mantlet::windows::PortScope scope(e->port);
  useFont(*e);
  return offsetOf(*e, p);
}

}  // extern "C"
