// CopyBits and its masked forms, colour tables and pixel map records.
#include <algorithm>
#include <cstring>

#include "runtime/mantlet/graphics/gfx.h"

namespace mantlet::gfx {

namespace {

// Copies pixels between maps of any supported depth, with optional scaling, masks and region
// clipping, and makes the standard colour tables that give indexed pixels their colours. The
// exported calls reject null arguments, read the optional region, then hand over to copyBits,
// which reads source and mask through a Sampler and writes 32-bit pixels only. The current port
// supplies the foreground, background and blend colours. Picture recording depends on order: an
// unmasked copy is recorded before it draws, a masked one afterwards from the pixels it left.
const RGBColor k4Bit[16] = {
    {0xFFFF, 0xFFFF, 0xFFFF}, {0xFC00, 0xF37D, 0x052F}, {0xFFFF, 0x648A, 0x028C},
    {0xDD6B, 0x08C2, 0x06A2}, {0xF2D7, 0x0856, 0x84EC}, {0x46E3, 0x0000, 0xA53E},
    {0x0000, 0x0000, 0xD400}, {0x0241, 0xAB54, 0xEAFF}, {0x1F21, 0xB793, 0x1431},
    {0x0000, 0x64AF, 0x11B0}, {0x5600, 0x2C9D, 0x0524}, {0x90D7, 0x7160, 0x3A34},
    {0xC000, 0xC000, 0xC000}, {0x8000, 0x8000, 0x8000}, {0x4000, 0x4000, 0x4000},
    {0x0000, 0x0000, 0x0000}};

// Indices 0 to 214 walk a 6x6x6 cube down from white, blue changing fastest: 1 gives blue 4 *
// 0x3333 = 0xCCCC, and 35 gives pure red. The cube's last corner, black, would be 215 but sits at
// 255, which leaves 215 to 254 for four ramps of ten: red, green, blue and gray.
RGBColor standard8(int i) {
  if (i < 215) {
    uint16_t r = uint16_t((5 - i / 36) * 0x3333), g = uint16_t((5 - (i / 6) % 6) * 0x3333),
             b = uint16_t((5 - i % 6) * 0x3333);
    return RGBColor{r, g, b};
  }
  if (i == 255) return RGBColor{0, 0, 0};
  static const uint16_t ramp[10] = {0xEEEE, 0xDDDD, 0xBBBB, 0xAAAA, 0x8888,
                                    0x7777, 0x5555, 0x4444, 0x2222, 0x1111};
  int k = (i - 215) % 10, which = (i - 215) / 10;
  uint16_t v = ramp[k];
  switch (which) {
    case 0: return RGBColor{v, 0, 0};
    case 1: return RGBColor{0, v, 0};
    case 2: return RGBColor{0, 0, v};
    default: return RGBColor{v, v, v};
  }
}

}  // namespace

// The standard colours of a depth (gray when gray is set).
void standardTable(int depth, bool gray, ColorTable* t) {
  int n = 1 << depth;
  t->count = int16_t(n);
  for (int i = 0; i < n; ++i) {
    RGBColor c;
    if (gray || depth == 1 || depth == 2) {
      // The step divides evenly for 1, 2, 4 and 8 bits, so the last entry is exactly black. Depth
      // 2 steps by 0x5555: 0xFFFF, 0xAAAA, 0x5555, 0.
      uint16_t v = uint16_t(0xFFFF - (0xFFFF / (n - 1)) * i);
      c = RGBColor{v, v, v};
    } else if (depth == 4) {
      c = k4Bit[i];
    } else {
      c = standard8(i);
    }
    t->entries[i] = ColorSpec{int16_t(i), c};
  }
}

namespace {

// Reads one pixel at a time from a map of any depth as opaque 32-bit colour. It borrows the map's
// memory, so that must outlive it, but the colours are copied into lut and the colour table need
// not.
struct Sampler {
  const uint8_t* base = nullptr;
  int32_t rowBytes = 0, left = 0, top = 0, width = 0, height = 0;
  int16_t size = 0;
  uint32_t lut[256];

  // False means the map cannot be read and get must not be called. lut is filled only for depths
  // up to 8; deeper pixels carry their own colour.
  bool init(const PixelMap* m) {
    if (!m || !m->baseAddress) return false;
    size = m->pixelSize;
    if (size != 1 && size != 2 && size != 4 && size != 8 && size != 16 && size != 32) return false;
    base = static_cast<const uint8_t*>(m->baseAddress);
    rowBytes = m->rowBytes;
    // Indexed maps may carry flag bits above the row length: 0x8010 becomes 16 bytes.
    if (size <= 8 && (rowBytes & 0x8000) && rowBytes < 0x10000) rowBytes &= 0x3FFF;
    left = m->bounds.left;
    top = m->bounds.top;
    width = m->bounds.right - m->bounds.left;
    height = m->bounds.bottom - m->bounds.top;
    if (width <= 0 || height <= 0 || rowBytes <= 0) return false;
    // A row must hold every pixel of the width, or get would read past it. Both sides are in bits
    // and 64 wide, so neither product overflows.
    if (int64_t(width) * size > int64_t(rowBytes) * 8) return false;
    if (size <= 8) {
      ColorTable std;
      const ColorTable* ct = m->colors;
      // One-bit maps ignore their own table, since get reports the raw bit and copyBits picks the
      // colour for it.
      if (!ct || size == 1) {
        standardTable(size, false, &std);
        ct = &std;
      }
      // Pixel values that the table doesn't list come out opaque black.
      for (uint32_t& v : lut) v = 0xFF000000u;
      // Entries are placed by their value field, not their position; when two share a value, the
      // later one wins.
      for (int i = 0; i < ct->count && i < 256; ++i)
        lut[uint8_t(ct->entries[i].value)] = pixelOf(ct->entries[i].rgb);
    }
    return true;
  }

  // The pixel at map coordinates (x, y): false outside the map. *bit is 0 or 1 for one-bit
  // maps, -1 for colour ones.
  bool get(int32_t x, int32_t y, uint32_t* rgb, int* bit) const {
    x -= left;
    y -= top;
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const uint8_t* row = base + size_t(y) * size_t(rowBytes);
    switch (size) {
      case 1: {
        // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted right by 5. The 2-bit
        // and 4-bit cases pack the same way.
        int b = (row[x >> 3] >> (7 - (x & 7))) & 1;
        *bit = b;
        *rgb = b ? 0xFF000000u : 0xFFFFFFFFu;
        return true;
      }
      case 2: *bit = -1; *rgb = lut[(row[x >> 2] >> (6 - 2 * (x & 3))) & 3]; return true;
      case 4: *bit = -1; *rgb = lut[(row[x >> 1] >> (4 - 4 * (x & 1))) & 15]; return true;
      case 8: *bit = -1; *rgb = lut[row[x]]; return true;
      case 16: {
        uint16_t v;
        // Copied bytewise because a row may start at an odd address; the value is taken in native
        // order.
        std::memcpy(&v, row + 2 * x, 2);
        // Five-bit channels widen by repeating their top bits, so 31 becomes 255 and 16 becomes
        // 132.
        uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        *bit = -1;
        *rgb = 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
        return true;
      }
      default: {
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        *bit = -1;
        *rgb = v | 0xFF000000u;
        return true;
      }
    }
  }
};

// Turns a mask colour into coverage: white gives 0, black 255, pure red 255 - 76 = 179. The
// weights add up to 100, so the result stays within 0 to 255.
uint32_t darkness(uint32_t px) {
  return 255 - (((px >> 16) & 0xFF) * 30 + ((px >> 8) & 0xFF) * 59 + (px & 0xFF) * 11) / 100;
}

// Blends each channel with rounding and forces the result opaque. The ends are exact: w = 0
// returns a's colour and w = 255 returns b's.
uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {  // w of b, 0..255
  uint32_t out = 0xFF000000u;
  for (int s : {16, 8, 0}) {
    uint32_t v = (((a >> s) & 0xFF) * (255 - w) + ((b >> s) & 0xFF) * w + 127) / 255;
    out |= v << s;
  }
  return out;
}

}  // namespace

// Does nothing when a map is unreadable or a rectangle is empty; the empty test also keeps the
// scaling below from dividing by zero. With deepMask the mask's darkness is a blend weight,
// otherwise it is cut to all or nothing and mode is ignored wherever a mask is given.
void copyBits(const PixelMap* src, const PixelMap* mask, bool deepMask, const PixelMap* dst,
              const IRect& sr, const IRect& mr, const IRect& dr, int16_t mode, const Rgn* maskRgn) {
  Sampler s, m;
  if (!s.init(src) || sr.empty() || dr.empty()) return;
  if (mask && (!m.init(mask) || mr.empty())) return;
  Port* dp = portOfMap(dst);
  Port* cur = current();
  // Destination pixels: a port's buffer, or the caller's 32-bit memory.
  uint32_t* pixels;
  int32_t stride, oh, ov;
  Clip clip;
  if (dp) {
    pixels = dp->pixels;
    stride = dp->stride;
    oh = dp->originH;
    ov = dp->originV;
    if (dp == cur) {
      clip = effectiveClip(*dp, maskRgn);
    } else {
      // For a port that isn't current, only its buffer and the caller's region limit the copy; its
      // own clip and visible region are not consulted.
      Rgn r = Rgn::fromRect(IRect{ov, oh, ov + dp->height, oh + dp->width});
      if (maskRgn) r = combine(r, *maskRgn, Op::Intersect);
      // An empty region also counts as a rectangle, with an empty box that makes clipSpan reject
      // every row.
      clip.rect = r.isRect() || r.empty();
      clip.box = r.empty() ? IRect{} : r.bounds();
      clip.rgn = std::move(r);
    }
  } else {
    // Memory that belongs to no port must be 32 bits deep, as the loops below write whole 32-bit
    // pixels.
    if (!dst || dst->pixelSize != 32 || !dst->baseAddress || dst->rowBytes <= 0) return;
    pixels = static_cast<uint32_t*>(dst->baseAddress);
    stride = dst->rowBytes / 4;
    oh = dst->bounds.left;
    ov = dst->bounds.top;
    Rgn r = Rgn::fromRect(fromShort(dst->bounds));
    if (maskRgn) r = combine(r, *maskRgn, Op::Intersect);
    clip.rect = r.isRect() || r.empty();
    clip.box = r.empty() ? IRect{} : r.bounds();
    clip.rgn = std::move(r);
  }
  if (!pixels) return;
  uint32_t fore = cur ? pixelOf(cur->fore) : 0xFF000000u;
  uint32_t back = cur ? pixelOf(cur->back) : 0xFFFFFFFFu;
  RGBColor op = cur ? cur->opColor : RGBColor{0x8000, 0x8000, 0x8000};
  int32_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  int32_t dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  int32_t mw = mr.right - mr.left, mh = mr.bottom - mr.top;
  // A copy onto itself reads the source before writing.
  std::vector<uint32_t> snapshot;
  Sampler snap;
  const uint8_t* sBase = static_cast<const uint8_t*>(src->baseAddress);
  const uint8_t* dBase = reinterpret_cast<const uint8_t*>(pixels);
  size_t sBytes = size_t(s.rowBytes) * size_t(s.height);
  size_t dBytes = dp ? size_t(dp->stride) * 4 * size_t(dp->height) : size_t(stride) * 4 * size_t(dst->bounds.bottom - dst->bounds.top);
  // Tests whether the two byte ranges meet. If they do, the source is read from a private copy, so
  // pixels already written can't be read back as source.
  if (sBase < dBase + dBytes && dBase < sBase + sBytes) {
    // Source and destination share pixels (ports of one screen, or a map onto itself).
    snapshot.resize((sBytes + 3) / 4);
    std::memcpy(snapshot.data(), sBase, sBytes);
    PixelMap copy = *src;
    copy.baseAddress = snapshot.data();
    // A fresh init on the copied map applies the same row length and colours to the new base. The
    // snapshot vector is declared outside this block because s keeps pointing into it.
    snap.init(&copy);
    s = snap;
  }
  bool plainCopy = mode == kModeSrcCopy && !mask && s.size == 32;
  if (plainCopy && sw == dw && sh == dh) {
    // Unscaled: each clipped span is a run of whole source pixels, copied as a row.
    int32_t lo = s.left - sr.left + dr.left, hi = s.left + s.width - sr.left + dr.left;
    // lo and hi are the source map's edges in destination columns. With a map 10 wide from 0,
    // sr.left 5 and dr.left 20, they are 15 and 25, so a 10-wide copy stops at column 25.
    for (int32_t y = dr.top; y < dr.bottom; ++y) {
      int32_t sy = sr.top + (y - dr.top);
      if (sy < s.top || sy >= s.top + s.height) continue;
      const uint8_t* srcRow = s.base + size_t(sy - s.top) * size_t(s.rowBytes);
      clipSpan(clip, y, std::max(dr.left, lo), std::min(dr.right, hi), [&](int32_t yy, int32_t a, int32_t b) {
        // The row pointer is shifted by oh so that x can index it in local coordinates. This
        // relies on the clip lying inside the buffer.
        uint32_t* row = pixels + size_t(yy - ov) * size_t(stride) - oh;
        const uint8_t* from = srcRow + size_t(sr.left + (a - dr.left) - s.left) * 4;
        for (int32_t x = a; x < b; ++x, from += 4) {
          uint32_t v;
          std::memcpy(&v, from, 4);
          row[x] = v | 0xFF000000u;
        }
      });
    }
    return;
  }
  for (int32_t y = dr.top; y < dr.bottom; ++y) {
    // Nearest-pixel scaling: from 32 rows to 16, destination row 5 reads source row 10. The
    // product is 64 bits wide because coordinates times sizes can exceed 32.
    int32_t sy = sr.top + int32_t(int64_t(y - dr.top) * sh / dh);
    int32_t my = mask ? mr.top + int32_t(int64_t(y - dr.top) * mh / dh) : 0;
    clipSpan(clip, y, dr.left, dr.right, [&](int32_t yy, int32_t a, int32_t b) {
      uint32_t* row = pixels + size_t(yy - ov) * size_t(stride) - oh;
      for (int32_t x = a; x < b; ++x) {
        int32_t sx = sr.left + int32_t(int64_t(x - dr.left) * sw / dw);
        uint32_t rgb;
        int bit;
        // Where the source rectangle reaches outside its map, the destination keeps its pixel.
        if (!s.get(sx, sy, &rgb, &bit)) continue;
        uint32_t d = row[x];
        if (plainCopy) {
          row[x] = rgb;
          continue;
        }
        uint32_t weight = 255;
        if (mask) {
          int32_t mx = mr.left + int32_t(int64_t(x - dr.left) * mw / dw);
          uint32_t mrgb;
          int mbit;
          if (!m.get(mx, my, &mrgb, &mbit)) continue;
          weight = mbit >= 0 ? (mbit ? 255 : 0) : darkness(mrgb);
          // Mid gray 0x808080 has darkness 127 and so is left out; anything darker, from 128 up,
          // is copied in full.
          if (!deepMask) weight = weight >= 128 ? 255 : 0;
          if (weight == 0) continue;
        }
        uint32_t out;
        if (mask && !deepMask) {
          // One-bit sources take the port's colours here, set bits foreground and clear bits
          // background.
          out = bit >= 0 ? (bit ? fore : back) : applyColor(d, rgb, kModeSrcCopy, fore, back, op);
        } else if (bit >= 0 && !deepMask && mode < kModeBlend) {
          out = applyBit(d, bit != 0, mode, fore, back);
        } else {
          // Blending modes and deep masks need a real colour, so the bit is turned into one before
          // the mode is applied.
          if (bit >= 0) rgb = bit ? fore : back;
          out = applyColor(d, rgb, mode, fore, back, op);
        }
        row[x] = weight == 255 ? out : mix(d, out, weight);
      }
    });
  }
}

}  // namespace mantlet::gfx

using namespace mantlet::gfx;

namespace {

void logBits(const char* name, const ShortRect* dr, int16_t mode) {
  if (!logging() || !dr) return;
  logCall(std::string(name) + " " + std::to_string(dr->top) + " " + std::to_string(dr->left) + " " +
          std::to_string(dr->bottom) + " " + std::to_string(dr->right) + " mode " + std::to_string(mode));
}

// The result of a masked copy into the current port is recorded as the pixels it left.
void recordResult(const PixelMap* dst, const IRect& dr) {
  // Copies the port onto itself as far as the recorder is concerned, so it must run after the
  // drawing. Only the current port's own map, compared by address, is recorded.
  Port* p = current();
  if (p && dst == &p->map) recBits(*p, &p->map, dr, dr, kModeSrcCopy, nullptr);
}

}  // namespace

extern "C" {

void CopyBitsWithMode(const PixelMap* source, const PixelMap* destination,
                      const ShortRect* sourceRect, const ShortRect* destRect, int16_t mode,
                      RegionHandle maskRgn) {
  if (!source || !destination || !sourceRect || !destRect) return;
  Rgn mr;
  const Rgn* m = nullptr;
  if (maskRgn) {
    // A region that can't be read cancels the copy rather than leaving it unclipped; a zero handle
    // means no extra clipping.
    if (!readRgn(maskRgn, &mr)) return;
    m = &mr;
  }
  logBits("CopyBits", destRect, mode);
  Port* p = current();
  // Recorded before drawing, while the source still holds its old pixels even if it shares memory
  // with the port.
  if (p && destination == &p->map) recBits(*p, source, fromShort(*sourceRect), fromShort(*destRect), mode, m);
  copyBits(source, nullptr, false, destination, fromShort(*sourceRect), IRect{}, fromShort(*destRect), mode, m);
}

void CopyBitsThroughMask(const PixelMap* source, const PixelMap* mask, const PixelMap* destination,
                         const ShortRect* sourceRect, const ShortRect* maskRect,
                         const ShortRect* destRect) {
  if (!source || !mask || !destination || !sourceRect || !maskRect || !destRect) return;
  logBits("CopyMask", destRect, 0);
  copyBits(source, mask, false, destination, fromShort(*sourceRect), fromShort(*maskRect),
           fromShort(*destRect), kModeSrcCopy, nullptr);
  // recBits takes no mask, so what gets recorded is the finished rectangle.
  recordResult(destination, fromShort(*destRect));
}

void CopyBitsThroughDeepMask(const PixelMap* source, const PixelMap* mask,
                             const PixelMap* destination, const ShortRect* sourceRect,
                             const ShortRect* maskRect, const ShortRect* destRect, int16_t mode,
                             RegionHandle maskRgn) {
  if (!source || !mask || !destination || !sourceRect || !maskRect || !destRect) return;
  Rgn mr;
  const Rgn* m = nullptr;
  if (maskRgn) {
    if (!readRgn(maskRgn, &mr)) return;
    m = &mr;
  }
  logBits("CopyDeepMask", destRect, mode);
  copyBits(source, mask, true, destination, fromShort(*sourceRect), fromShort(*maskRect),
           fromShort(*destRect), mode, m);
  recordResult(destination, fromShort(*destRect));
}

PixelMap* AllocPixelMap(void) { return new (std::nothrow) PixelMap{}; }
void FreePixelMap(PixelMap* map) { delete map; }

// Ids 1, 2, 4 and 8 give the colour tables and 33, 34, 36 and 40 the gray ones; other ids return
// null, as does a failed allocation. The caller releases the table with FreeColorTable.
ColorTable* LoadColorTable(int16_t id) {
  bool gray = id > 32;
  int depth = gray ? id - 32 : id;
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return nullptr;
  auto* t = new (std::nothrow) ColorTable{};
  if (t) standardTable(depth, gray, t);
  return t;
}

void FreeColorTable(ColorTable* table) { delete table; }

}  // extern "C"
