// Forkwell's button and cursor areas.
//
// A button's state is one relocatable block of 286 bytes whose handle the host keeps in the
// area's variable: kind (+0, native four-char code), icon name (+4, 256 bytes), six ids (+260),
// mode (+272), bounds (+274), needsRedraw (+282), tracks (+283), clicked (+284), a spare byte.
#include "plugins/forkwell/areas.h"

#include <cstring>

#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/graphics_picture.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "host/mantlet/text.h"
#include "host/mantlet/windows.h"
#include "plugins/forkwell/icon_drawing.h"
#include "well/byte_order.h"

namespace forkwell {

namespace {

// The size also identifies a button: valid() accepts only blocks of exactly this length, so a new
// field must change this number along with the offsets.
constexpr int32_t kButtonSize = 286;
constexpr int32_t kKindOffset = 0;
constexpr int32_t kNameOffset = 4;
constexpr int32_t kIdsOffset = 260;
constexpr int32_t kModeOffset = 272;
constexpr int32_t kBoundsOffset = 274;
constexpr int32_t kRedrawOffset = 282;
constexpr int32_t kTracksOffset = 283;
constexpr int32_t kClickedOffset = 284;
// A Pascal string of length zero, used in place of a null name so that code below can read name[0]
// without a test.
const uint8_t kEmpty[1] = {0};

// Field access to a button block; a handle that is not a button block reads as zeros and takes
// no writes.
struct Button {
  // Only the handle is held here, so copies of a Button share one block and the setters can be
  // const.
  BlockHandle h = 0;
  bool valid() const { return h && GetRelocatableBlockSize(h) == kButtonSize; }
  // The address is fetched anew for each access because the block is relocatable; don't keep it
  // across calls that may move memory. There is no check here, so callers test valid() first.
  uint8_t* at(int32_t offset) const { return static_cast<uint8_t*>(BlockData(h)) + offset; }
  template <typename T>
  T get(int32_t offset) const {
    T v{};
    if (valid()) memcpy(&v, at(offset), sizeof v);
    return v;
  }
  template <typename T>
  void set(int32_t offset, T v) const {
    if (valid()) memcpy(at(offset), &v, sizeof v);
  }
  FourCharCode kind() const { return get<FourCharCode>(kKindOffset); }
  void setKind(FourCharCode k) const { set(kKindOffset, k); }
  // i runs from 0 to 5. Picture buttons draw from ids 0 to 2, chosen by screen depth; icon buttons
  // keep the icon in id 0 and a second id for tracking in id 3.
  int16_t id(int i) const { return get<int16_t>(kIdsOffset + 2 * i); }
  void setId(int i, int16_t v) const { set(kIdsOffset + 2 * i, v); }
  int16_t mode() const { return get<int16_t>(kModeOffset); }
  ShortRect bounds() const { return get<ShortRect>(kBoundsOffset); }
  void setBounds(const ShortRect* r) const {
    // A null rectangle keeps the bounds stored earlier.
    if (r) set(kBoundsOffset, *r);
  }
  bool flag(int32_t offset) const { return get<uint8_t>(offset) != 0; }
  void setFlag(int32_t offset, bool v) const { set(offset, uint8_t(v ? 1 : 0)); }
  // out needs room for 256 bytes, the length byte and up to 255 characters. It becomes an empty
  // string when there is no valid block.
  void iconName(uint8_t* out) const {
    out[0] = 0;
    if (valid()) memcpy(out, at(kNameOffset), size_t(*at(kNameOffset)) + 1);
  }
  void setIconName(const uint8_t* name) const {
    if (valid()) memcpy(at(kNameOffset), name, size_t(name[0]) + 1);
  }
};

// The button of the variable, made when the variable holds none. A variable that holds another
// block is left alone and gives no button.
Button ButtonOfVariable(int32_t* variable, bool iconButton, const uint8_t* areaName) {
  Button b{variable ? BlockHandle(*variable) : 0};
  if (!variable || *variable != 0) return b;
  BlockHandle h = AllocZeroedRelocatableBlock(kButtonSize);
  // When allocation fails the variable stays 0, so the button given back is not valid and a later
  // call tries again.
  if (!h) return b;
  *variable = int32_t(h);
  b.h = h;
  // An icon button starts with the blank kind, which tells ResolveIconKind to search all its icon
  // types. A picture button starts with the same picture in all six ids, so it looks alike at
  // every depth until its properties are set.
  if (iconButton) {
    b.setKind(kBlankKind);
  } else {
    int16_t id = areaName ? IdOfNamedResource(FourCC("PICT"), areaName) : int16_t(0);
    for (int i = 0; i < 6; ++i) b.setId(i, id);
  }
  // Flagged for redraw from the start, so an idle event draws the button even if no update comes
  // first.
  b.setFlag(kRedrawOffset, true);
  b.setFlag(kTracksOffset, true);
  return b;
}

// FindResourceByIdOrName: by id first and by name when that fails, or by name then id for id 0.
bool FindResourceByIdOrName(FourCharCode type, int16_t* id, uint8_t* name) {
  // id and name go both ways: on success they are overwritten with those of the resource found, so
  // name needs 256 bytes; on failure they are unchanged. With id 0 only the name is tried.
  if (*id == 0 && name[0] == 0) return false;
  NoAutoLoad off;
  BlockHandle r = 0;
  if (*id != 0) {
    r = FindResourceByIdAllFiles(type, *id);
    if (!r && name[0] > 0) r = FindResourceByNameAllFiles(type, name);
  } else {
    r = FindResourceByNameAllFiles(type, name);
  }
  if (!r) return false;
  GetResourceIdTypeAndName(r, id, nullptr, name);
  return true;
}

void ResolveIconKind(const Button& b, const uint8_t* areaName) {
  uint8_t name[256];
  b.iconName(name);
  // The name stored in the block wins; the area's own name serves only when the block has none.
  if (name[0] == 0 && areaName) memcpy(name, areaName, size_t(areaName[0]) + 1);
  int16_t id = b.id(0);
  if (id == 0 && name[0] == 0) return;
  FourCharCode kind = b.kind();
  // Once the kind is known only that type is searched, and a miss keeps the id as it was.
  if (kind != kBlankKind) {
    if (FindResourceByIdOrName(kind, &id, name)) b.setId(0, id);
    return;
  }
  // The first type that has the icon wins, so a colour 'cicn' is taken before an 'ICN#' or 'ICON'
  // of the same id or name. If none has it the kind stays blank and the next call searches again.
  static const FourCharCode kKinds[3] = {FourCC("cicn"), FourCC("ICN#"), FourCC("ICON")};
  for (FourCharCode k : kKinds) {
    int16_t tryId = id;
    uint8_t tryName[256];
    memcpy(tryName, name, size_t(name[0]) + 1);
    if (FindResourceByIdOrName(k, &tryId, tryName)) {
      b.setKind(k);
      b.setId(0, tryId);
      return;
    }
  }
}

void DrawIconButton(const Button& b) {
  FourCharCode kind = b.kind();
  ShortRect r = b.bounds();
  if (kind != kBlankKind && kind != 0) {
    LayerError e = DrawIconOfKind(&r, b.mode(), b.id(0), kind);
    // A failed draw shows its error number as the label in the button's place.
    if (e != 0) {
      uint8_t text[256];
      NumberToDecimalString(e, text);
      DrawAreaLabel(&r, text);
    }
  }
  // Cleared even when nothing was drawn, so idle events do not keep trying.
  b.setFlag(kRedrawOffset, false);
}

void DrawPictureButton(const Button& b) {
  int16_t depth = ScreenDepth();
  // Depths below 4 use id 0, depths 4 to 7 use id 1 and deeper screens id 2: a 1-bit screen takes
  // the first, a 32-bit one the third. An id of 0 draws nothing; the other ids are not tried
  // instead.
  int16_t id = b.id(depth < 4 ? 0 : depth < 8 ? 1 : 2);
  if (id != 0) {
    BlockHandle picture = FindResourceByIdAllFiles(FourCC("PICT"), id);
    ShortRect frame;
    if (picture && GetPictureFrame(picture, &frame) == 0) {
      ShortRect bounds = b.bounds();
      // The picture keeps its own size and is placed at the top left of the bounds. A frame of top
      // 10, left 20, bottom 42, right 84 in bounds starting at top 100, left 50 is drawn down to
      // 132 and across to 114.
      ShortRect r{bounds.top, bounds.left, int16_t(bounds.top + frame.bottom - frame.top),
                  int16_t(bounds.left + frame.right - frame.left)};
      DrawPictureInRect(picture, &r);
    }
    if (picture) ReleaseResourceMemory(picture);
  }
  b.setFlag(kRedrawOffset, false);
}

void Reply(AreaEvent* event, int32_t reply) { event->message = reply; }

}  // namespace

void PictureButtonArea(void** params) {
  AreaEvent* event = static_cast<AreaEvent*>(params[0]);
  const ShortRect* rect = static_cast<const ShortRect*>(params[1]);
  const uint8_t* name = params[2] ? static_cast<const uint8_t*>(params[2]) : kEmpty;
  int32_t* variable = static_cast<int32_t*>(params[3]);
  if (!event) return;
  Button b{variable ? BlockHandle(*variable) : 0};
  switch (event->what) {
    case kAreaCreate:
      // Taken again from the variable, since the block may only now have been made.
      b = ButtonOfVariable(variable, false, name);
      b.setBounds(rect);
      break;
    case kAreaIdle:
      if (b.flag(kRedrawOffset)) DrawPictureButton(b);
      break;
    case kAreaUpdate:
      b.setBounds(rect);
      DrawPictureButton(b);
      break;
    case kAreaMouseDown:
      b.setBounds(rect);
      if (b.flag(kTracksOffset)) {
        // The result of the tracking is kept in the block, where ButtonClickedCommand reads it
        // later. Without a rectangle there is no tracking and no click.
        b.setFlag(kClickedOffset, rect && TrackInvert(rect));
      } else {
        b.setFlag(kClickedOffset, false);
        b.setFlag(kRedrawOffset, false);
        Reply(event, kReplyNotUsed);
      }
      break;
    case kAreaCursor: ShowArrowCursor(); break;
    case kAreaDesignMode: {
      if (!rect) break;
      // Design mode works from the area's name alone, not the button block, and fits the picture
      // to the whole area instead of keeping its size.
      BlockHandle picture = FindResourceByNameAllFiles(FourCC("PICT"), name);
      if (picture)
        DrawPictureInRect(picture, rect);
      else
        DrawAreaLabel(rect, name);
      Reply(event, kReplyDesignDrawn);
      break;
    }
    default: Reply(event, kReplyNotUsed); break;
  }
}

void IconButtonArea(void** params) {
  AreaEvent* event = static_cast<AreaEvent*>(params[0]);
  const ShortRect* rect = static_cast<const ShortRect*>(params[1]);
  const uint8_t* name = params[2] ? static_cast<const uint8_t*>(params[2]) : kEmpty;
  int32_t* variable = static_cast<int32_t*>(params[3]);
  if (!event) return;
  Button b{variable ? BlockHandle(*variable) : 0};
  switch (event->what) {
    case kAreaCreate:
      b = ButtonOfVariable(variable, true, name);
      ResolveIconKind(b, name);
      // Must follow ResolveIconKind, which may change id 0. Tracking then uses the same icon until
      // the properties command names another.
      b.setId(3, b.id(0));
      b.setBounds(rect);
      break;
    case kAreaIdle:
      if (b.flag(kRedrawOffset)) {
        // Resolved again before drawing, so an icon that was not found at creation gets another
        // chance.
        ResolveIconKind(b, name);
        DrawIconButton(b);
      }
      break;
    case kAreaUpdate:
      b.setBounds(rect);
      ResolveIconKind(b, name);
      DrawIconButton(b);
      break;
    case kAreaMouseDown:
      b.setBounds(rect);
      // A button in mode 1 is not tracked, whatever its tracks flag says, and a press on it clears
      // the click.
      if (b.flag(kTracksOffset) && b.mode() != 1) {
        ShortRect r = b.bounds();
        b.setFlag(kClickedOffset, TrackIcon(&r, b.mode(), b.id(3), b.id(0), b.kind()));
      } else {
        b.setFlag(kClickedOffset, false);
      }
      break;
    case kAreaCursor: ShowArrowCursor(); break;
    case kAreaDesignMode: {
      if (!rect) break;
      int16_t id = 0;
      FourCharCode kind = 0;
      static const FourCharCode kKinds[3] = {FourCC("cicn"), FourCC("ICN#"), FourCC("ICON")};
      for (FourCharCode k : kKinds) {
        int16_t tryId = 0;
        uint8_t tryName[256];
        memcpy(tryName, name, size_t(name[0]) + 1);
        if (FindResourceByIdOrName(k, &tryId, tryName)) {
          kind = k;
          id = tryId;
          break;
        }
      }
      // A kind of 0 means that no type had an icon of this name.
      if (kind) {
        DrawIconOfKind(rect, 0, id, kind);
      } else {
        DrawAreaLabel(rect, name);
        MovePenTo(int16_t(rect->left + 2), int16_t(rect->top + 24));
        // The first byte is the length and must match the six characters after it.
        const uint8_t unknown[] = {6, '?', '?', '?', '?', ':', ' '};
        DrawPascalString(unknown);
      }
      Reply(event, kReplyDesignDrawn);
      break;
    }
    default: Reply(event, kReplyNotUsed); break;
  }
}

void CursorArea(void** params) {
  AreaEvent* event = static_cast<AreaEvent*>(params[0]);
  const ShortRect* rect = static_cast<const ShortRect*>(params[1]);
  const uint8_t* name = params[2] ? static_cast<const uint8_t*>(params[2]) : kEmpty;
  if (!event) return;
  switch (event->what) {
    case kAreaIdle: break;
    // With id 0 the cursor is found by the area's name; an empty name gives the arrow.
    case kAreaCursor: SetCursorByIdOrName(0, name); break;
    case kAreaDesignMode: {
      if (!rect) break;
      uint8_t label[256];
      const char prefix[] = "Cursor: ";
      label[0] = uint8_t(sizeof prefix - 1);
      memcpy(label + 1, prefix, sizeof prefix - 1);
      int n = name[0];
      // The prefix takes 8 of the 255 characters a Pascal string can hold, so at most 247 of the
      // name are added and the length byte cannot wrap.
      if (n > 255 - label[0]) n = 255 - label[0];
      memcpy(label + 1 + label[0], name + 1, size_t(n));
      label[0] = uint8_t(label[0] + n);
      DrawAreaLabel(rect, label);
      Reply(event, kReplyDesignDrawn);
      break;
    }
    default: Reply(event, kReplyNotUsed); break;
  }
}

void PictureButtonPropertiesCommand(const Params& p) {
  int32_t* variable = p.LongintOut(1);
  // This may run before the area's create event: the block is made here, and the create event then
  // finds it in the variable and keeps these settings.
  Button b = ButtonOfVariable(variable, false, nullptr);
  if (!b.valid()) return;
  b.setId(0, p.Integer(2));
  b.setId(1, p.Integer(3));
  b.setId(2, p.Integer(4));
  b.setFlag(kTracksOffset, p.Boolean(5));
  b.setFlag(kRedrawOffset, true);
}

void IconButtonPropertiesCommand(const Params& p) {
  int32_t* variable = p.LongintOut(1);
  Button b = ButtonOfVariable(variable, true, nullptr);
  if (!b.valid()) return;
  const uint8_t* kind = p.String(2);
  // A string shorter than four characters is no type and leaves the kind as it was.
  if (kind[0] >= 4) b.setKind(TypeOfString(kind));
  b.setId(0, p.Integer(3));
  b.setIconName(p.String(4));
  // Needs the kind, id and name stored above, and may replace id 0, so id 3 is copied from it only
  // afterwards.
  ResolveIconKind(b, nullptr);
  b.set(kModeOffset, p.Integer(5));
  b.setId(3, b.id(0));
  int16_t tracking = p.Integer(6);
  b.setFlag(kTracksOffset, tracking != 0);
  // Tracking 0 turns tracking off and 1 tracks with the button's own icon; other values are the id
  // for tracking. Icon 200 with tracking 128 leaves 200 in id 0 and 128 in id 3.
  if (tracking != 0 && tracking != 1) b.setId(3, tracking);
  b.setFlag(kRedrawOffset, true);
  ShortRect r = b.bounds();
  AddRectToUpdate(&r);
}

bool ButtonClickedCommand(const Params& p) {
  int32_t* variable = p.LongintOut(1);
  if (!variable) return false;
  Button b{BlockHandle(*variable)};
  // Reading does not reset the flag: it keeps its value until another mouse-down sets it. A
  // variable without a button answers false.
  return b.flag(kClickedOffset);
}

void RedrawIconButtonCommand(const Params& p) {
  int32_t* variable = p.LongintOut(1);
  if (!variable) return;
  Button b{BlockHandle(*variable)};
  if (!b.valid()) return;
  ShortRect r = b.bounds();
  // Draws at once with the kind and id already resolved, and leaves the redraw flag as it is.
  DrawIconOfKind(&r, b.mode(), b.id(0), b.kind());
}

void SetCursorByIdOrName(int16_t id, const uint8_t* name) {
  uint8_t wanted[256];
  // The lookup overwrites the name it is given, so it works on a copy and the caller's name stays
  // whole for the 'CURS' search below.
  memcpy(wanted, name, size_t(name[0]) + 1);
  if (id == 0 && wanted[0] == 0) {
    ShowArrowCursor();
    return;
  }
  // A copy for the same reason: id must still hold the caller's number if no colour cursor is
  // found.
  int16_t colorId = id;
  if (FindResourceByIdOrName(FourCC("crsr"), &colorId, wanted)) {
    CursorImage* cursor = LoadColorCursor(colorId);
    if (!cursor) return;
    SetColorCursor(cursor);
    FreeColorCursor(cursor);
    return;
  }
  // Without a 'crsr' the plain cursor is tried by id, then by name, and the arrow is the last
  // resort.
  BlockHandle cursor = id != 0 ? LoadCursorResource(id) : 0;
  if (!cursor && name[0] > 0) cursor = FindResourceByNameAllFiles(FourCC("CURS"), name);
  if (cursor)
    SetCursorShape(cursor);
  else
    ShowArrowCursor();
}

}  // namespace forkwell
