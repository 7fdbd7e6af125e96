// Clipboard commands. Host pictures end with a 6-byte trailer that the clipboard copy does not
// hold: it is added on the way in and left behind on the way out.
#include "clipboard_commands.h"

#include "host/mantlet/clipboard.h"
#include "host/mantlet/memory.h"
#include "well/byte_order.h"
#include "well/pictures.h"
#include "well/text_values.h"

namespace heapwell {
namespace {

constexpr FourCharCode kTextType = FourCC("TEXT");
constexpr FourCharCode kPictureType = FourCC("PICT");
constexpr int16_t kParamErr = -50;
constexpr int32_t kLongestText = 32767;

}  // namespace

FourCharCode ClipboardTypeFromParam(const uint8_t* string) {
  FourCharCode code = well::FourCharCodeFromPascal(string);
  return code ? well::SwapBytes32(code) : 0;
}

int32_t ClipboardDataSize(FourCharCode type) {
  int32_t n = ReadClipboardData(0, type);
  return n < 1 ? 0 : n;
}

void ClipboardToText(TextValue* result) {
  // The result is an empty text, never a missing one, whatever follows.
  uint8_t empty[1] = {0};
  well::TextValueFromPascal(empty, result);
  int32_t n = ReadClipboardData(0, kTextType);
  // A text value holds at most 32,767 bytes; a longer clipboard text gives the empty text
  // rather than a length that disagrees with its block.
  if (n < 1 || n > kLongestText) return;
  BlockHandle data = AllocRelocatableBlock(n);
  if (!data) return;
  int32_t read = ReadClipboardData(data, kTextType);
  if (read >= 1 && read <= kLongestText) {
    BlockHandle copy = data;
    if (DuplicateBlock(&copy) == kNoErr) {
      FreeRelocatableBlock(result->handle);
      result->handle = copy;
      result->length = int16_t(read);
    }
  }
  FreeRelocatableBlock(data);
}

int16_t TextToClipboard(const TextValue* text) {
  LayerError err = ClearClipboard();
  if (err != kNoErr) return int16_t(err);
  int32_t length = well::TextValueUsableLength(text);
  if (length < 1) return 0;
  BlockLock lock(text->handle);
  return int16_t(WriteClipboardData(length, kTextType, lock.bytes()));
}

void ClipboardToPicture(ResultCell* result) {
  int32_t n = ReadClipboardData(0, kPictureType);
  if (n < 1) return;
  BlockHandle work = AllocRelocatableBlock(n);
  if (!work) return;
  int32_t read = ReadClipboardData(work, kPictureType);
  if (read >= 1 && well::AppendPictureTrailer(work) == kNoErr) {
    BlockHandle copy = work;
    if (DuplicateBlock(&copy) == kNoErr) result->handle = copy;
  }
  FreeRelocatableBlock(work);
}

int16_t PictureToClipboard(BlockHandle picture) {
  LayerError err = ClearClipboard();
  if (err != kNoErr) return int16_t(err);
  if (!picture || !IsValidBlock(picture)) return 0;
  int32_t size = GetRelocatableBlockSize(picture);
  if (size < 7) return 0;
  BlockLock lock(picture);
  return int16_t(WriteClipboardData(size - int32_t(sizeof(PictureTrailer)), kPictureType,
                                    lock.bytes()));
}

int16_t CopyClipboardType(FourCharCode source, FourCharCode target, int16_t clearFirst) {
  int32_t n = ReadClipboardData(0, source);
  if (n < 1) return kParamErr;
  BlockHandle data = AllocRelocatableBlock(n);
  if (!data) return int16_t(LastMemoryError());
  int32_t read = ReadClipboardData(data, source);
  int16_t status = 0;
  if (read >= 1) {
    LayerError err = kNoErr;
    if (clearFirst != 0) err = ClearClipboard();
    if (err == kNoErr) {
      BlockLock lock(data);
      err = WriteClipboardData(read, target, lock.bytes());
    }
    status = int16_t(err);
  }
  FreeRelocatableBlock(data);
  return status;
}

}  // namespace heapwell
