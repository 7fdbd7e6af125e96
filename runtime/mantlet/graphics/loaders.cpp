// Icons and cursors by resource number, over the resource manager.
#include <new>
#include <vector>

#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/resources.h"

namespace {

// The resource's handle with its data loaded, whatever the automatic-loading switch says.
BlockHandle Loaded(FourCharCode type, int16_t id) {
  BlockHandle h = FindResourceByIdAllFiles(type, id);
  if (h) EnsureResourceLoaded(h);
  return h && LastResourceError() == kNoErr ? h : 0;
}

// A copy of a resource's bytes: decoding may allocate, and an unlocked block may move.
bool BytesOf(BlockHandle h, std::vector<uint8_t>* out) {
  int32_t size = GetRelocatableBlockSize(h);
  const auto* p = static_cast<const uint8_t*>(BlockData(h));
  if (!p || size <= 0) return false;
  out->assign(p, p + size);
  return true;
}

}  // namespace

extern "C" {

BlockHandle LoadMonochromeIcon(int16_t id) { return Loaded(FourCC("ICON"), id); }

ColorIcon* LoadColorIcon(int16_t id) {
  std::vector<uint8_t> bytes;
  if (!BytesOf(Loaded(FourCC("cicn"), id), &bytes)) return nullptr;
  return ColorIconFromData(bytes.data(), int32_t(bytes.size()));
}

BlockHandle LoadCursorResource(int16_t id) { return Loaded(FourCC("CURS"), id); }

void SetCursorShape(BlockHandle cursor) {
  std::vector<uint8_t> bytes;
  CursorImage c;
  if (BytesOf(cursor, &bytes) && CursorFromData(bytes.data(), int32_t(bytes.size()), false, &c) == kNoErr)
    SetCursorImage(&c);
}

CursorImage* LoadColorCursor(int16_t id) {
  std::vector<uint8_t> bytes;
  if (!BytesOf(Loaded(FourCC("crsr"), id), &bytes)) return nullptr;
  auto* c = new (std::nothrow) CursorImage;
  if (c && CursorFromData(bytes.data(), int32_t(bytes.size()), true, c) != kNoErr) {
    delete c;
    return nullptr;
  }
  return c;
}

void SetColorCursor(const CursorImage* cursor) { SetCursorImage(cursor); }

void FreeColorCursor(CursorImage* cursor) { delete cursor; }

}  // extern "C"
