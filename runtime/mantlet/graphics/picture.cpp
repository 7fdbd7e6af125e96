// Pictures: recording drawing as version 2 picture opcodes, and playing pictures back.
//
// The block holds the size word and frame in native order, then big-endian opcodes, each
// aligned to an even offset. Playback reads through a bounded cursor: a picture that ends early
// or holds an opcode we do not know stops there, never reading past its block.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/mantlet/graphics_picture.h"
#include "runtime/mantlet/graphics/gfx.h"
#include "runtime/mantlet/graphics/picture_rec.h"

namespace mantlet::gfx {

namespace {

// ---- writing ---------------------------------------------------------------------------------

void put8(std::vector<uint8_t>& o, uint32_t v) { o.push_back(uint8_t(v)); }
// The high byte goes first whatever the host's own order, and only the low 16 bits of v are kept,
// so a negative coordinate cast to uint16_t goes out in two's complement and comes back through
// Reader::s16.
void put16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(uint8_t(v >> 8));
  o.push_back(uint8_t(v));
}
void put32(std::vector<uint8_t>& o, uint32_t v) {
  put16(o, v >> 16);
  put16(o, v & 0xFFFF);
}
// The order top, left, bottom, right is the one Reader::rect reads back.
void putRect(std::vector<uint8_t>& o, const IRect& r) {
  ShortRect s = toShort(r);
  put16(o, uint16_t(s.top));
  put16(o, uint16_t(s.left));
  put16(o, uint16_t(s.bottom));
  put16(o, uint16_t(s.right));
}
// The arguments come horizontal first but the picture stores vertical first. Building a degenerate
// rectangle lets toShort narrow points by the same rule as rectangles.
void putPoint(std::vector<uint8_t>& o, int32_t h, int32_t v) {
  ShortRect s = toShort(IRect{v, h, v, h});
  put16(o, uint16_t(s.top));
  put16(o, uint16_t(s.left));
}
// The opcodes are copied to offset 10 of the block, an even offset, so an even length here is also
// an even position in the finished picture, which is what Player::opcode tests.
void align(std::vector<uint8_t>& o) {
  if (o.size() & 1) o.push_back(0);
}
void putPattern(std::vector<uint8_t>& o, const Pattern& p) {
  for (uint8_t b : p.bits) o.push_back(b);
}
void putColor(std::vector<uint8_t>& o, const RGBColor& c) {
  put16(o, c.red);
  put16(o, c.green);
  put16(o, c.blue);
}

// A region in the picture form: size, bounding box, and for other shapes than a rectangle the
// rows where it changes, each with the x positions where inside and outside swap.
void putRegion(std::vector<uint8_t>& o, const Rgn& r) {
  // The rows are gathered apart because the size word that counts them is written before them. A
  // rectangle or an empty region leaves this empty and gets the bare size of 10.
  std::vector<uint8_t> body;
  if (!r.isRect() && !r.empty()) {
    std::vector<int32_t> prev;
    // Flattens a band's spans into one list of positions. The list must be ascending, as
    // set_symmetric_difference needs sorted input on both sides.
    auto edges = [](const std::vector<Span>& spans) {
      std::vector<int32_t> e;
      for (const Span& s : spans) {
        e.push_back(s.x0);
        e.push_back(s.x1);
      }
      return e;
    };
    // Writes a row as its difference from the row before: edges {10, 50} followed by {10, 30} give
    // only 30 and 50. A row that changes nothing is left out.
    auto emit = [&](int32_t y, const std::vector<int32_t>& now) {
      std::vector<int32_t> diff;
      std::set_symmetric_difference(prev.begin(), prev.end(), now.begin(), now.end(),
                                    std::back_inserter(diff));
      if (diff.empty()) return;
      put16(body, uint16_t(int16_t(y)));
      for (int32_t x : diff) put16(body, uint16_t(int16_t(x)));
      // 0x7FFF ends the row's positions; a second one in place of a row number ends the region.
      put16(body, 0x7FFF);
      prev = now;
    };
    // An L made of band 0..10 with span 0..20 and band 10..20 with span 0..10 gives row 0 with 0
    // 20, row 10 with 10 20, and row 20 with 0 10. That is 13 words with the end marks, so the
    // size word says 36.
    for (size_t i = 0; i < r.bands.size(); ++i) {
      emit(r.bands[i].top, edges(r.bands[i].spans));
      // A band followed by a gap, or the last band, is closed by an empty edge list, which toggles
      // all open positions off. When the next band touches this one, its own row carries the
      // change instead.
      if (i + 1 == r.bands.size() || r.bands[i + 1].top != r.bands[i].bottom)
        emit(r.bands[i].bottom, {});
    }
    put16(body, 0x7FFF);
  }
  // The size counts itself (2 bytes), the box (8) and the rows, so 10 is the mark of a plain
  // rectangle for readRegion.
  put16(o, uint16_t(10 + body.size()));
  putRect(o, r.empty() ? IRect{} : r.bounds());
  o.insert(o.end(), body.begin(), body.end());
}

// Byte-run packing, undone by unpackBits with a unit of 1. A flag byte of 0 to 127 is followed by
// that many plus one literal bytes; a higher flag repeats the single byte after it.
void packBits(const uint8_t* src, size_t n, std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && src[i + run] == src[i]) ++run;
    if (run >= 2) {
      // A run of 3 gives 254, which reads as -2 when signed, and the reader repeats 1 - (-2) = 3
      // times. Runs of 2 to 128 give 255 down to 129, so 128, which the reader passes over, is not
      // produced here.
      out.push_back(uint8_t(257 - run));
      out.push_back(src[i]);
      i += run;
      continue;
    }
    // Literals go on until three equal bytes start or the data ends in an equal pair. A pair in
    // the middle stays literal: A B B C becomes one literal of four. The run test above failed for
    // the first byte, so at least one is taken and lit - 1 cannot wrap.
    size_t start = i, lit = 0;
    while (i < n && lit < 128) {
      if (i + 1 < n && src[i + 1] == src[i] && (i + 2 >= n || src[i + 2] == src[i])) break;
      ++i;
      ++lit;
    }
    out.push_back(uint8_t(lit - 1));
    out.insert(out.end(), src + start, src + start + lit);
  }
}

// Rows under 8 bytes are stored plain with no count. For the others the width of the count depends
// on the unpacked row length, not on the packed one, because that is all Player::bits knows before
// it reads the count.
void putPackedRow(std::vector<uint8_t>& o, const uint8_t* row, int32_t rowBytes) {
  if (rowBytes < 8) {
    o.insert(o.end(), row, row + rowBytes);
    return;
  }
  std::vector<uint8_t> packed;
  packBits(row, size_t(rowBytes), packed);
  if (rowBytes > 250) put16(o, uint32_t(packed.size()));
  else put8(o, uint32_t(packed.size()));
  o.insert(o.end(), packed.begin(), packed.end());
}

bool recording(Port& p) { return p.recorder != nullptr; }

// The clip is recorded cut to the frame: a picture shows what lies in its frame, and readers
// refuse a clip larger than the file.
void syncClip(Port& p) {
  // The frame is in the coordinates recording began with, while the port's clip is in the current
  // ones. After recOrigin has added 10 to offH, a frame spanning 0..100 across is compared as
  // 10..110.
  Recorder& r = *p.recorder;
  IRect f = r.frame;
  f.top += r.offV;
  f.bottom += r.offV;
  f.left += r.offH;
  f.right += r.offH;
  Rgn clip = combine(p.clip, Rgn::fromRect(f), Op::Intersect);
  // clipSet is tested first: while it is false the clip is written even if it equals the stored
  // one, because the stored one then says nothing about what the picture holds.
  if (r.clipSet && r.clip == clip) return;
  put16(r.ops, 0x0001);
  putRegion(r.ops, clip);
  align(r.ops);
  r.clip = clip;
  r.clipSet = true;
}

// The recorder keeps a copy of the state a player of these opcodes would hold, and only
// differences are written. The copy must be updated with the write, or a later change back to the
// old colour would be missed. Six bytes are the three 16-bit components.
void syncColors(Port& p) {
  Recorder& r = *p.recorder;
  if (std::memcmp(&r.fore, &p.fore, 6) != 0) {
    put16(r.ops, 0x001A);
    putColor(r.ops, p.fore);
    r.fore = p.fore;
  }
  if (std::memcmp(&r.back, &p.back, 6) != 0) {
    put16(r.ops, 0x001B);
    putColor(r.ops, p.back);
    r.back = p.back;
  }
}

// Pen size, mode and pattern are compared separately, so a change of one costs one opcode. The
// height goes before the width, as Player::step reads penH first.
void syncPen(Port& p) {
  Recorder& r = *p.recorder;
  if (r.penWidth != p.penWidth || r.penHeight != p.penHeight) {
    put16(r.ops, 0x0007);
    put16(r.ops, uint16_t(p.penHeight));
    put16(r.ops, uint16_t(p.penWidth));
    r.penWidth = p.penWidth;
    r.penHeight = p.penHeight;
  }
  if (r.penMode != p.penMode) {
    put16(r.ops, 0x0008);
    put16(r.ops, uint16_t(p.penMode));
    r.penMode = p.penMode;
  }
  if (std::memcmp(&r.penPat, &p.penPat, 8) != 0) {
    put16(r.ops, 0x0009);
    putPattern(r.ops, p.penPat);
    r.penPat = p.penPat;
  }
}

// Brings the recorded state up to date for one drawing and must run before that drawing's opcode
// is put, or the state opcodes would land among its operands. The pen matters to Frame and Paint
// only, the background pattern to Erase, and the fill pattern to Fill; Invert needs just the clip
// and colours.
void syncFor(Port& p, Verb v, const Pattern* fill) {
  Recorder& r = *p.recorder;
  syncClip(p);
  syncColors(p);
  if (v == Verb::Frame || v == Verb::Paint) syncPen(p);
  if (v == Verb::Erase && std::memcmp(&r.backPat, &p.backPat, 8) != 0) {
    put16(r.ops, 0x0002);
    putPattern(r.ops, p.backPat);
    r.backPat = p.backPat;
  }
  if (v == Verb::Fill && fill && std::memcmp(&r.fillPat, fill, 8) != 0) {
    put16(r.ops, 0x000A);
    putPattern(r.ops, *fill);
    r.fillPat = *fill;
  }
}

}  // namespace

// Both ends are written, so playback of this line does not depend on where an earlier one left the
// pen location.
void recLine(Port& p, int32_t h0, int32_t v0, int32_t h1, int32_t v1) {
  if (!recording(p)) return;
  syncFor(p, Verb::Frame, nullptr);
  put16(p.recorder->ops, 0x0020);
  putPoint(p.recorder->ops, h0, v0);
  putPoint(p.recorder->ops, h1, v1);
}

// The verb's number is added to the opcode, and Player casts it straight back to Verb. The numeric
// values of Verb are therefore part of the picture format and cannot be reordered.
void recRect(Port& p, Verb v, const IRect& r, const Pattern* fill) {
  if (!recording(p)) return;
  syncFor(p, v, fill);
  put16(p.recorder->ops, 0x0030 + uint32_t(v));
  putRect(p.recorder->ops, r);
}

void recRRect(Port& p, Verb v, const IRect& r, int32_t ow, int32_t oh, const Pattern* fill) {
  if (!recording(p)) return;
  syncFor(p, v, fill);
  Recorder& rec = *p.recorder;
  // The corner size is state of its own in the stream: it is written only when it differs from the
  // last rounded rectangle's, height first.
  if (rec.ovalW != ow || rec.ovalH != oh) {
    put16(rec.ops, 0x000B);
    put16(rec.ops, uint16_t(oh));
    put16(rec.ops, uint16_t(ow));
    rec.ovalW = ow;
    rec.ovalH = oh;
  }
  put16(rec.ops, 0x0040 + uint32_t(v));
  putRect(rec.ops, r);
}

void recOval(Port& p, Verb v, const IRect& r, const Pattern* fill) {
  if (!recording(p)) return;
  syncFor(p, v, fill);
  put16(p.recorder->ops, 0x0050 + uint32_t(v));
  putRect(p.recorder->ops, r);
}

// The two angles follow the rectangle as 16-bit words; negative ones survive, since playback reads
// them with s16.
void recArc(Port& p, Verb v, const IRect& r, int32_t start, int32_t arc, const Pattern* fill) {
  if (!recording(p)) return;
  syncFor(p, v, fill);
  put16(p.recorder->ops, 0x0060 + uint32_t(v));
  putRect(p.recorder->ops, r);
  put16(p.recorder->ops, uint16_t(start));
  put16(p.recorder->ops, uint16_t(arc));
}

void recPoly(Port& p, Verb v, const std::vector<ShortPoint>& pts, const Pattern* fill) {
  // 8189 points give a size word of 10 + 4 * 8189 = 32766, the largest that stays within a signed
  // 16-bit value. A longer polygon leaves no trace in the picture, not even the state opcodes.
  if (!recording(p) || pts.size() > 8189) return;
  syncFor(p, v, fill);
  std::vector<uint8_t>& o = p.recorder->ops;
  put16(o, 0x0070 + uint32_t(v));
  // The box starts inside out, so the first point sets all four sides. With no points it would
  // stay that way, hence the reset to zero below.
  IRect bb{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const ShortPoint& q : pts) {
    bb.top = std::min<int32_t>(bb.top, q.v);
    bb.left = std::min<int32_t>(bb.left, q.h);
    bb.bottom = std::max<int32_t>(bb.bottom, q.v);
    bb.right = std::max<int32_t>(bb.right, q.h);
  }
  if (pts.empty()) bb = IRect{};
  put16(o, uint32_t(10 + 4 * pts.size()));
  putRect(o, bb);
  for (const ShortPoint& q : pts) putPoint(o, q.h, q.v);
}

// putRegion writes whole words only, so no padding is needed after it.
void recRgn(Port& p, Verb v, const Rgn& r, const Pattern* fill) {
  if (!recording(p)) return;
  syncFor(p, v, fill);
  put16(p.recorder->ops, 0x0080 + uint32_t(v));
  putRegion(p.recorder->ops, r);
}

void recText(Port& p, int32_t h, int32_t v, const uint8_t* text, int32_t count) {
  if (!recording(p)) return;
  Recorder& r = *p.recorder;
  // Text has no verb, so syncFor is not used: the clip, the colours and the four text settings
  // below are all it depends on.
  syncClip(p);
  syncColors(p);
  if (r.txFont != p.txFont) { put16(r.ops, 0x0003); put16(r.ops, uint16_t(p.txFont)); r.txFont = p.txFont; }
  // The face is a single byte, so it needs padding before the next opcode; the other three
  // settings are words.
  if (r.txFace != p.txFace) { put16(r.ops, 0x0004); put8(r.ops, uint8_t(p.txFace)); align(r.ops); r.txFace = p.txFace; }
  if (r.txMode != p.txMode) { put16(r.ops, 0x0005); put16(r.ops, uint16_t(p.txMode)); r.txMode = p.txMode; }
  if (r.txSize != p.txSize) { put16(r.ops, 0x000D); put16(r.ops, uint16_t(p.txSize)); r.txSize = p.txSize; }
  int32_t done = 0;
  int32_t x = h;
  // The count is one byte, so 600 characters go out as texts of 255, 255 and 90. A count of zero
  // or less writes the settings but no text.
  while (done < count) {
    int32_t n = std::min<int32_t>(255, count - done);
    put16(r.ops, 0x0028);
    putPoint(r.ops, x, v);
    put8(r.ops, uint32_t(n));
    r.ops.insert(r.ops.end(), text + done, text + done + n);
    align(r.ops);
    // The next piece starts where this one ends, measured with the port's own font settings.
    x += textWidth(p, text + done, n);
    done += n;
  }
}

// The horizontal move is written first here, unlike points and sizes, and Player reads it in that
// order.
void recOrigin(Port& p, int32_t dh, int32_t dv) {
  if (!recording(p)) return;
  put16(p.recorder->ops, 0x000C);
  put16(p.recorder->ops, uint16_t(dh));
  put16(p.recorder->ops, uint16_t(dv));
  // The recorded clip is in the old coordinates; the next drawing states it again.
  p.recorder->offH += dh;
  // These running sums let syncClip move the frame into the current coordinates.
  p.recorder->offV += dv;
  p.recorder->clipSet = false;
}

void recBits(Port& p, const PixelMap* src, const IRect& sr, const IRect& dr, int16_t mode,
             const Rgn* maskRgn) {
  if (!recording(p) || !src || !src->baseAddress || sr.empty() || dr.empty()) return;
  IRect sb = fromShort(src->bounds);
  // Only the part of the source rectangle that lies within the map has pixels to record. If
  // nothing is left, the picture gets no opcode.
  IRect cut = intersect(sr, sb);
  if (cut.empty()) return;
  syncClip(p);
  syncColors(p);
  std::vector<uint8_t>& o = p.recorder->ops;
  int32_t w = cut.right - cut.left, h = cut.bottom - cut.top;
  // The destination shrinks with the source when the source rectangle reached past the map.
  int32_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  int32_t dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  // The sides move in proportion: a source 0..100 wide over a map 0..50 wide, sent to 0..200, is
  // cut to 50 and its destination to 50 * 200 / 100 = 100. The product is taken in 64 bits. The
  // divisors rely on the test for empty rectangles at the top.
  IRect d{dr.top + int32_t(int64_t(cut.top - sr.top) * dh / sh),
          dr.left + int32_t(int64_t(cut.left - sr.left) * dw / sw),
          dr.top + int32_t(int64_t(cut.bottom - sr.top) * dh / sh),
          dr.left + int32_t(int64_t(cut.right - sr.left) * dw / sw)};
  // The source is read into 32-bit pixels (bitmaps keep one bit a pixel).
  PixelMap dstMap{};
  std::vector<uint32_t> pix(size_t(w) * size_t(h));
  dstMap.baseAddress = pix.data();
  dstMap.rowBytes = w * 4;
  // The bounds are the cut part in the source's own coordinates, so copying cut to cut needs no
  // scaling.
  dstMap.bounds = toShort(cut);
  dstMap.pixelSize = 32;
  if (src->pixelSize == 1) {
    // Rows of a bitmap take whole 16-bit words: 16 pixels need 2 bytes and 17 need 4.
    int32_t rowBytes = ((w + 15) / 16) * 2;
    put16(o, maskRgn ? 0x0099 : 0x0098);
    // Rows too short to pack use the unpacked opcodes. The byte replaced is the low one of the
    // opcode word just put.
    if (rowBytes < 8) o[o.size() - 1] = maskRgn ? 0x91 : 0x90;
    // The top bit stays clear here, which tells Player::bits that a plain bitmap follows, with no
    // pixel map header and no colour table.
    put16(o, uint32_t(rowBytes));
    // The first rectangle is the stored image's bounds and the second the source rectangle. They
    // are equal because only the cut part is stored.
    putRect(o, cut);
    putRect(o, cut);
    putRect(o, d);
    put16(o, uint16_t(mode));
    if (maskRgn) putRegion(o, *maskRgn);
    int32_t srb = src->rowBytes;
    // A row length with the top bit set has flags in its two top bits; the length itself is the
    // lower 14. Without the masking the row addresses below would be far off.
    if ((srb & 0x8000) && srb < 0x10000) srb &= 0x3FFF;
    const uint8_t* base = static_cast<const uint8_t*>(src->baseAddress);
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (int32_t y = 0; y < h; ++y) {
      std::fill(row.begin(), row.end(), 0);
      const uint8_t* sr0 = base + size_t(cut.top - sb.top + y) * size_t(srb);
      for (int32_t x = 0; x < w; ++x) {
        // Pixels are moved one bit at a time because the cut may start inside a byte. Position 10
        // is bit 5 of byte 1: 10 >> 3 is 1 and 7 - (10 & 7) is 5.
        int32_t sx = cut.left - sb.left + x;
        if ((sr0[sx >> 3] >> (7 - (sx & 7))) & 1) row[size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
      }
      putPackedRow(o, row.data(), rowBytes);
    }
    // Packed rows may add up to an odd length.
    align(o);
    return;
  }
  // Colour: converted to 32 bits first.
  {
    Port* cur = current();
    RGBColor f = cur ? cur->fore : RGBColor{0, 0, 0}, b = cur ? cur->back : RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    // The conversion must not colour the pixels: copy with black on white.
    if (cur) {
      cur->fore = RGBColor{0, 0, 0};
      cur->back = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    }
    // The colours swapped are those of the current port, which need not be p. syncColors has
    // already run, so the recorded colours are still the caller's.
    copyBits(src, nullptr, false, &dstMap, cut, IRect{}, cut, kModeSrcCopy, nullptr);
    if (cur) {
      cur->fore = f;
      cur->back = b;
    }
  }
  // The row length states four bytes a pixel although packed rows hold three. Player::bits uses it
  // to choose between plain and packed rows and to size the count, so it must stay the unpacked
  // length.
  int32_t rowBytes = w * 4;
  put16(o, maskRgn ? 0x009B : 0x009A);
  // Fills the four bytes of base address that the direct opcodes carry; Player::bits skips them.
  put32(o, 0x000000FF);
  put16(o, uint32_t(rowBytes) | 0x8000);
  putRect(o, cut);
  put16(o, 0);           // version
  put16(o, 4);           // pack type: components packed apart
  put32(o, 0);           // pack size
  put32(o, 0x00480000);  // 72 dpi
  put32(o, 0x00480000);
  put16(o, 16);          // direct pixels
  put16(o, 32);
  // Three components of 8 bits. With pack type 4 the reader takes this count to find how many
  // bytes a row unpacks to.
  put16(o, 3);
  put16(o, 8);
  put32(o, 0);
  put32(o, 0);
  put32(o, 0);
  putRect(o, cut);
  putRect(o, d);
  put16(o, uint16_t(mode));
  if (maskRgn) putRegion(o, *maskRgn);
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* px = pix.data() + size_t(y) * size_t(w);
    // This happens only for an image one pixel wide, whose row is 4 bytes. It is stored as a whole
    // pixel with a zero first byte, and without a count.
    if (rowBytes < 8) {
      for (int32_t x = 0; x < w; ++x) {
        row[size_t(4 * x)] = 0;
        row[size_t(4 * x + 1)] = uint8_t(px[x] >> 16);
        row[size_t(4 * x + 2)] = uint8_t(px[x] >> 8);
        row[size_t(4 * x + 3)] = uint8_t(px[x]);
      }
      o.insert(o.end(), row.begin(), row.end());
      continue;
    }
    // The row is split into all reds, then all greens, then all blues: three pixels give r0 r1 r2
    // g0 g1 g2 b0 b1 b2. The last quarter of the buffer is left unused, so only 3 * w bytes are
    // packed.
    for (int32_t x = 0; x < w; ++x) {
      row[size_t(x)] = uint8_t(px[x] >> 16);
      row[size_t(w + x)] = uint8_t(px[x] >> 8);
      row[size_t(2 * w + x)] = uint8_t(px[x]);
    }
    std::vector<uint8_t> packed;
    packBits(row.data(), size_t(3 * w), packed);
    // A width of 62 is 248 bytes and takes a one-byte count; 63 is 252 and takes a word.
    if (rowBytes > 250) put16(o, uint32_t(packed.size()));
    else put8(o, uint32_t(packed.size()));
    o.insert(o.end(), packed.begin(), packed.end());
  }
  align(o);
}

// ---- reading ---------------------------------------------------------------------------------

namespace {

// A bounded big-endian reader. Failure sticks: once a read goes past the end, ok stays false, the
// position stops moving and the number reads return 0. Callers can therefore read several fields
// in a row and test ok once, but must do so before they rely on the values.
struct Reader {
  const uint8_t* p;
  size_t size, pos = 0;
  bool ok = true;
  // Checks without moving. Code that takes bytes straight from p must call this first and advance
  // pos itself.
  bool has(size_t n) {
    if (!ok || pos + n > size) ok = false;
    return ok;
  }
  uint32_t u8() { return has(1) ? p[pos++] : 0; }
  // Takes both bytes or neither, so a lone last byte is not read as half a number.
  uint32_t u16() {
    if (!has(2)) return 0;
    uint32_t v = (uint32_t(p[pos]) << 8) | p[pos + 1];
    pos += 2;
    return v;
  }
  // The cast to int16_t carries the sign: 0xFFFE becomes -2.
  int32_t s16() { return int16_t(u16()); }
  uint32_t u32() {
    // The first half is read in a statement of its own, since the order of two calls within one
    // expression would not be fixed.
    uint32_t a = u16();
    return (a << 16) | u16();
  }
  // A skip past the end does not move to the end; it marks the reader as failed.
  void skip(size_t n) {
    if (has(n)) pos += n;
  }
  IRect rect() {
    IRect r;
    r.top = s16();
    r.left = s16();
    r.bottom = s16();
    r.right = s16();
    return r;
  }
  Pattern pattern() {
    Pattern pat{};
    for (uint8_t& b : pat.bits) b = uint8_t(u8());
    return pat;
  }
  RGBColor color() {
    RGBColor c;
    c.red = uint16_t(u16());
    c.green = uint16_t(u16());
    c.blue = uint16_t(u16());
    return c;
  }
};

// The most spans one picture's region may unfold to: a few bytes of rows can describe a huge
// banded region, and a picture never needs one this large.
constexpr uint64_t kMaxRegionSpans = uint64_t(1) << 20;

// Reads the form putRegion writes. On failure *out is left untouched, so a caller's earlier region
// survives. On success the position is exactly the stated size past the start.
bool readRegion(Reader& rd, Rgn* out) {
  // The size word counts itself, so the end is measured from before it.
  size_t start = rd.pos;
  uint32_t size = rd.u16();
  IRect bb = rd.rect();
  if (!rd.ok || size < 10) return false;
  if (size == 10) {
    *out = Rgn::fromRect(bb);
    return true;
  }
  size_t end = start + size;
  if (end > rd.size) {
    // Checked before any row is read, so the row loops need only compare with end to stay within
    // the data.
    rd.ok = false;
    return false;
  }
  // Each line names the rows where the region changes and the x positions that swap between
  // inside and outside; between two such rows the region is one band.
  Rgn r;
  // edges holds the ascending positions in force below the last row read, line the positions of
  // the row being read, and next the result of merging the two.
  std::vector<int32_t> edges, line, next;
  uint64_t spanCount = 0;
  int32_t lastY = 0;
  bool first = true;
  // Turns the edges in force between two rows into a band, pairing them as start and end. It
  // returns false only when the span limit is passed; an empty span list or a height of zero is
  // accepted and adds nothing.
  auto band = [&](int32_t top, int32_t bottom) {
    std::vector<Span> spans;
    for (size_t i = 0; i + 1 < edges.size(); i += 2)
      if (edges[i] < edges[i + 1]) spans.push_back(Span{edges[i], edges[i + 1]});
    // Counted before the early return, so rows that produce no band still cost work.
    regionSteps += edges.size();
    if (spans.empty() || top >= bottom) return true;
    // A band with the same spans directly below the last one extends it, so equal neighbours do
    // not pile up.
    if (!r.bands.empty() && r.bands.back().bottom == top && r.bands.back().spans == spans) {
      r.bands.back().bottom = bottom;
      return true;
    }
    spanCount += spans.size();
    r.bands.push_back(Band{top, bottom, std::move(spans)});
    return spanCount <= kMaxRegionSpans;
  };
  while (rd.ok && rd.pos + 2 <= end) {
    int32_t y = rd.s16();
    if (y == 0x7FFF) break;
    // A repeated row number is accepted: the band between is empty and the toggles of both rows
    // combine.
    if (!first && y < lastY) {
      rd.ok = false;  // rows out of order: not a region
      return false;
    }
    // The band above this row must be built before the row's toggles are applied. With edges {0,
    // 20} from row 0 and toggles 10 20 at row 10, band 0..10 gets span 0..20, and only then do the
    // edges become {0, 10}.
    if (!first && !band(lastY, y)) {
      rd.ok = false;  // more than a picture's region may hold
      return false;
    }
    // The line's positions toggle the edges: sorted once, a position named twice cancels, and
    // the rest merge with the edges in one pass.
    line.clear();
    while (rd.ok && rd.pos + 2 <= end) {
      int32_t x = rd.s16();
      if (x == 0x7FFF) break;
      line.push_back(x);
    }
    // Positions 5 5 7 reduce to 7, and 5 5 5 to 5. The reduction must come before the merge,
    // because set_symmetric_difference would otherwise leave surplus copies among the edges and
    // upset their pairing.
    std::sort(line.begin(), line.end());
    size_t kept = 0;
    for (size_t i = 0; i < line.size();) {
      size_t j = i;
      while (j < line.size() && line[j] == line[i]) ++j;
      // kept cannot pass i, so writing in place does not overwrite positions still to be read.
      if ((j - i) & 1) line[kept++] = line[i];
      i = j;
    }
    line.resize(kept);
    next.clear();
    std::set_symmetric_difference(edges.begin(), edges.end(), line.begin(), line.end(),
                                  std::back_inserter(next));
    edges.swap(next);
    lastY = y;
    first = false;
  }
  // The size word decides where the next opcode starts, even if the end mark came earlier. The
  // stored box is used only for plain rectangles.
  rd.pos = end;
  *out = std::move(r);
  return true;
}

// Unpacks one row. It fails only when the packed bytes are not all there; a run cut short ends
// decoding and leaves the rest of out as the caller filled it. The position moves by packedLen in
// either case, so the next row starts in the right place. unit is the size of the element
// repeated, 2 for packed 16-bit pixels.
bool unpackBits(Reader& rd, size_t packedLen, uint8_t* out, size_t outLen, int unit) {
  if (!rd.has(packedLen)) return false;
  const uint8_t* s = rd.p + rd.pos;
  size_t i = 0, o = 0;
  while (i < packedLen && o < outLen) {
    int8_t n = int8_t(s[i++]);
    if (n >= 0) {
      size_t cnt = size_t(n + 1) * size_t(unit);
      if (i + cnt > packedLen) break;
      // The copy is limited to the room left, while the input still advances by the full count.
      size_t k = std::min(cnt, outLen - o);
      std::memcpy(out + o, s + i, k);
      o += k;
      i += cnt;
    } else if (n != -128) {
      // A flag of 254 is -2 and gives 3 copies. The value -128 matches neither branch and is
      // passed over.
      size_t cnt = size_t(1 - n);
      if (i + size_t(unit) > packedLen) break;
      for (size_t r = 0; r < cnt && o < outLen; ++r)
        for (int u = 0; u < unit && o < outLen; ++u) out[o++] = s[i + size_t(u)];
      i += size_t(unit);
    }
  }
  rd.pos += packedLen;
  return true;
}

// How far the origin opcodes may move the picture's coordinates, all together.
constexpr int64_t kMaxOrigin = INT32_MAX / 2;
// The work one picture may cost, in steps: an opcode, a span or band edge walked by the region
// code, 64 pixels decoded or covered by the box of a drawing (within the port and the caller's
// clip). Playback stops there, as it does at damaged data.
constexpr uint64_t kMaxPictureWork = uint64_t(1) << 25;
// Zeroed when DrawPictureInRect starts and set after playback, so a call that returns early
// reports 0.
uint64_t lastPictureWork = 0;

// Plays one picture. Positions and sizes are kept as the picture states them and are mapped from
// frame to dst at the moment of drawing; colours, patterns, fonts and modes go straight into the
// current port. DrawPictureInRect fills in rd, v2, frame, dst, callerClip and reach before calling
// run, and restores the port after it.
struct Player {
  Reader rd;
  bool v2 = true;
  // Neither may be empty: the mapping divides by the width and height of frame.
  IRect frame, dst;
  int64_t offH = 0, offV = 0;  // origin changes met so far (wider than any sum of them)
  int32_t locH = 0, locV = 0;  // pen location, picture coordinates
  int32_t txH = 0, txV = 0;    // text location
  // Sizes before scaling. They reach the port through applyPen and shape.
  int32_t ovW = 0, ovH = 0, penW = 1, penH = 1;
  int16_t txSize = 0;
  Pattern fillPat{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  // The last shape of each kind, in picture coordinates, for the opcodes that draw the same shape
  // again. A repeat after an origin change is mapped with the new origin.
  IRect lastRect, lastRRect, lastOval, lastArc;
  std::vector<ShortPoint> lastPoly;
  Rgn lastRgn;
  Rgn callerClip;
  int depth = 0;
  uint64_t regionStart = regionSteps;  // the region code's count when playback began
  uint64_t opcodes = 0, pixels = 0;
  uint64_t work() const { return opcodes + (regionSteps - regionStart) + pixels / 64; }
  IRect reach;  // the port's rectangle within the caller's clip: no drawing lands outside it
  // A drawing is charged the pixels of its box that can be reached, whatever it paints in it.
  void charge(int64_t top, int64_t left, int64_t bottom, int64_t right, int32_t penWidth = 0,
              int32_t penHeight = 0) {
    // The pen can hang below and to the right of the box, so it is added before the cut to reach.
    // The 64-bit sums leave room for boxes that lie far outside. A box wholly out of reach costs
    // no pixels.
    top = std::max<int64_t>(top, reach.top);
    left = std::max<int64_t>(left, reach.left);
    bottom = std::min<int64_t>(bottom + std::max(penHeight, 0), reach.bottom);
    right = std::min<int64_t>(right + std::max(penWidth, 0), reach.right);
    if (top < bottom && left < right) pixels += uint64_t(bottom - top) * uint64_t(right - left);
  }
  void charge(const IRect& box, int32_t penWidth = 0, int32_t penHeight = 0) {
    charge(box.top, box.left, box.bottom, box.right, penWidth, penHeight);
  }

  static int32_t clamp32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  }
  static int16_t clamp16(int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); }
  // With a frame 0..100 and a destination 50..250, position 25 lands at 50 + 25 * 200 / 100 = 100.
  // After an origin change of 10, position 35 lands there too. Multiplying before dividing keeps
  // the fraction until the end.
  int32_t mapH(int32_t h) const {
    int64_t fw = int64_t(frame.right) - frame.left, dw = int64_t(dst.right) - dst.left;
    return clamp32(dst.left + (h - offH - frame.left) * dw / fw);
  }
  int32_t mapV(int32_t v) const {
    int64_t fh = int64_t(frame.bottom) - frame.top, dh = int64_t(dst.bottom) - dst.top;
    return clamp32(dst.top + (v - offV - frame.top) * dh / fh);
  }
  // For lengths, not positions: no origin enters. A positive length does not fall below 1, so a
  // pen of 2 shrunk from 100 to 30, which works out to 0, still draws. Zero stays zero.
  int32_t scaleH(int32_t n) const {
    int32_t fw = frame.right - frame.left, dw = dst.right - dst.left;
    int32_t s = int32_t(int64_t(n) * dw / fw);
    return n > 0 && s < 1 ? 1 : s;
  }
  int32_t scaleV(int32_t n) const {
    int32_t fh = frame.bottom - frame.top, dh = dst.bottom - dst.top;
    int32_t s = int32_t(int64_t(n) * dh / fh);
    return n > 0 && s < 1 ? 1 : s;
  }
  // The corners are mapped, not the size, so two rectangles that share an edge in the picture
  // still share it after scaling.
  ShortRect mapRect(const IRect& r) const {
    return toShort(IRect{mapV(r.top), mapH(r.left), mapV(r.bottom), mapH(r.right)});
  }
  // Maps a clip, mask or drawn region. A region can be moved whole when the sizes match, a
  // rectangle goes through mapRect, and other shapes are rebuilt band by band. Spans walked are
  // added to regionSteps, so large regions count towards the work limit.
  Rgn mapRgn(const Rgn& r) const {
    if (frame.right - frame.left == dst.right - dst.left && frame.bottom - frame.top == dst.bottom - dst.top &&
        !r.empty()) {
      // Same size: the region only moves.
      IRect b = r.bounds();
      // A region covering the whole 16-bit range stands for no limit at all. It is returned as it
      // is, since moving or scaling it would give it an edge inside that range.
      if (b.left <= -32768 && b.top <= -32768 && b.right >= 32767 && b.bottom >= 32767) return r;
      Rgn out = r;
      for (const Band& band : r.bands) regionSteps += band.spans.size();
      out.offset(clamp32(dst.left - frame.left - offH), clamp32(dst.top - frame.top - offV));
      return out;
    }
    if (r.isRect() || r.empty()) {
      IRect b = r.empty() ? IRect{} : r.bounds();
      if (b.left <= -32768 && b.top <= -32768 && b.right >= 32767 && b.bottom >= 32767) return r;
      return Rgn::fromRect(fromShort(mapRect(b)));
    }
    // The mapping keeps order on both axes, so bands and spans come out in order: a band or span
    // that shrinks to nothing is dropped, spans that come to touch join, and bands that come to
    // match join, all in one pass.
    Rgn out;
    for (const Band& b : r.bands) {
      regionSteps += b.spans.size();
      // The clamp comes before the comparison, so a band lying wholly outside the 16-bit range
      // collapses and is dropped.
      int32_t top = clamp16(mapV(b.top)), bottom = clamp16(mapV(b.bottom));
      if (top >= bottom) continue;
      std::vector<Span> spans;
      for (const Span& s : b.spans) {
        int32_t x0 = clamp16(mapH(s.x0)), x1 = clamp16(mapH(s.x1));
        if (x0 >= x1) continue;
        // At half size, spans 0..10 and 11..20 become 0..5 and 5..10, which are joined into 0..10.
        if (!spans.empty() && spans.back().x1 >= x0) spans.back().x1 = std::max(spans.back().x1, x1);
        else spans.push_back(Span{x0, x1});
      }
      if (spans.empty()) continue;
      if (!out.bands.empty() && out.bands.back().bottom == top && out.bands.back().spans == spans)
        out.bands.back().bottom = bottom;
      else
        out.bands.push_back(Band{top, bottom, std::move(spans)});
    }
    return out;
  }

  // Version 2 opcodes start at even offsets. The test works on pos because the reader's bytes
  // begin at the start of the block. The old form has one-byte opcodes with no padding.
  uint32_t opcode() {
    if (v2) {
      if (rd.pos & 1) rd.skip(1);
      return rd.u16();
    }
    return rd.u8();
  }

  // Set right before a drawing that uses the pen, not when the size opcode is met, because penW
  // and penH hold the picture's unscaled values.
  void applyPen() { SetPenSize(clamp16(scaleH(penW)), clamp16(scaleV(penH))); }

  // Draws one of four kinds: 0 rectangle, 1 rounded rectangle, 2 oval, 3 arc. step has already
  // consumed the operands, so returning early for a reserved verb leaves the reader at the next
  // opcode.
  void shape(uint32_t verb, int kind, const IRect* r, int32_t start = 0, int32_t arc = 0) {
    ShortRect m = r ? mapRect(*r) : ShortRect{};
    Verb v = Verb(verb);
    if (verb > 4) return;  // reserved verbs draw nothing
    charge(fromShort(m));
    if (v == Verb::Frame || v == Verb::Paint) applyPen();
    switch (kind) {
      case 0:
        switch (v) {
          case Verb::Frame: FrameRectangle(&m); break;
          case Verb::Paint: PaintRectWithPen(&m); break;
          case Verb::Erase: EraseRectArea(&m); break;
          case Verb::Invert: InvertRectArea(&m); break;
          case Verb::Fill: FillRectWithPattern(&m, &fillPat); break;
        }
        break;
      case 1: {
        int16_t w = clamp16(scaleH(ovW)), h = clamp16(scaleV(ovH));
        switch (v) {
          case Verb::Frame: FrameRoundedRectangle(&m, w, h); break;
          case Verb::Paint: PaintRoundedRectangle(&m, w, h); break;
          case Verb::Erase: EraseRoundedRectangle(&m, w, h); break;
          case Verb::Invert: InvertRoundedRectangle(&m, w, h); break;
          case Verb::Fill: FillRoundedRectangle(&m, w, h, &fillPat); break;
        }
        break;
      }
      case 2:
        switch (v) {
          case Verb::Frame: FrameOval(&m); break;
          case Verb::Paint: PaintOval(&m); break;
          case Verb::Erase: EraseOval(&m); break;
          case Verb::Invert: InvertOval(&m); break;
          case Verb::Fill: FillOval(&m, &fillPat); break;
        }
        break;
      case 3:
        switch (v) {
          // Angles are not scaled. The narrowing loses nothing, as they were read as 16-bit
          // values.
          case Verb::Frame: FrameArc(&m, int16_t(start), int16_t(arc)); break;
          case Verb::Paint: PaintArc(&m, int16_t(start), int16_t(arc)); break;
          case Verb::Erase: EraseArc(&m, int16_t(start), int16_t(arc)); break;
          case Verb::Invert: InvertArc(&m, int16_t(start), int16_t(arc)); break;
          case Verb::Fill: FillArc(&m, int16_t(start), int16_t(arc), &fillPat); break;
        }
        break;
    }
  }

  void poly(uint32_t verb) {
    if (verb > 4) return;
    std::vector<ShortPoint> pts;
    for (const ShortPoint& q : lastPoly)
      pts.push_back(ShortPoint{clamp16(mapV(q.v)), clamp16(mapH(q.h))});
    // The work is charged from the mapped points, not from the box stored in the picture. The pen
    // is added because a framed outline can reach past its points.
    if (!pts.empty()) {
      IRect box{pts[0].v, pts[0].h, pts[0].v, pts[0].h};
      for (const ShortPoint& q : pts) {
        box.top = std::min<int32_t>(box.top, q.v);
        box.left = std::min<int32_t>(box.left, q.h);
        box.bottom = std::max<int32_t>(box.bottom, q.v);
        box.right = std::max<int32_t>(box.right, q.h);
      }
      charge(box, scaleH(penW), scaleV(penH));
    }
    // The count fits: a size word of at most 65535 leaves room for (65535 - 10) / 4 = 16381
    // points. The handle belongs to this method and is freed at its end.
    PolygonHandle h = NewPolygon(pts.data(), int16_t(pts.size()));
    if (!h) return;
    if (verb <= 1) applyPen();
    switch (Verb(verb)) {
      case Verb::Frame: FramePolygon(h); break;
      case Verb::Paint: PaintPolygon(h); break;
      case Verb::Erase: ErasePolygon(h); break;
      case Verb::Invert: InvertPolygon(h); break;
      case Verb::Fill: FillPolygon(h, &fillPat); break;
    }
    FreePolygon(h);
  }

  // Draws lastRgn through a temporary region handle, which is freed before returning.
  void region(uint32_t verb) {
    if (verb > 4) return;
    RegionHandle h = NewRegion();
    if (!h) return;
    Rgn mapped = mapRgn(lastRgn);
    charge(mapped.bounds(), scaleH(penW), scaleV(penH));
    writeRgn(h, mapped);
    if (verb <= 1) applyPen();
    switch (Verb(verb)) {
      case Verb::Frame: FrameRegion(h); break;
      case Verb::Paint: PaintRegion(h); break;
      case Verb::Erase: EraseRegion(h); break;
      case Verb::Invert: InvertRegion(h); break;
      case Verb::Fill: FillRegion(h, &fillPat); break;
    }
    FreeRegion(h);
  }

  void text(const uint8_t* s, uint32_t n) {
    // A size of zero stands for 12 points. The scaled size is set again for each text, as the port
    // holds the scaled value and txSize the picture's.
    int16_t size = txSize ? txSize : 12;
    int16_t scaled = clamp16(std::max(1, scaleV(size)));
    SetTextSize(scaled);
    int32_t h = mapH(txH), v = mapV(txV);
    // A generous box, not a measurement: two sizes above the baseline, one below, and two sizes
    // across for each byte. Ten bytes at size 12 give 36 by 240, or 8640 pixels, which is 135
    // steps if all of it is within reach.
    charge(int64_t(v) - 2 * scaled, h, int64_t(v) + scaled, int64_t(h) + int64_t(n) * 2 * scaled);
    MovePenTo(clamp16(h), clamp16(v));
    DrawTextBytes(s, 0, int16_t(n));
  }

  // txH and txV stay at the start of the text drawn, so the opcodes with relative positions count
  // from there and not from its end.
  bool readText(uint32_t n) {
    if (!rd.has(n)) return false;
    std::vector<uint8_t> s(rd.p + rd.pos, rd.p + rd.pos + n);
    rd.pos += n;
    text(s.data(), n);
    return true;
  }

  // BitsRect, PackBitsRect, DirectBitsRect and their region forms.
  bool bits(uint32_t op) {
    // Reads the header, checks it, decodes the rows into an image of its own and draws that once.
    // False ends playback. The three flags come from the opcode alone: direct pixels, a mask
    // region after the mode, and rows that may be packed.
    bool direct = op == 0x9A || op == 0x9B;
    bool hasRgn = op == 0x91 || op == 0x99 || op == 0x9B;
    bool packed = op != 0x90 && op != 0x91;
    if (direct) rd.skip(4);  // base address
    uint32_t rb = rd.u16();
    // The top bit of the row length marks a pixel map. Without it the defaults below hold: one bit
    // a pixel and no colour table.
    bool pixmap = direct || (rb & 0x8000);
    int32_t rowBytes = int32_t(rb & 0x3FFF);
    IRect bounds = rd.rect();
    int32_t packType = 0, pixelSize = 1, cmpCount = 1;
    ColorTable ct{};
    bool haveTable = false;
    if (pixmap) {
      rd.skip(2);  // version
      packType = int32_t(rd.u16());
      // The pack size and the two resolutions are not needed.
      rd.skip(4 + 8);
      rd.skip(2);  // pixel type
      pixelSize = int32_t(rd.u16());
      cmpCount = int32_t(rd.u16());
      // Component size, plane bytes, table and a reserved long: the 14 bytes recBits writes as 8
      // and three zeros.
      rd.skip(2 + 4 + 4 + 4);
      if (!direct) {
        rd.skip(4);  // seed
        uint32_t flags = rd.u16();
        // The table stores its count less one, so -1 means no entries. Anything outside 0 to 256
        // ends playback before the entries are filled.
        int32_t n = rd.s16() + 1;
        if (n < 0 || n > 256) return false;
        ct.count = int16_t(n);
        for (int32_t i = 0; i < n; ++i) {
          int32_t value = rd.s16();
          RGBColor c = rd.color();
          // With the top flag bit set, entries are numbered by their place and the stored values
          // are ignored.
          ct.entries[i] = ColorSpec{int16_t((flags & 0x8000) ? i : value), c};
        }
        haveTable = true;
      }
    }
    IRect sr = rd.rect(), dr = rd.rect();
    int16_t mode = int16_t(rd.u16());
    Rgn maskRgn;
    if (hasRgn && !readRegion(rd, &maskRgn)) return false;
    // Tested before the sizes are used, since fields read past the end come back as 0.
    if (!rd.ok) return false;
    int32_t w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    // Rows must be there to be read: a damaged size never makes a huge image.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || int64_t(w) * h > (int64_t(1) << 24)) return false;
    // A row takes at least one byte of data, so an image with more rows than bytes left is refused
    // before it is allocated.
    if (size_t(h) > rd.size - rd.pos) return false;
    // Charged before decoding, so an image that would pass the work limit is refused without being
    // unpacked.
    pixels += uint64_t(w) * uint64_t(h);
    if (work() > kMaxPictureWork) return false;
    if (pixelSize != 1 && pixelSize != 2 && pixelSize != 4 && pixelSize != 8 && pixelSize != 16 &&
        pixelSize != 32)
      return false;
    if (direct && pixelSize < 16) return false;
    int32_t minRow = (w * pixelSize + 7) / 8;
    if (pixelSize == 32 && packType == 2) minRow = w * 3;
    // The row length must hold all pixels: 17 at one bit need (17 + 7) / 8 = 3 bytes. 32-bit
    // pixels of pack type 2 are exempt, because their rows are read as three bytes a pixel
    // whatever the row length says.
    if (rowBytes < minRow && !(pixelSize == 32 && packType == 2)) return false;
    // Decode rows into a map of our own layout.
    std::vector<uint8_t> img;
    PixelMap map{};
    // Large enough for the stored row and for four bytes a pixel, so four separate components of w
    // bytes also fit.
    std::vector<uint8_t> row(size_t(std::max(rowBytes, w * 4)) + 16);
    int32_t outRow = pixelSize == 32 ? w * 4 : pixelSize == 16 ? w * 2 : rowBytes;
    img.assign(size_t(outRow) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y) {
      // A packed row that ends early then shows zeros and not the pixels of the row above.
      std::fill(row.begin(), row.end(), 0);
      size_t need;
      int unit = 1;
      // The number of bytes a row unpacks to. With components packed apart it is w for each
      // component, so 100 pixels of three components give 300; other 32-bit rows take four bytes a
      // pixel, or three for pack type 2.
      if (pixelSize == 32) need = size_t(packType == 2 ? w * 3 : (packType == 4 || packType == 0) && rowBytes >= 8 ? w * cmpCount : w * 4);
      else need = size_t(rowBytes);
      if (pixelSize == 16 && packType == 3) unit = 2;
      // Decides whether a row has a count in front of it. It has to agree with the writer: reading
      // a count where there is none would shift all the data that follows.
      bool rawRow = !packed || rowBytes < 8 || (pixelSize == 32 && (packType == 1 || packType == 2)) ||
                    (pixelSize == 16 && packType == 1);
      if (rawRow) {
        if (pixelSize == 32 && packType == 2) need = size_t(w * 3);
        else need = size_t(rowBytes);
        if (!rd.has(need)) return false;
        std::memcpy(row.data(), rd.p + rd.pos, std::min(need, row.size()));
        rd.pos += need;
      } else {
        size_t len = rowBytes > 250 ? rd.u16() : rd.u8();
        if (!rd.ok) return false;
        if (!unpackBits(rd, len, row.data(), std::min(need, row.size()), unit)) return false;
      }
      uint8_t* out = img.data() + size_t(y) * size_t(outRow);
      if (pixelSize == 32) {
        for (int32_t x = 0; x < w; ++x) {
          uint32_t r, g, b;
          if (packType == 2) {
            r = row[size_t(3 * x)]; g = row[size_t(3 * x + 1)]; b = row[size_t(3 * x + 2)];
          } else if (!rawRow && cmpCount >= 3) {
            // With four components the first w bytes are skipped, and red, green and blue follow
            // as in the three-component form.
            size_t base = cmpCount == 4 ? size_t(w) : 0;
            r = row[base + size_t(x)]; g = row[base + size_t(w + x)]; b = row[base + size_t(2 * w + x)];
          } else {
            // Whole pixels of four bytes, the first of which is ignored; recBits writes one-pixel
            // rows this way.
            r = row[size_t(4 * x + 1)]; g = row[size_t(4 * x + 2)]; b = row[size_t(4 * x + 3)];
          }
          uint32_t v = 0xFF000000u | (r << 16) | (g << 8) | b;
          // The pixel is built as a number and stored in native order. memcpy avoids assuming that
          // the byte buffer is aligned for 32-bit access.
          std::memcpy(out + 4 * x, &v, 4);
        }
      } else if (pixelSize == 16) {
        for (int32_t x = 0; x < w; ++x) {
          // Stored 16-bit pixels are big-endian and become native here. Rows of fewer bits have no
          // byte order and are copied as they are.
          uint16_t v = uint16_t((row[size_t(2 * x)] << 8) | row[size_t(2 * x + 1)]);
          std::memcpy(out + 2 * x, &v, 2);
        }
      } else {
        std::memcpy(out, row.data(), size_t(rowBytes));
      }
    }
    // The map only points at img and ct, both local, so it must not be used after this method
    // returns.
    map.baseAddress = img.data();
    map.rowBytes = outRow;
    map.bounds = toShort(bounds);
    map.pixelSize = int16_t(pixelSize);
    map.colors = haveTable ? &ct : nullptr;
    Port* p = current();
    if (!p) return true;
    // The source rectangle is in the image's own coordinates and is not mapped; only the
    // destination and the mask region are in picture coordinates.
    ShortRect ssr = toShort(sr), mdr = mapRect(dr);
    RegionHandle mh = 0;
    if (hasRgn) {
      mh = NewRegion();
      if (mh) writeRgn(mh, mapRgn(maskRgn));
    }
    charge(fromShort(mdr));
    CopyBitsWithMode(&map, &p->map, &ssr, &mdr, mode, mh);
    if (mh) FreeRegion(mh);
    return true;
  }

  bool skipPixPat() {
    // Consumes a pixel pattern without drawing it. The walk through its parts is needed only to
    // find where the next opcode starts.
    uint32_t type = rd.u16();
    rd.skip(8);
    // This type holds an 8-byte pattern and a 6-byte colour and has no pixel map.
    if (type == 2) {
      rd.skip(6);
      return rd.ok;
    }
    if (type != 1) return rd.ok;
    // A pixel pattern with its own pixel map: drawn with its one-bit form instead.
    uint32_t rb = rd.u16() & 0x3FFF;
    IRect b = rd.rect();
    rd.skip(2);
    uint32_t packType = rd.u16();
    rd.skip(12);
    rd.skip(2);
    rd.u16();
    rd.skip(2 + 2 + 12);
    rd.skip(4 + 2);
    int32_t n = rd.s16() + 1;
    if (n < 0 || n > 256) return false;
    // A colour table entry is 8 bytes: its value and three components.
    rd.skip(size_t(n) * 8);
    int32_t h = b.bottom - b.top;
    if (h < 0 || h > 4096) return false;
    for (int32_t y = 0; y < h && rd.ok; ++y) {
      // The same row rules as in bits: short rows and pack type 1 are plain, and others have a
      // byte or word count chosen by the row length.
      if (rb < 8 || packType == 1) rd.skip(rb);
      else rd.skip(rb > 250 ? rd.u16() : rd.u8());
    }
    return rd.ok;
  }

  void run() {
    // Playback ends at a failed read, after a million opcodes or past the work limit. What has
    // been drawn by then stays. The limits are tested between opcodes, so one drawing can carry
    // the total past the limit before the loop sees it.
    while (rd.ok && opcodes++ < 1000000 && work() <= kMaxPictureWork) {
      uint32_t op = opcode();
      if (!rd.ok) return;
      if (op == 0x00FF) return;
      if (!step(op)) return;
    }
  }

  // Carries out one opcode and returns false to end playback. Opcodes that draw nothing must still
  // consume exactly their operands, or the bytes after them would be taken for opcodes.
  bool step(uint32_t op) {
    Port* p = current();
    if (!p) return false;
    switch (op) {
      case 0x0000: return true;
      case 0x0001: {
        Rgn r;
        if (!readRegion(rd, &r)) return false;
        // Cut to the clip the caller had, not to the one in force, so a later clip in the picture
        // may be wider than an earlier one but does not reach beyond the caller's.
        Rgn clip = combine(mapRgn(r), callerClip, Op::Intersect);
        p->clip = clip;
        return true;
      }
      case 0x0002: { Pattern pat = rd.pattern(); SetBackPattern(&pat); return rd.ok; }
      case 0x0003: SetTextFont(int16_t(rd.u16())); return rd.ok;
      case 0x0004: SetTextStyle(int16_t(rd.u8())); return rd.ok;
      case 0x0005: SetTextMode(int16_t(rd.u16())); return rd.ok;
      case 0x0006: rd.skip(4); return rd.ok;
      // Only noted here; applyPen scales it when something is drawn with the pen.
      case 0x0007: penH = rd.s16(); penW = rd.s16(); return rd.ok;
      case 0x0008: SetPenMode(int16_t(rd.u16())); return rd.ok;
      case 0x0009: { Pattern pat = rd.pattern(); SetPenPattern(&pat); return rd.ok; }
      case 0x000A: fillPat = rd.pattern(); return rd.ok;
      case 0x000B: ovH = rd.s16(); ovW = rd.s16(); return rd.ok;
      case 0x000C: {
        // The horizontal move comes first. The offsets add up and are subtracted in mapH and mapV.
        int32_t dh = rd.s16(), dv = rd.s16();
        offH += dh;
        offV += dv;
        // Past this no 16-bit coordinate can come back into view, and the mapping would leave
        // 32 bits: such a picture is refused.
        if (offH < -kMaxOrigin || offH > kMaxOrigin || offV < -kMaxOrigin || offV > kMaxOrigin) return false;
        return rd.ok;
      }
      case 0x000D: txSize = int16_t(rd.u16()); return rd.ok;
      case 0x000E: case 0x000F: {
        int32_t c = int32_t(rd.u32());
        if (op == 0x000E) SetForeColorNumber(c); else SetBackColorNumber(c);
        return rd.ok;
      }
      case 0x0010: rd.skip(8); return rd.ok;
      // The version opcode. A version 2 picture starts with it and its word 0x02FF, so playback
      // meets it as the first opcode.
      case 0x0011: if (v2) rd.skip(2); else rd.skip(1); return rd.ok;
      case 0x0012: case 0x0013: case 0x0014: return skipPixPat();
      case 0x0015: case 0x0016: rd.skip(2); return rd.ok;
      case 0x0017: case 0x0018: case 0x0019: return true;
      case 0x001A: { RGBColor c = rd.color(); SetForeColorRGB(&c); return rd.ok; }
      case 0x001B: { RGBColor c = rd.color(); SetBackColorRGB(&c); return rd.ok; }
      case 0x001C: case 0x001E: return true;
      case 0x001D: rd.skip(6); return rd.ok;
      case 0x001F: { RGBColor c = rd.color(); SetOperationColor(&c); return rd.ok; }
      // The four forms differ in what they state: both ends, only the new end, a start with signed
      // byte distances, or the distances alone. The forms without a start continue from locH and
      // locV. Distances come horizontal first, full points vertical first.
      case 0x0020: case 0x0021: case 0x0022: case 0x0023: {
        int32_t v0 = locV, h0 = locH, v1, h1;
        if (op == 0x20) { v0 = rd.s16(); h0 = rd.s16(); v1 = rd.s16(); h1 = rd.s16(); }
        else if (op == 0x21) { v1 = rd.s16(); h1 = rd.s16(); }
        else if (op == 0x22) { v0 = rd.s16(); h0 = rd.s16(); h1 = h0 + int8_t(rd.u8()); v1 = v0 + int8_t(rd.u8()); }
        else { h1 = h0 + int8_t(rd.u8()); v1 = v0 + int8_t(rd.u8()); }
        if (!rd.ok) return false;
        applyPen();
        {
          int32_t a = mapH(h0), b = mapV(v0), c = mapH(h1), d = mapV(v1);
          // A line may run up or to the left, so its ends are put in order to make a box with a
          // positive size.
          charge(IRect{std::min(b, d), std::min(a, c), std::max(b, d), std::max(a, c)}, scaleH(penW), scaleV(penH));
        }
        MovePenTo(clamp16(mapH(h0)), clamp16(mapV(v0)));
        DrawLineTo(clamp16(mapH(h1)), clamp16(mapV(v1)));
        // The unmapped end is kept, so rounding does not build up over a chain of connected lines.
        locH = h1;
        locV = v1;
        return true;
      }
      // Sets the text position outright; the next three move it by unsigned bytes, so they go only
      // right or down.
      case 0x0028: { txV = rd.s16(); txH = rd.s16(); uint32_t n = rd.u8(); return rd.ok && readText(n); }
      case 0x0029: { txH += int32_t(rd.u8()); uint32_t n = rd.u8(); return rd.ok && readText(n); }
      case 0x002A: { txV += int32_t(rd.u8()); uint32_t n = rd.u8(); return rd.ok && readText(n); }
      case 0x002B: { txH += int32_t(rd.u8()); txV += int32_t(rd.u8()); uint32_t n = rd.u8(); return rd.ok && readText(n); }
      case 0x002C: case 0x002D: case 0x002E: case 0x002F: case 0x0024: case 0x0025: case 0x0026:
      case 0x0027: { uint32_t n = rd.u16(); rd.skip(n); return rd.ok; }
      case 0x00A0: rd.skip(2); return rd.ok;
      // A word for the kind, then a word count and that many bytes, all passed over.
      case 0x00A1: { rd.skip(2); uint32_t n = rd.u16(); rd.skip(n); return rd.ok; }
      // The header BeginPictureRecording writes: 2 + 2 + 4 + 4 + 8 + 4 = 24 bytes.
      case 0x0C00: rd.skip(24); return rd.ok;
      case 0x0090: case 0x0091: case 0x0098: case 0x0099: case 0x009A: case 0x009B: return bits(op);
      default: break;
    }
    // The rectangle is stored before drawing, for the opcodes 0x38 to 0x3F that repeat it without
    // operands. Rounded rectangles, ovals and arcs follow the same pattern with their own stored
    // rectangle.
    if (op >= 0x30 && op <= 0x37) { lastRect = rd.rect(); if (!rd.ok) return false; shape(op - 0x30, 0, &lastRect); return true; }
    if (op >= 0x38 && op <= 0x3F) { shape(op - 0x38, 0, &lastRect); return true; }
    if (op >= 0x40 && op <= 0x47) { lastRRect = rd.rect(); if (!rd.ok) return false; shape(op - 0x40, 1, &lastRRect); return true; }
    if (op >= 0x48 && op <= 0x4F) { shape(op - 0x48, 1, &lastRRect); return true; }
    if (op >= 0x50 && op <= 0x57) { lastOval = rd.rect(); if (!rd.ok) return false; shape(op - 0x50, 2, &lastOval); return true; }
    if (op >= 0x58 && op <= 0x5F) { shape(op - 0x58, 2, &lastOval); return true; }
    if (op >= 0x60 && op <= 0x67) {
      lastArc = rd.rect();
      int32_t s = rd.s16(), a = rd.s16();
      if (!rd.ok) return false;
      shape(op - 0x60, 3, &lastArc, s, a);
      return true;
    }
    // The repeated arc reuses the rectangle but brings new angles.
    if (op >= 0x68 && op <= 0x6F) {
      int32_t s = rd.s16(), a = rd.s16();
      if (!rd.ok) return false;
      shape(op - 0x68, 3, &lastArc, s, a);
      return true;
    }
    if (op >= 0x70 && op <= 0x77) {
      uint32_t size = rd.u16();
      if (size < 10) return false;
      // The stored box is read past; poly works out its own from the points.
      rd.rect();
      // A size of 26 means (26 - 10) / 4 = 4 points. Bytes left over after the last whole point
      // are skipped below, so the size word still decides where the next opcode starts.
      uint32_t n = (size - 10) / 4;
      if (!rd.has(size_t(n) * 4)) return false;
      lastPoly.clear();
      for (uint32_t i = 0; i < n; ++i) {
        int16_t v = int16_t(rd.s16()), h = int16_t(rd.s16());
        lastPoly.push_back(ShortPoint{v, h});
      }
      rd.skip((size - 10) % 4);
      poly(op - 0x70);
      return rd.ok;
    }
    if (op >= 0x78 && op <= 0x7F) { poly(op - 0x78); return true; }
    if (op >= 0x80 && op <= 0x87) {
      // A region that fails to read ends playback before anything is drawn from it.
      if (!readRegion(rd, &lastRgn)) return false;
      region(op - 0x80);
      return true;
    }
    if (op >= 0x88 && op <= 0x8F) { region(op - 0x88); return true; }
    // Reserved opcodes whose length the format fixes are passed over.
    if (v2) {
      // The ranges differ in how the length is given: a word count, nothing, or a long count. From
      // 0x0100 to 0x7FFF the high byte gives it in words, so 0x0300 is followed by 6 bytes.
      if ((op >= 0x9C && op <= 0x9F) || (op >= 0xA2 && op <= 0xAF)) { uint32_t n = rd.u16(); rd.skip(n); return rd.ok; }
      if (op >= 0xB0 && op <= 0xCF) return true;
      if (op >= 0xD0 && op <= 0xFE) { uint32_t n = rd.u32(); rd.skip(n); return rd.ok; }
      if (op >= 0x0100 && op <= 0x7FFF) { rd.skip(size_t(op >> 8) * 2); return rd.ok; }
      if (op >= 0x8000 && op <= 0x80FF) return true;
      if (op >= 0x8100) { uint32_t n = rd.u32(); rd.skip(n); return rd.ok; }
    }
    return false;  // not a picture we can read further
  }
};

}  // namespace

}  // namespace mantlet::gfx

using namespace mantlet::gfx;

extern "C" {

BlockHandle BeginPictureRecording(const ShortRect* frame) {
  Port* p = current();
  // Recordings do not nest: a port that already has a recorder gives 0 and goes on with the one it
  // has.
  if (!p || !frame || p->recorder) return 0;
  // Ten bytes are the size word and the frame. Until EndPictureRecording fills it, the returned
  // block holds only zeros.
  BlockHandle h = AllocZeroedRelocatableBlock(10);
  if (!h) return 0;
  auto r = std::make_unique<Recorder>();
  r->picture = h;
  r->frame = fromShort(*frame);
  // The version opcode and header that open the opcodes. They must come first, as
  // DrawPictureInRect looks for the version at offset 10.
  put16(r->ops, 0x0011);
  put16(r->ops, 0x02FF);
  put16(r->ops, 0x0C00);
  put16(r->ops, 0xFFFE);  // extended version 2 header
  put16(r->ops, 0);
  put32(r->ops, 0x00480000);
  put32(r->ops, 0x00480000);
  putRect(r->ops, r->frame);
  put32(r->ops, 0);
  // From here on the rec functions find a recorder in the port and write to it.
  p->recorder = std::move(r);
  if (logging()) logCall("BeginPicture");
  return h;
}

void EndPictureRecording(void) {
  Port* p = current();
  if (!p || !p->recorder) return;
  // Taken out of the port first, so recording is over on every path below and the recorder is
  // freed on return.
  std::unique_ptr<Recorder> r = std::move(p->recorder);
  align(r->ops);
  put16(r->ops, 0x00FF);
  size_t total = 10 + r->ops.size();
  // If the block is no longer valid or cannot grow, the recording is dropped and no data is
  // written to the block.
  if (!IsValidBlock(r->picture) || ResizeRelocatableBlock(r->picture, int32_t(total)) != kNoErr) return;
  // The address is taken after the resize, which may have moved the block.
  uint8_t* b = static_cast<uint8_t*>(BlockData(r->picture));
  // Only the low 16 bits of the length fit: 70000 bytes are stored as 4464. Playback goes by the
  // size of the block and does not read this word.
  int16_t size = int16_t(uint16_t(total & 0xFFFF));
  ShortRect f = toShort(r->frame);
  std::memcpy(b, &size, 2);
  std::memcpy(b + 2, &f, 8);
  std::memcpy(b + 10, r->ops.data(), r->ops.size());
  if (logging()) logCall("EndPicture");
}

LayerError GetPictureFrame(BlockHandle picture, ShortRect* frame) {
  if (!frame) return kErrParam;
  if (!IsValidBlock(picture)) return kErrBadHandle;
  // Shorter blocks have no complete frame at offsets 2 to 9.
  if (GetRelocatableBlockSize(picture) < 10) return kErrParam;
  std::memcpy(frame, static_cast<uint8_t*>(BlockData(picture)) + 2, 8);
  return kNoErr;
}

LayerError DrawPictureInRect(BlockHandle picture, const ShortRect* r) {
  lastPictureWork = 0;
  Port* p = current();
  if (!p || !r) return kErrParam;
  if (!IsValidBlock(picture)) return kErrBadHandle;
  int32_t size = GetRelocatableBlockSize(picture);
  // The ten bytes of size and frame plus two for a version; the tests on bytes 10 and 11 below
  // depend on it.
  if (size < 12) return kErrParam;
  if (logging()) logRectCall("DrawPicture", r);
  // Playback works on a copy, so drawing that moves blocks cannot move the bytes being read.
  const uint8_t* b = static_cast<const uint8_t*>(BlockData(picture));
  std::vector<uint8_t> bytes(b, b + size);
  Player pl;
  pl.rd.p = bytes.data();
  pl.rd.size = bytes.size();
  pl.rd.pos = 10;
  ShortRect f;
  std::memcpy(&f, bytes.data() + 2, 8);
  pl.frame = fromShort(f);
  pl.dst = fromShort(*r);
  // Nothing to draw counts as success. This also keeps the mapping from dividing by zero.
  if (pl.frame.empty() || pl.dst.empty()) return kNoErr;
  // Version: 0x1101 for the old one-byte opcodes, 0x0011 0x02FF for version 2.
  if (bytes[10] == 0x11 && bytes[11] == 0x01) {
    // The old version takes two bytes and is stepped over here. For version 2 the position stays
    // at 10, and step consumes the version opcode like any other.
    pl.v2 = false;
    pl.rd.pos = 12;
  }
  // The port's state is the caller's again afterwards.
  PenState pen;
  // All of this must be saved before the resets below, which overwrite it.
  SavePenState(&pen);
  RGBColor fore = p->fore, back = p->back, op = p->opColor;
  int16_t font = p->txFont, tsize = p->txSize, face = p->txFace, mode = p->txMode;
  Pattern backPat = p->backPat;
  Rgn clip = p->clip;
  pl.callerClip = clip;
  // An empty clip gives an empty reach, so drawings then cost no pixels.
  pl.reach = clip.empty() ? IRect{} : intersect(p->portRect, clip.bounds());
  // Pictures start from a fixed state, not from the caller's: a fresh pen, an empty background
  // pattern, font 0, plain face, and black on white. recBits and the sync functions write only
  // changes, so a picture may leave such settings unstated.
  ResetPen();
  Pattern noBits{{0, 0, 0, 0, 0, 0, 0, 0}};
  SetBackPattern(&noBits);
  SetTextFont(0);
  SetTextStyle(0);
  SetTextMode(kModeSrcOr);
  RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  SetForeColorRGB(&black);
  SetBackColorRGB(&white);
  pl.run();
  lastPictureWork = pl.work();
  // The port is fetched again, and the restore is skipped if there is none.
  p = current();
  if (p) {
    RestorePenState(&pen);
    p->fore = fore;
    p->back = back;
    p->opColor = op;
    p->txFont = font;
    p->txSize = tsize;
    p->txFace = face;
    p->txMode = mode;
    p->backPat = backPat;
    p->clip = clip;
  }
  // Playback that stopped early, at damaged data or at a limit, is also reported as success.
  return kNoErr;
}

uint64_t LastPictureWork(void) { return lastPictureWork; }

LayerError WritePictureFile(BlockHandle picture, const char* path) {
  if (!path) return kErrParam;
  if (!IsValidBlock(picture)) return kErrBadHandle;
  int32_t size = GetRelocatableBlockSize(picture);
  if (size < 10) return kErrParam;
  // The swap below works on a copy, so the caller's picture stays in native order.
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(BlockData(picture)),
                             static_cast<uint8_t*>(BlockData(picture)) + size);
  // Size and frame go out big-endian; the opcodes already are.
  for (int i = 0; i < 10; i += 2) std::swap(bytes[size_t(i)], bytes[size_t(i + 1)]);
  FILE* f = std::fopen(path, "wb");
  if (!f) return kErrNotFound;
  // The header is the system's usual one: 512 '0' characters. Readers skip it unread.
  std::vector<uint8_t> header(512, '0');
  // The second write is tried only if the first one succeeded.
  bool ok = std::fwrite(header.data(), 1, 512, f) == 512 &&
            std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a failed write, and an error while
  // flushing counts as a failure too.
  ok = (std::fclose(f) == 0) && ok;
  return ok ? kNoErr : kErrParam;
}

BlockHandle ReadPictureFile(const char* path) {
  if (!path) return 0;
  FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  // The file header plus the 12 bytes DrawPictureInRect asks for at least.
  if (bytes.size() < 512 + 12) return 0;
  BlockHandle h = AllocRelocatableBlock(int32_t(bytes.size() - 512));
  if (!h) return 0;
  uint8_t* b = static_cast<uint8_t*>(BlockData(h));
  std::memcpy(b, bytes.data() + 512, bytes.size() - 512);
  // Five words, the size and the four sides of the frame, go back to native order, undoing the
  // swap in WritePictureFile.
  for (int i = 0; i < 10; i += 2) std::swap(b[i], b[i + 1]);
  return h;
}

}  // extern "C"
