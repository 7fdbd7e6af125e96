// Icons and cursors from their resource layouts, and drawing them.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "host/mantlet/graphics_icons.h"
#include "runtime/mantlet/graphics/gfx.h"

namespace mantlet::gfx {
// Decodes icon and cursor resources into pixel maps and 32-bit pixels, and draws icons into the
// current port through the CopyBits calls. Resource fields are big-endian and are assembled byte
// by byte, with sizes and offsets checked before the data behind them is read. Decoded colour
// icons live in a shared store, keyed by the pointer handed out, until FreeColorIcon. A single
// current cursor is shared by the calls that set and read it, and they pass it by copy.
void standardTable(int depth, bool gray, ColorTable* t);
}

using namespace mantlet::gfx;

namespace {

// Works at any alignment and on any host byte order, which matters because resource offsets may be
// odd.
uint32_t be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t be32(const uint8_t* p) { return (be16(p) << 16) | be16(p + 2); }
int16_t bes16(const uint8_t* p) { return int16_t(be16(p)); }

// The map only points at base, so the bits must outlive it. The const is cast away because the
// map's field is not const; the map is meant as a source or mask.
PixelMap oneBit(const void* base, int32_t rowBytes, int16_t w, int16_t h) {
  PixelMap m{};
  m.baseAddress = const_cast<void*>(base);
  m.rowBytes = rowBytes;
  m.bounds = ShortRect{0, 0, h, w};
  m.pixelSize = 1;
  m.componentSize = 1;
  m.componentCount = 1;
  return m;
}

// The pattern looks of the dimmed modes, standing in for the host's patterns A, B and C.
const Pattern kPatA{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
const Pattern kPatB{{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}};
// The exact complement of kPatB: six bits of eight set in each row instead of two.
const Pattern kPatC{{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}};

// ColorIcon plus the storage its maps point into.
struct ColorIconStore {
  // Its address is both the key in iconStores and the pointer callers hold, so a store must stay
  // where it was allocated.
  ColorIcon icon;
  // The icon's maps point into these vectors, so they must not be resized once the maps are made.
  std::vector<uint8_t> maskBits, iconBits;
  std::vector<uint32_t> pixels;
};

// Allocated once and deliberately left undestroyed, so icons can still be freed while other static
// objects are being torn down at exit.
std::map<const ColorIcon*, std::unique_ptr<ColorIconStore>>& iconStores() {
  static auto* m = new std::map<const ColorIcon*, std::unique_ptr<ColorIconStore>>;
  return *m;
}

}  // namespace

extern "C" {

void PlotIconInRect(const ShortRect* r, BlockHandle icon) {
  Port* p = current();
  // 128 bytes are 32 rows of 4; a longer block is accepted and the rest ignored.
  if (!p || !r || GetRelocatableBlockSize(icon) < 128) return;
  if (logging()) logRectCall("PlotIcon", r);
  // Copied out first: the icon's block may move while we draw.
  std::vector<uint8_t> bits(static_cast<uint8_t*>(BlockData(icon)), static_cast<uint8_t*>(BlockData(icon)) + 128);
  PixelMap m = oneBit(bits.data(), 4, 32, 32);
  ShortRect src{0, 0, 32, 32};
  CopyBitsWithMode(&m, &p->map, &src, r, kModeSrcCopy, 0);
}

// Every check that can fail comes before the pen and colours are changed, so an error return
// leaves the port as it was.
LayerError PlotIconFamilyInRect(const ShortRect* r, BlockHandle icnData, BlockHandle colorData,
                                int16_t colorDepth, int16_t mode) {
  Port* p = current();
  if (!p || !r) return kErrParam;
  // The block holds the one-bit image in its first 128 bytes and the mask in the next 128.
  if (GetRelocatableBlockSize(icnData) < 256) return kErrParam;
  std::vector<uint8_t> icn(static_cast<uint8_t*>(BlockData(icnData)), static_cast<uint8_t*>(BlockData(icnData)) + 256);
  PixelMap image = oneBit(icn.data(), 4, 32, 32);
  PixelMap mask = oneBit(icn.data() + 128, 4, 32, 32);
  std::vector<uint8_t> color;
  // Without colour data, or at another depth, the one-bit image is drawn instead. Colour data
  // needs 512 bytes at depth 4 and 1024 at depth 8.
  if (colorData && (colorDepth == 4 || colorDepth == 8)) {
    int32_t need = 32 * 32 * colorDepth / 8;
    if (GetRelocatableBlockSize(colorData) < need) return kErrParam;
    color.assign(static_cast<uint8_t*>(BlockData(colorData)), static_cast<uint8_t*>(BlockData(colorData)) + need);
    // The colour pointer stays null, so the copy falls back to the standard table of that depth.
    image = PixelMap{};
    image.baseAddress = color.data();
    image.rowBytes = 4 * colorDepth;
    image.bounds = ShortRect{0, 0, 32, 32};
    image.pixelSize = colorDepth;
    image.componentSize = colorDepth;
    image.componentCount = 1;
  }
  ShortRect b{0, 0, 32, 32};
  PenState pen;
  SavePenState(&pen);
  RGBColor fore = p->fore, back = p->back;
  RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  // One-bit images and masks are drawn in the port's colours, so these are set to black on white
  // for the duration.
  SetForeColorRGB(&black);
  SetBackColorRGB(&white);
  int16_t low = int16_t(mode & 0x3FFF);
  const PixelMap* dst = &p->map;
  // Painting the same pattern twice in xor mode restores what was there, unless something changed
  // the pixels in between. The dimmed modes rest on this.
  auto paintWith = [&](const Pattern& pat) {
    SetPenMode(kModePatXor);
    SetPenPattern(&pat);
    PaintRectWithPen(r);
  };
  // Modes 0 to 3 choose the look, and adding 0x4000 asks for the gray tint as well: 0x4002 is look
  // 2 plus tint. Other values draw no icon yet still return kNoErr.
  switch (mode >= 0x4000 ? (low <= 3 ? low : -1) : (mode <= 3 ? mode : -1)) {
    case 0: CopyBitsThroughMask(&image, &mask, dst, &b, &b, r); break;
    case 1:
      paintWith(kPatA);
      CopyBitsWithMode(&mask, dst, &b, r, kModeSrcBic, 0);
      paintWith(kPatB);
      ResetPen();
      CopyBitsWithMode(&image, dst, &b, r, kModeSrcOr, 0);
      paintWith(kPatB);
      break;
    case 2:
      // Outside the mask the two kPatC passes cancel out. Inside it, the shape is cleared between
      // them, so the second pass leaves the pattern there, and the image is then drawn over it.
      paintWith(kPatC);
      CopyBitsWithMode(&mask, dst, &b, r, kModeSrcBic, 0);
      paintWith(kPatC);
      ResetPen();
      CopyBitsWithMode(&image, dst, &b, r, kModeSrcOr, 0);
      break;
    case 3:
      // The same steps as look 2 without the image, leaving only a patterned silhouette.
      paintWith(kPatC);
      CopyBitsWithMode(&mask, dst, &b, r, kModeSrcBic, 0);
      paintWith(kPatC);
      ResetPen();
      break;
    default: break;
  }
  if (mode >= 0x4000) {
    ResetPen();
    RGBColor gray{0x9999, 0x9999, 0x9999};
    SetForeColorRGB(&gray);
    // The mask serves as source and mask at once, which keeps the tint inside the icon's shape.
    CopyBitsThroughDeepMask(&mask, &mask, dst, &b, &b, r, kModeNotSrcOr, 0);
  }
  p->fore = fore;
  p->back = back;
  RestorePenState(&pen);
  return kNoErr;
}

// Returns null for malformed data. The result owns copies of everything, so the caller may release
// the bytes at once; it must be given back with FreeColorIcon.
ColorIcon* ColorIconFromData(const void* bytes, int32_t size) {
  // Pixel map (50), mask bitmap (14), icon bitmap (14), data handle (4), then the mask and
  // icon bits, the colour table and the pixels.
  const uint8_t* d = static_cast<const uint8_t*>(bytes);
  // 82 is the fixed part, 50 + 14 + 14 + 4; the mask bits start right after it.
  if (!d || size < 82) return nullptr;
  int32_t pixRowBytes = int32_t(be16(d + 4) & 0x3FFF);
  ShortRect pb{bes16(d + 6), bes16(d + 8), bes16(d + 10), bes16(d + 12)};
  int16_t pixelSize = bes16(d + 32);
  int32_t maskRowBytes = int32_t(be16(d + 54));
  ShortRect mb{bes16(d + 56), bes16(d + 58), bes16(d + 60), bes16(d + 62)};
  int32_t iconRowBytes = int32_t(be16(d + 68));
  ShortRect ib{bes16(d + 70), bes16(d + 72), bes16(d + 74), bes16(d + 76)};
  int32_t h = pb.bottom - pb.top, w = pb.right - pb.left;
  if (h <= 0 || w <= 0 || h > 256 || w > 256) return nullptr;
  if (pixelSize != 1 && pixelSize != 2 && pixelSize != 4 && pixelSize != 8) return nullptr;
  // Each row must hold the full width. Together with the limit of 256 on both sides, this keeps
  // the length sums below small.
  if (pixRowBytes * 8 < w * pixelSize || maskRowBytes * 8 < w || maskRowBytes > 64) return nullptr;
  int32_t mh = mb.bottom - mb.top, ih = ib.bottom - ib.top;
  // The mask must be as tall as the pixels. The one-bit icon is optional, and a row length of 0
  // means it is absent.
  if (mh != h || (iconRowBytes && ih != h) || iconRowBytes > 64) return nullptr;
  size_t pos = 82;
  size_t maskLen = size_t(maskRowBytes) * size_t(h), iconLen = size_t(iconRowBytes) * size_t(h);
  // The extra 8 bytes are the colour table's header, which is read next.
  if (pos + maskLen + iconLen + 8 > size_t(size)) return nullptr;
  auto owned = std::make_unique<ColorIconStore>();
  ColorIconStore* s = owned.get();
  s->maskBits.assign(d + pos, d + pos + maskLen);
  pos += maskLen;
  s->iconBits.assign(d + pos, d + pos + iconLen);
  pos += iconLen;
  // The table stores its last index, not its count: 15 means 16 entries, and -1 an empty table.
  int32_t n = bes16(d + pos + 6) + 1;
  pos += 8;
  if (n < 0 || n > 256 || pos + size_t(n) * 8 > size_t(size)) {
    return nullptr;
  }
  ColorTable ct{};
  ct.count = int16_t(n);
  for (int32_t i = 0; i < n; ++i, pos += 8)
    ct.entries[i] = ColorSpec{bes16(d + pos), RGBColor{uint16_t(be16(d + pos + 2)), uint16_t(be16(d + pos + 4)),
                                                      uint16_t(be16(d + pos + 6))}};
  size_t pixLen = size_t(pixRowBytes) * size_t(h);
  if (pos + pixLen > size_t(size)) {
    return nullptr;
  }
  // The pixels become 32-bit ones through the icon's own colours.
  PixelMap src{};
  src.baseAddress = const_cast<uint8_t*>(d + pos);
  src.rowBytes = pixRowBytes;
  src.bounds = ShortRect{0, 0, int16_t(h), int16_t(w)};
  src.pixelSize = pixelSize;
  src.colors = &ct;
  s->pixels.assign(size_t(w) * size_t(h), 0xFFFFFFFFu);
  PixelMap out{};
  out.baseAddress = s->pixels.data();
  out.rowBytes = w * 4;
  out.bounds = src.bounds;
  out.pixelSize = 32;
  IRect all{0, 0, h, w};
  Port* cur = current();
  RGBColor f{0, 0, 0}, b{0xFFFF, 0xFFFF, 0xFFFF};
  // A one-bit icon is decoded with the current port's colours, so they are swapped for black and
  // white and put back after the copy. Otherwise the same data would decode differently from port
  // to port.
  if (cur) {
    f = cur->fore;
    b = cur->back;
    cur->fore = RGBColor{0, 0, 0};
    cur->back = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  }
  copyBits(&src, nullptr, false, &out, all, IRect{}, all, kModeSrcCopy, nullptr);
  if (cur) {
    cur->fore = f;
    cur->back = b;
  }
  s->icon.image = out;
  s->icon.mask = oneBit(s->maskBits.data(), maskRowBytes, int16_t(w), int16_t(h));
  s->icon.bitmap = iconRowBytes ? oneBit(s->iconBits.data(), iconRowBytes, int16_t(w), int16_t(h)) : PixelMap{};
  s->icon.bounds = ShortRect{0, 0, int16_t(h), int16_t(w)};
  // Moving the pointer does not move the store, so s and the maps' addresses stay valid.
  iconStores()[&s->icon] = std::move(owned);
  return &s->icon;
}

// A null or unknown pointer matches no entry and is ignored.
void FreeColorIcon(ColorIcon* icon) {
  iconStores().erase(icon);
}

void PlotColorIconInRect(const ShortRect* r, const ColorIcon* icon) {
  Port* p = current();
  if (!p || !r || !icon) return;
  CopyBitsThroughMask(&icon->image, &icon->mask, &p->map, &icon->bounds, &icon->bounds, r);
}

// The one-bit cursor is decoded first in both forms. An error found later, in the colour part,
// leaves that cursor in out with color false.
LayerError CursorFromData(const void* bytes, int32_t size, bool color, CursorImage* out) {
  const uint8_t* d = static_cast<const uint8_t*>(bytes);
  if (!d || !out) return kErrParam;
  // 'CURS': data (32), mask (32), hot spot (v, h). 'crsr': type, offsets of the pixel map and
  // the pixels, then the same one-bit cursor at 20.
  size_t one = color ? 20 : 0;
  // 68 bytes are 32 of data, 32 of mask and 4 of hot spot, so a colour cursor needs at least 88.
  if (size < 0 || size_t(size) < one + 68) return kErrParam;
  std::memcpy(out->data, d + one, 32);
  std::memcpy(out->mask, d + one + 32, 32);
  out->hotSpot = ShortPoint{bes16(d + one + 64), bes16(d + one + 66)};
  out->color = false;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      bool bit = (out->data[y * 2 + x / 8] >> (7 - x % 8)) & 1;
      bool m = (out->mask[y * 2 + x / 8] >> (7 - x % 8)) & 1;
      // Masked pixels are opaque black or white. Outside the mask the top byte is 0, and white
      // there marks a data bit that was set.
      out->pixels[y * 16 + x] = m ? (bit ? 0xFF000000u : 0xFFFFFFFFu) : (bit ? 0x00FFFFFFu : 0);
    }
  if (!color) return kNoErr;
  // Offsets come from the file: every end is summed in 64 bits, so one near 4 GB cannot wrap
  // back inside the resource.
  uint64_t end = uint64_t(size);
  uint64_t mapOff = be32(d + 2), dataOff = be32(d + 6);
  if (mapOff + 50 > end) return kErrParam;
  const uint8_t* pm = d + mapOff;
  int32_t rowBytes = int32_t(be16(pm + 4) & 0x3FFF);
  int16_t pixelSize = bes16(pm + 32);
  // This offset counts from the start of the resource, not from the pixel map.
  uint64_t tableOff = be32(pm + 42);
  if (pixelSize != 1 && pixelSize != 2 && pixelSize != 4 && pixelSize != 8) return kErrParam;
  // Sixteen pixels must fit in a row, and sixteen rows in the resource. At depth 4 a row needs 8
  // bytes or more.
  if (rowBytes * 8 < 16 * pixelSize || dataOff + uint64_t(rowBytes) * 16 > end) return kErrParam;
  if (tableOff + 8 > end) return kErrParam;
  int32_t n = bes16(d + tableOff + 6) + 1;
  if (n < 0 || n > 256 || tableOff + 8 + uint64_t(n) * 8 > end) return kErrParam;
  ColorTable ct{};
  ct.count = int16_t(n);
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* e = d + tableOff + 8 + 8 * i;
    ct.entries[i] = ColorSpec{bes16(e), RGBColor{uint16_t(be16(e + 2)), uint16_t(be16(e + 4)), uint16_t(be16(e + 6))}};
  }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t* row = d + dataOff + size_t(y) * size_t(rowBytes);
      uint32_t v;
      switch (pixelSize) {
        case 1: v = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
        case 2: v = (row[x >> 2] >> (6 - 2 * (x & 3))) & 3; break;
        case 4: v = (row[x >> 1] >> (4 - 4 * (x & 1))) & 15; break;
        default: v = row[x]; break;
      }
      // A value missing from the table stays black. The search runs to the end, so the later of
      // two equal entries wins, as it does in Sampler.
      uint32_t px = 0xFF000000u;
      for (int32_t i = 0; i < n; ++i)
        if (uint16_t(ct.entries[i].value) == v) px = pixelOf(ct.entries[i].rgb);
      bool m = (out->mask[y * 2 + x / 8] >> (7 - x % 8)) & 1;
      // Outside the mask the pixel from the one-bit pass is kept, including its zero top byte.
      out->pixels[y * 16 + x] = m ? px : (out->pixels[y * 16 + x]);
    }
  out->color = true;
  return kNoErr;
}

}  // extern "C"

namespace {
// Starts zeroed, so it holds a blank image until SetCursorImage or ShowArrowCursor is called.
CursorImage& currentCursor() {
  static CursorImage* c = [] {
    auto* x = new CursorImage{};
    return x;
  }();
  return *c;
}

}  // namespace

extern "C" {

void SetCursorImage(const CursorImage* cursor) {
  if (cursor) currentCursor() = *cursor;
}

void ShowArrowCursor(void) {
  // The standard arrow, pointing up and left, hot spot at its tip.
  static const uint8_t kArrow[32] = {0x00, 0x00, 0x40, 0x00, 0x60, 0x00, 0x70, 0x00, 0x78, 0x00, 0x7C, 0x00,
                                     0x7E, 0x00, 0x7F, 0x00, 0x7F, 0x80, 0x7C, 0x00, 0x6C, 0x00, 0x46, 0x00,
                                     0x06, 0x00, 0x03, 0x00, 0x03, 0x00, 0x00, 0x00};
  static const uint8_t kMask[32] = {0xC0, 0x00, 0xE0, 0x00, 0xF0, 0x00, 0xF8, 0x00, 0xFC, 0x00, 0xFE, 0x00,
                                    0xFF, 0x00, 0xFF, 0x80, 0xFF, 0xC0, 0xFF, 0xE0, 0xFE, 0x00, 0xEF, 0x00,
                                    0xCF, 0x00, 0x87, 0x80, 0x07, 0x80, 0x03, 0x80};
  uint8_t raw[68];
  std::memcpy(raw, kArrow, 32);
  std::memcpy(raw + 32, kMask, 32);
  // The hot spot is two big-endian words, vertical then horizontal: (1, 1), the first set pixel of
  // the arrow.
  raw[64] = 0; raw[65] = 1; raw[66] = 0; raw[67] = 1;
  CursorImage c;
  // Going through the decoder fills in the 32-bit pixels as well as the bits and the hot spot.
  if (CursorFromData(raw, 68, false, &c) == kNoErr) currentCursor() = c;
}

void GetCurrentCursor(CursorImage* out) {
  if (out) *out = currentCursor();
}

}  // extern "C"
