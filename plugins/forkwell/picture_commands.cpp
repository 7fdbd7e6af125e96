// Forkwell's picture, alias, version and long-value commands.
#include "plugins/forkwell/picture_commands.h"

#include <cstring>
#include <vector>

#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/graphics_picture.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "well/pictures.h"

namespace forkwell {

namespace {

// Moves pictures, icons, alias records, versions and 32-bit values between resources and the
// host's parameters. A host picture value is the plain picture data followed by a six-byte
// trailer, so data read from a resource is copied and given a trailer on the way out, and
// PictureBytes strips the trailer before anything is stored. Alias records travel as picture
// values in the same way. Storing commands write to the current resource file, and a result cell
// is filled only once its value is complete, so a failure leaves it as it was.
constexpr FourCharCode kPictureType = FourCC("PICT");
constexpr FourCharCode kIconType = FourCC("ICON");
constexpr FourCharCode kAliasType = FourCC("alis");
constexpr FourCharCode kVersionType = FourCC("vers");
constexpr FourCharCode kLongType = FourCC("OSOS");
// Three 16-bit words at the very end of the value: top, left and the display mode.
constexpr int32_t kTrailerSize = 6;
constexpr int32_t kPictureHeaderSize = 10;  // the 16-bit size and the frame

// Goes through memcpy because the offset need not be aligned; the bytes are taken in the machine's
// own order, without a swap.
int16_t ReadInt16(const uint8_t* p) {
  int16_t v;
  memcpy(&v, p, 2);
  return v;
}

// A copy of the block with the trailer 0, 0, 1 appended, as a picture result; 0 on failure.
BlockHandle PictureValueOfBlock(BlockHandle block) {
  // CopyBlock replaces the handle it is given, so it works on a second variable and the caller's
  // block stays untouched. The copy belongs to the caller.
  BlockHandle copy = block;
  if (CopyBlock(&copy) != 0) return 0;
  if (well::AppendPictureTrailer(copy) != 0) {
    FreeRelocatableBlock(copy);
    return 0;
  }
  return copy;
}

// The picture parameter's bytes without the trailer; false for a value too short to hold one.
bool PictureBytes(const BlockHandle* picture, std::vector<uint8_t>* out) {
  if (!picture || !*picture) return false;
  int32_t size = GetRelocatableBlockSize(*picture);
  // A value of exactly six bytes passes and gives an empty byte list.
  if (size < kTrailerSize) return false;
  const uint8_t* data = static_cast<const uint8_t*>(BlockData(*picture));
  out->assign(data, data + (size - kTrailerSize));
  return true;
}

// The trailer's three words; false for an empty or too short picture value.
bool ReadTrailer(const BlockHandle* picture, int16_t words[3]) {
  if (!picture || !*picture) return false;
  int32_t size = GetRelocatableBlockSize(*picture);
  if (size < kTrailerSize) return false;
  // Counted from the end, as the picture data varies in length: in a 106-byte value the words lie
  // at offsets 100, 102 and 104.
  const uint8_t* t = static_cast<const uint8_t*>(BlockData(*picture)) + size - kTrailerSize;
  for (int i = 0; i < 3; ++i) words[i] = ReadInt16(t + 2 * i);
  return true;
}

// Packs two decimal digits into one byte, clamped to 0..99: 25 gives 0x25 and 120 gives 0x99. 200
// has the low byte 0xC8, which is negative as a signed byte, so it gives 0.
uint8_t Bcd(int16_t value) {
  int v = int8_t(value & 0xFF);  // only the low byte counts, read as signed
  if (v < 0) v = 0;
  if (v > 99) v = 99;
  return uint8_t(((v / 10) << 4) | (v % 10));
}

// The clamp to 0..9 keeps the value within one half of a byte, so SetVersionCommand can join two
// digits without one spilling into the other.
uint8_t Digit(int16_t value) {
  int v = int8_t(value & 0xFF);
  if (v < 0) v = 0;
  if (v > 9) v = 9;
  return uint8_t(v);
}

int16_t FromBcd(uint8_t b) { return int16_t((b >> 4) * 10 + (b & 0x0F)); }

// Output parameters may be omitted by the host, in which case the accessor gives null and the
// value is dropped.
void SetOut(int16_t* out, int16_t v) {
  if (out) *out = v;
}

// Copies the Pascal string at offset into out, reading only what the block holds; the offset of
// what follows it.
int32_t CopyString(const uint8_t* data, int32_t size, int32_t offset, uint8_t* out) {
  uint8_t s[256] = {0};
  if (offset < size) {
    int32_t n = data[offset];
    // A length byte that promises too much is cut to what is left: with size 10, offset 6 and
    // length 9, three characters are copied and the next offset is 10.
    if (n > size - offset - 1) n = size - offset - 1;
    s[0] = uint8_t(n);
    memcpy(s + 1, data + offset + 1, size_t(n));
  }
  if (out) memcpy(out, s, size_t(s[0]) + 1);
  return offset + 1 + s[0];
}

}  // namespace

BlockHandle IconToPicture(int16_t id) {
  BlockHandle icon = LoadMonochromeIcon(id);
  if (!icon) return 0;
  DrawingPort remembered = GetCurrentDrawingPort();
  DrawingPort scratch = OpenColorDrawingPort();
  // Remembers which kind of port was opened, since each kind has its own closing call and the
  // plain port is only the fallback.
  bool color = scratch != 0;
  if (!scratch) scratch = OpenDrawingPort();
  if (!scratch) return 0;
  SetCurrentDrawingPort(scratch);
  // Far off every screen, so nothing shows while the picture is recorded.
  ShortRect away{-20032, -20032, -20000, -20000};
  SetPortRect(scratch, &away);
  ShortRect frame{0, 0, 32, 32};
  BlockHandle picture = BeginPictureRecording(&frame);
  if (picture) {
    MovePenTo(0, 0);
    PlotIconInRect(&frame, icon);
    EndPictureRecording();
  }
  // The earlier port is made current again before the scratch port is closed, so the current port
  // is never one that is already gone.
  SetCurrentDrawingPort(remembered);
  if (color)
    CloseColorDrawingPort(scratch);
  else
    CloseDrawingPort(scratch);
  return picture;
}

void IconToPictureCommand(const Params& p, ResultCell* result) {
  int16_t id = ResolveId(kIconType, p.Integer(1), p.String(2));
  if (id == 0) return;
  BlockHandle picture = IconToPicture(id);
  if (!picture) return;
  // The picture was newly recorded and belongs to this command, so the trailer is appended to it
  // directly, without the copy that resource blocks need.
  if (well::AppendPictureTrailer(picture) != 0) {
    FreeRelocatableBlock(picture);
    return;
  }
  result->handle = picture;
}

void GetPictureCommand(const Params& p, ResultCell* result) {
  int16_t id = p.Integer(1);
  const uint8_t* name = p.String(2);
  if (id == 0 && name[0] > 0) {
    // Only the id is wanted here, so the data is not loaded. The scope ends before
    // LoadPictureResource below, which needs automatic loading on again.
    NoAutoLoad off;
    BlockHandle r = FindResourceByNameAllFiles(kPictureType, name);
    if (r) GetResourceIdTypeAndName(r, &id, nullptr, nullptr);
  }
  if (id == 0) return;
  BlockHandle r = LoadPictureResource(id);
  if (!r) return;
  BlockHandle picture = PictureValueOfBlock(r);
  // The value handed out is a separate copy, so the resource's own memory can be given up whether
  // or not the copy succeeded.
  ReleaseResourceMemory(r);
  if (picture) result->handle = picture;
}

int16_t SetPictureCommand(const Params& p) {
  int16_t id = p.Integer(1);
  // Id 0 is refused here, whereas GetPictureCommand takes it as a request to search by name.
  if (id == 0) return kStatusParam;
  std::vector<uint8_t> bytes;
  if (!PictureBytes(p.Picture(3), &bytes)) return kStatusParam;
  return PutResourceInCurrentFile(kPictureType, id, p.String(2), bytes.data(),
                                  int32_t(bytes.size()));
}

int32_t PictureSizeCommand(const Params& p) {
  const BlockHandle* picture = p.Picture(1);
  if (!picture || !*picture) return 0;
  int32_t size = GetRelocatableBlockSize(*picture) - kTrailerSize;
  return size < 0 ? 0 : size;
}

void PictureFrameCommand(const Params& p) {
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  const BlockHandle* picture = p.Picture(1);
  int16_t trailer[3];
  // ReadTrailer comes first because it rejects a missing picture, which the size check would
  // otherwise dereference. When either test fails, all four outputs are set to 0.
  if (ReadTrailer(picture, trailer) &&
      GetRelocatableBlockSize(*picture) >= kPictureHeaderSize + kTrailerSize) {
    const uint8_t* data = static_cast<const uint8_t*>(BlockData(*picture));
    // The frame follows the 16-bit size as top, left, bottom, right.
    int16_t t = ReadInt16(data + 2), l = ReadInt16(data + 4);
    int16_t b = ReadInt16(data + 6), r = ReadInt16(data + 8);
    left = int16_t(trailer[1]);
    top = int16_t(trailer[0]);
    // The trailer gives the position and the frame only the extent: a frame from left 20 to right
    // 52 with trailer left 5 answers left 5 and right 37.
    right = int16_t(r - l + trailer[1]);
    bottom = int16_t(b - t + trailer[0]);
  }
  SetOut(p.IntegerOut(2), left);
  SetOut(p.IntegerOut(3), top);
  SetOut(p.IntegerOut(4), right);
  SetOut(p.IntegerOut(5), bottom);
}

int16_t PictureModeCommand(const Params& p) {
  int16_t trailer[3];
  // Without a trailer the answer is 1, the mode that a newly appended trailer carries.
  if (!ReadTrailer(p.Picture(1), trailer)) return 1;
  return trailer[2];
}

void SetPictureModeCommand(const Params& p) {
  const BlockHandle* picture = p.Picture(1);
  if (!picture || !*picture) return;
  int32_t size = GetRelocatableBlockSize(*picture);
  if (size < kTrailerSize) return;
  int16_t mode = p.Integer(2);
  // The mode is the last word, so it is overwritten in place in the host's own block and the
  // picture data is not touched.
  memcpy(static_cast<uint8_t*>(BlockData(*picture)) + size - 2, &mode, 2);
}

int16_t StoreAliasCommand(const Params& p) {
  std::vector<uint8_t> bytes;
  if (!PictureBytes(p.Picture(1), &bytes)) return kStatusParam;
  const uint8_t* name = p.String(2);
  BlockHandle block = NewBlockFromBytes(bytes.data(), int32_t(bytes.size()));
  if (!block) return kStatusMemory;
  // The id is chosen while an older alias of the same name still exists, so the new one gets a
  // different id.
  int16_t id = UniqueResourceId(kAliasType);
  if (name[0] > 0) DeleteResource(kAliasType, 0, name);
  AddResourceToCurrentFile(block, kAliasType, id, name);
  LayerError e = LastResourceError();
  if (e != 0) {
    // Until it has been added, the block belongs to this command and must be freed here;
    // afterwards it belongs to the resource file and is only released.
    FreeRelocatableBlock(block);
    return e;
  }
  WriteResourceData(block);
  e = LastResourceError();
  ReleaseResourceMemory(block);
  return e;
}

void LoadAliasCommand(const Params& p, ResultCell* result) {
  BlockHandle r = FindResourceByNameAllFiles(kAliasType, p.String(1));
  if (!r) return;
  BlockHandle picture = PictureValueOfBlock(r);
  if (picture) result->handle = picture;
}

void AliasPathCommand(const Params& p, TextValue* result) {
  // The platform layer keeps no alias records it could resolve to a file, so no alias names a
  // path here: the result is left as it was, as for an alias that cannot be resolved.
  (void)p;
  (void)result;
}

int16_t GetVersionCommand(const Params& p, bool longForm) {
  int16_t id = p.Integer(1);
  // The short form always searches all files; the long form does so only when parameter 10 is
  // nonzero.
  bool allFiles = !longForm || p.Integer(10) != 0;
  BlockHandle r = allFiles ? FindResourceByIdAllFiles(kVersionType, id)
                           : FindResourceByIdCurrentFile(kVersionType, id);
  LayerError e = LastResourceError();
  if (!r) return e != 0 ? e : kStatusParam;
  int32_t size = GetRelocatableBlockSize(r);
  // Six fixed bytes come before the two strings: major, a byte of two digits, stage, release and
  // the 16-bit region.
  if (size < 6) return kStatusParam;  // too short to be a version
  const uint8_t* data = static_cast<const uint8_t*>(BlockData(r));
  int16_t major = FromBcd(data[0]);
  // One byte holds two digits: 0x43 gives high 4 and low 3.
  int16_t low = int16_t(data[1] & 0x0F), high = int16_t(data[1] >> 4);
  int16_t stage = data[2];
  int16_t release = FromBcd(data[3]);
  int16_t region = ReadInt16(data + 4);
  if (longForm) {
    SetOut(p.IntegerOut(2), major);
    SetOut(p.IntegerOut(3), low);
    SetOut(p.IntegerOut(4), high);
    SetOut(p.IntegerOut(5), stage);
    SetOut(p.IntegerOut(6), release);
    SetOut(p.IntegerOut(7), region);
    int32_t next = CopyString(data, size, 6, p.StringOut(8));
    CopyString(data, size, next, p.StringOut(9));
  } else {
    // The short form passes stage before high and has no release, so the later parameter numbers
    // differ from the long form. SetVersionCommand uses the same order and must be changed along
    // with it.
    SetOut(p.IntegerOut(2), major);
    SetOut(p.IntegerOut(3), low);
    SetOut(p.IntegerOut(4), stage);
    SetOut(p.IntegerOut(5), high);
    SetOut(p.IntegerOut(6), region);
    int32_t next = CopyString(data, size, 6, p.StringOut(7));
    CopyString(data, size, next, p.StringOut(8));
  }
  return 0;
}

int16_t SetVersionCommand(const Params& p, bool longForm) {
  int16_t id = p.Integer(1);
  int16_t major, low, high, stage, release, region;
  const uint8_t *shortString, *longString;
  if (longForm) {
    major = p.Integer(2);
    low = p.Integer(3);
    high = p.Integer(4);
    stage = p.Integer(5);
    release = p.Integer(6);
    region = p.Integer(7);
    shortString = p.String(8);
    longString = p.String(9);
  } else {
    major = p.Integer(2);
    low = p.Integer(3);
    stage = p.Integer(4);
    high = p.Integer(5);
    release = high;  // the short form has no release of its own
    region = p.Integer(6);
    shortString = p.String(7);
    longString = p.String(8);
  }
  uint8_t name[256];
  // The existing name is fetched before the resource is rewritten, because
  // PutResourceInCurrentFile gives the new resource exactly the name it is passed.
  NameOfResource(kVersionType, id, name);
  std::vector<uint8_t> bytes(6);
  bytes[0] = Bcd(major);
  // Major 12, high 4, low 3 and stage 128 become the bytes 0x12, 0x43, 0x80.
  bytes[1] = uint8_t((Digit(high) << 4) | Digit(low));
  bytes[2] = uint8_t(stage & 0xFF);
  bytes[3] = Bcd(release);
  memcpy(bytes.data() + 4, &region, 2);
  // Each Pascal string goes in with its length byte, hence the extra 1; an omitted string adds a
  // single zero byte.
  bytes.insert(bytes.end(), shortString, shortString + 1 + shortString[0]);
  bytes.insert(bytes.end(), longString, longString + 1 + longString[0]);
  return PutResourceInCurrentFile(kVersionType, id, name, bytes.data(), int32_t(bytes.size()));
}

int32_t GetLongCommand(const Params& p) {
  BlockHandle r = FindResourceByIdAllFiles(kLongType, p.Integer(1));
  // The error code comes back in place of the value, through the same return.
  if (!r) return LastResourceError() ? LastResourceError() : kStatusNoResource;
  // A resource shorter than a longint reads as if padded with zeros.
  uint8_t bytes[4] = {0, 0, 0, 0};
  int32_t size = GetRelocatableBlockSize(r);
  if (size > 0) memcpy(bytes, BlockData(r), size_t(size < 4 ? size : 4));
  int32_t v;
  memcpy(&v, bytes, 4);
  return v;
}

// The resource is stored with an empty name; unlike SetVersionCommand, this does not look up and
// keep an earlier one.
int16_t SetLongCommand(const Params& p) {
  int32_t value = p.Longint(2);
  static const uint8_t kEmpty[1] = {0};
  return PutResourceInCurrentFile(kLongType, p.Integer(1), kEmpty, &value, 4);
}

}  // namespace forkwell
