// Selectors 17 to 22: picture files and text files to and from host values, and a document
// with its companion resource file packed into one block and back.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "plugins/bytewell/tables/command_support.h"
#include "plugins/bytewell/tables/table_commands.h"
#include "plugins/bytewell/tables/table_files.h"
#include "well/paths.h"
#include "well/pictures.h"

namespace bytewell {

namespace {

// Moves whole files between disk and host values: pictures, plain texts, and a document packed
// with its companion resource file into one block. DocumentCommand picks the handler by selector,
// and each handler checks its parameters, gets a path from them (the four picture and text
// handlers ask with a dialog when it is empty) and does its file work through the TableFileOps
// table. Reading goes through OpenForReading and ReadAll; writing goes through a BytesWriter
// handed to ReplaceFileSafely, so an existing file gives way once its successor is complete.
// PackDocument and UnpackDocument must agree on the block's layout, and on the ExtW resources that
// turn extensions into types and back.
constexpr int32_t kPictureHeader = 512;
constexpr int32_t kPictureLead = 10;  // the size word and the frame, big-endian in files
// Longer text files are cut to this many bytes on reading, without an error.
constexpr int32_t kTextFileLimit = 16384;
// Seven big-endian 32-bit words, 7 * 4 = 28; PackDocument lists them.
constexpr int32_t kPackHeader = 28;

// A four-char code given as a string, first character in the most significant byte; 0 when the
// string is shorter than four characters.
FourCharCode CodeParam(const uint8_t* s) {
  if (!s || s[0] < 4) return 0;
  return (uint32_t(s[1]) << 24) | (uint32_t(s[2]) << 16) | (uint32_t(s[3]) << 8) | uint32_t(s[4]);
}

// Swaps the two bytes of each 16-bit word in place, so the same call converts in both directions:
// 01 2C becomes 2C 01 and back. With an odd count the last byte stays as it is.
void SwapWords(uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i + 1 < count; i += 2) std::swap(bytes[i], bytes[i + 1]);
}

uint32_t GetBig32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
// Most significant byte first, whatever the machine's own order: 28 is stored as 00 00 00 1C.
// GetBig32 is the inverse.
void PutBig32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// Opens the file of a path parameter for reading, asking for one when the path is empty.
// *cancelled tells a dialog the user dismissed.
LayerError OpenForReading(const TableFileOps* ops, TextValue* pathText, const uint8_t* prompt,
                          FourCharCode type, TableFileRef* ref, bool* cancelled) {
  *cancelled = false;
  char path[264];
  if (LayerError e = PathParam(pathText, path)) return e;
  bool chosen = false;
  if (path[0] == 0) {
    if (!ops->chooseToOpen(prompt, type, path)) {
      *cancelled = true;
      // A dismissed dialog is no error and leaves *ref as the caller set it, so callers must test
      // *cancelled before they use the reference.
      return kNoErr;
    }
    chosen = true;
  }
  LayerError e = ops->open(path, kOpenRead, ref);
  // The chosen path goes back to the caller's parameter once the file has really opened.
  if (e == kNoErr && chosen) ReturnPath(pathText, path);
  return e;
}

// The whole content of an open file, from an offset, at most limit bytes.
LayerError ReadAll(const TableFileOps* ops, TableFileRef ref, int32_t offset, int32_t limit,
                   std::vector<uint8_t>* out) {
  int32_t length = 0;
  if (LayerError e = ops->length(ref, &length)) return e;
  // An offset at or past the end gives 0, not a negative size. A 1000-byte picture file read from
  // 512 gives 488 bytes; a 20000-byte text with the 16384 limit gives 16384.
  int32_t n = std::min(std::max(length - offset, 0), limit);
  out->resize(size_t(n));
  int32_t got = 0;
  if (n == 0) return kNoErr;
  if (LayerError e = ops->readAt(ref, offset, n, out->data(), &got)) return e;
  // A read that stops early without reporting an error must not pass as the whole content.
  if (got < n) return kErrEndOfFile;
  return kNoErr;
}

// The two pieces of a file to be written, one after the other. It borrows both pointers, so the
// arrays behind them must stay alive until the write has returned.
struct BytesWriter {
  const uint8_t* head;
  int32_t headLength;
  const uint8_t* bytes;
  int32_t length;
};

// The callback given to ReplaceFileSafely; context is a BytesWriter. The body starts right behind
// the head, at 512 for a picture and at 0 where there is no head. Empty pieces are not written,
// and an error on the head keeps the body from being written.
LayerError WriteBytes(const TableFileOps* ops, TableFileRef ref, void* context) {
  BytesWriter* w = static_cast<BytesWriter*>(context);
  LayerError e = kNoErr;
  if (w->headLength > 0) e = ops->writeAt(ref, 0, w->headLength, w->head);
  if (e == kNoErr && w->length > 0) e = ops->writeAt(ref, w->headLength, w->length, w->bytes);
  return e;
}

// Writes a file for selectors 18 and 20: the path given (an existing file is replaced once its
// successor is complete) or, for an empty path, the one the user chooses.
int16_t WriteWholeFile(TextValue* pathText, const uint8_t* prompt, FourCharCode creator,
                       FourCharCode type, BytesWriter* writer) {
  const TableFileOps* ops = TableFiles();
  char path[264];
  if (LayerError e = PathParam(pathText, path)) return e;
  bool chosen = false;
  if (path[0] == 0) {
    // Cancelling answers 0 just as success does, with the path parameter left untouched.
    if (!ops->chooseToSave(prompt, path)) return 0;  // cancelled
    chosen = true;
  }
  LayerError e = ReplaceFileSafely(path, creator, type, WriteBytes, writer);
  if (e == kNoErr && chosen) ReturnPath(pathText, path);
  return e;
}

// params holds the path, the dialog's prompt and the picture handle to replace. The host's old
// picture stays valid until the new block is complete, so an error or a cancelled dialog leaves it
// alone.
int16_t ReadPictureFile(void** params) {
  const TableFileOps* ops = TableFiles();
  TextValue* pathText = static_cast<TextValue*>(params[0]);
  BlockHandle* picture = static_cast<BlockHandle*>(params[2]);
  if (!pathText || !picture) return kErrParam;
  TableFileRef ref = 0;
  bool cancelled = false;
  LayerError e = OpenForReading(ops, pathText, static_cast<const uint8_t*>(params[1]),
                                FourCC("PICT"), &ref, &cancelled);
  if (cancelled || e != kNoErr) return e;
  std::vector<uint8_t> bytes;
  int32_t length = 0;
  e = ops->length(ref, &length);
  // A file without room for its header and a picture's size and frame holds no picture.
  if (e == kNoErr && length < kPictureHeader + kPictureLead) e = kErrEndOfFile;
  if (e == kNoErr) e = ReadAll(ops, ref, kPictureHeader, 0x7FFFFFF0, &bytes);
  BlockHandle made = 0;
  if (e == kNoErr) {
    // The length check above guarantees at least 522 bytes in the file, so at least 10 here, and
    // the swap stays inside the buffer.
    SwapWords(bytes.data(), kPictureLead);  // to native order
    made = AllocRelocatableBlock(int32_t(bytes.size()));
    if (!made) e = kErrMemory;
    else std::memcpy(BlockData(made), bytes.data(), bytes.size());
  }
  // Memory pictures carry a trailer that files do not have; WritePictureFile takes it off again.
  // If it cannot be added, the half-made block is freed here because nobody else owns it yet.
  if (e == kNoErr && (e = well::AppendPictureTrailer(made)) != kNoErr) {
    FreeRelocatableBlock(made);
    made = 0;
  }
  LayerError closed = ops->close(ref);
  if (e != kNoErr) return e;
  // From here on nothing can fail before the new handle is stored, so the old block can go.
  FreeRelocatableBlock(*picture);
  *picture = made;
  // A close error is still reported, although the new picture is already in place.
  return closed;
}

// The reverse of ReadPictureFile: drops the trailer, puts the leading words in file order and sets
// 512 bytes in front. params holds the picture, the path, the prompt and the creator code as text.
int16_t WritePictureFile(void** params) {
  const BlockHandle* picture = static_cast<const BlockHandle*>(params[0]);
  if (!picture || !IsValidBlock(*picture)) return kErrParam;
  // With the 6-byte trailer a block of 494 bytes leaves 488 to write, which makes a file of 1000.
  // A block too small for trailer and lead ends below kPictureLead and is refused.
  int32_t size = GetRelocatableBlockSize(*picture) - int32_t(sizeof(PictureTrailer));
  if (size < kPictureLead) return kErrParam;
  // Works on a copy, since the byte swap would otherwise change the host's own picture.
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(BlockData(*picture)),
                             static_cast<const uint8_t*>(BlockData(*picture)) + size);
  SwapWords(bytes.data(), kPictureLead);  // to file order
  // Filled with the character '0', not with zero bytes. ReadPictureFile skips this part without
  // looking at it.
  std::vector<uint8_t> head(kPictureHeader, '0');
  BytesWriter w{head.data(), kPictureHeader, bytes.data(), size};
  return WriteWholeFile(static_cast<TextValue*>(params[1]), static_cast<const uint8_t*>(params[2]),
                        CodeParam(static_cast<const uint8_t*>(params[3])), FourCC("PICT"), &w);
}

int16_t ReadTextFile(void** params) {
  const TableFileOps* ops = TableFiles();
  TextValue* pathText = static_cast<TextValue*>(params[0]);
  TextValue* text = static_cast<TextValue*>(params[2]);
  if (!pathText || !text) return kErrParam;
  TableFileRef ref = 0;
  bool cancelled = false;
  LayerError e = OpenForReading(ops, pathText, static_cast<const uint8_t*>(params[1]),
                                FourCC("TEXT"), &ref, &cancelled);
  if (cancelled || e != kNoErr) return e;
  std::vector<uint8_t> bytes;
  e = ReadAll(ops, ref, 0, kTextFileLimit, &bytes);
  LayerError closed = ops->close(ref);
  if (e != kNoErr) return e;
  // The old text is released before its replacement is made, so the failure branch below has to
  // put a valid empty value in place; otherwise the host would keep a freed handle.
  FreeRelocatableBlock(text->handle);
  if (!MakeTextValue(bytes.data(), int32_t(bytes.size()), text)) {
    text->length = 0;
    text->handle = AllocRelocatableBlock(0);
    return kErrMemory;
  }
  return closed;
}

int16_t WriteTextFile(void** params) {
  const TextValue* text = static_cast<const TextValue*>(params[0]);
  if (!text) return kErrParam;
  // This copy lives until WriteWholeFile returns, which the pointer in the writer relies on.
  std::string bytes = TextBytes(text);
  BytesWriter w{nullptr, 0, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size())};
  return WriteWholeFile(static_cast<TextValue*>(params[1]), static_cast<const uint8_t*>(params[2]),
                        CodeParam(static_cast<const uint8_t*>(params[3])), FourCC("TEXT"), &w);
}

// ---------------------------------------------------------------------------------------------
// The type-to-extension tables of the open resource files.

FourCharCode TypeOfExtension(const char* path) {
  char extension[4] = {0};
  well::ExtensionOfPath(path, extension);
  FourCharCode type = FourCC("????");
  if (extension[0] == 0) return type;
  int16_t n = CountResourcesAllFiles(FourCC("ExtW"));
  // Resource indexes run from 1 to n. The first resource that knows the extension decides, unlike
  // in ExtensionOfType, where a later one overrides.
  for (int16_t i = 1; i <= n; ++i) {
    BlockHandle h = FindResourceByIndexAllFiles(FourCC("ExtW"), i);
    if (!h) continue;
    BlockLock lock(h);
    FourCharCode found = 0;
    if (well::FileTypeFromExtensionEntries(lock.bytes(), GetRelocatableBlockSize(h), extension,
                                           &found))
      return found;
  }
  return type;
}

// Looks a type up in every ExtW resource. *extension is written on a match and otherwise left as
// it was, so the caller must go by the returned flag.
bool ExtensionOfType(FourCharCode type, char* extension) {
  bool known = false;
  int16_t n = CountResourcesAllFiles(FourCC("ExtW"));
  for (int16_t i = 1; i <= n; ++i) {  // the last resource holding the type wins
    BlockHandle h = FindResourceByIndexAllFiles(FourCC("ExtW"), i);
    if (!h) continue;
    BlockLock lock(h);
    char found[4] = {0};
    if (well::ExtensionFromFileTypeEntries(lock.bytes(), GetRelocatableBlockSize(h), type, found,
                                           nullptr)) {
      std::memcpy(extension, found, 4);
      known = true;
    }
  }
  return known;
}

// Reads exactly length bytes into out, which must have room for them. A file that has become
// shorter since it was measured gives kErrEndOfFile, and a read error takes precedence over a
// close error.
LayerError ReadFileInto(const TableFileOps* ops, const char* path, int32_t length, uint8_t* out) {
  if (length == 0) return kNoErr;
  TableFileRef ref = 0;
  if (LayerError e = ops->open(path, kOpenRead, &ref)) return e;
  int32_t got = 0;
  LayerError e = ops->readAt(ref, 0, length, out, &got);
  if (e == kNoErr && got < length) e = kErrEndOfFile;
  LayerError closed = ops->close(ref);
  return e != kNoErr ? e : closed;
}

LayerError LengthOfPath(const TableFileOps* ops, const char* path, int32_t* length) {
  *length = 0;
  TableFileRef ref = 0;
  if (LayerError e = ops->open(path, kOpenRead, &ref)) return e;
  LayerError e = ops->length(ref, length);
  LayerError closed = ops->close(ref);
  return e != kNoErr ? e : closed;
}

int16_t PackDocument(void** params, ResultCell* result) {
  const TableFileOps* ops = TableFiles();
  int16_t* status = static_cast<int16_t*>(params ? params[1] : nullptr);
  // Each exit goes through here, so the result cell and the caller's status agree and a failure
  // hands out a zero handle.
  auto finish = [&](BlockHandle block, LayerError e) -> int16_t {
    if (result) result->handle = block;
    if (status) *status = e;
    return e;
  };
  if (!ops) return finish(0, kErrBadRef);
  if (!params || !params[0]) return finish(0, kErrParam);
  char path[264], companion[264] = {0};
  if (LayerError e = PathParam(static_cast<TextValue*>(params[0]), path)) return finish(0, e);
  int32_t d = 0, r = 0;
  if (LayerError e = LengthOfPath(ops, path, &d)) return finish(0, e);
  // The companion is optional; without one r stays 0 and the block ends after the document.
  bool hasCompanion = well::CompanionResourceName(path, companion) && ops->exists(companion);
  if (hasCompanion) {
    if (LayerError e = LengthOfPath(ops, companion, &r)) return finish(0, e);
  }
  // Summed in 64 bits because two lengths that each fit can overflow together: 0x40000000 twice
  // plus 28 is 2147483676, above 0x7FFFFFFF.
  if (int64_t(kPackHeader) + d + r > 0x7FFFFFFF) return finish(0, kErrMemory);
  // Zeroed memory matters for bytes 16 to 19, which nothing below fills in.
  BlockHandle block = AllocZeroedRelocatableBlock(kPackHeader + d + r);
  if (!block) return finish(0, kErrMemory);  // memory is short: no block, and it says so
  LayerError e;
  {
    BlockLock lock(block);
    uint8_t* p = lock.bytes();
    uint32_t created = 0, modified = 0;
    // Missing dates do not stop the packing; both are stored as 0.
    if (ops->getDates(path, &created, &modified) != kNoErr) created = modified = 0;
    PutBig32(p, FourCC("????"));
    PutBig32(p + 4, TypeOfExtension(path));
    PutBig32(p + 8, created);
    PutBig32(p + 12, modified);
    PutBig32(p + 20, uint32_t(d));
    PutBig32(p + 24, uint32_t(r));
    // With d = 100 and r = 40 the document lies at 28, the companion at 128, and the block is 168
    // bytes long.
    e = ReadFileInto(ops, path, d, p + kPackHeader);
    if (e == kNoErr && r > 0) e = ReadFileInto(ops, companion, r, p + kPackHeader + d);
  }
  // The lock's scope has ended by now, so the block is unlocked when it is freed.
  if (e != kNoErr) {
    FreeRelocatableBlock(block);
    return finish(0, e);
  }
  return finish(block, kNoErr);
}

// Writes the document and its companion back from a packed block, then gives the document the
// extension its type calls for and its stored dates. params holds the block and the target path,
// which must not be empty.
int16_t UnpackDocument(void** params) {
  const TableFileOps* ops = TableFiles();
  const BlockHandle* cell = static_cast<const BlockHandle*>(params[0]);
  if (!cell || !*cell || !IsValidBlock(*cell)) return kErrParam;
  char path[264];
  if (LayerError e = PathParam(static_cast<TextValue*>(params[1]), path)) return e;
  if (path[0] == 0) return kErrParam;
  // Copied out first: the host's block is not held locked across the file calls.
  int32_t size = GetRelocatableBlockSize(*cell);
  // Must come before the header words are read from the copy below.
  if (size < kPackHeader) return kErrParam;
  std::vector<uint8_t> packed(static_cast<const uint8_t*>(BlockData(*cell)),
                              static_cast<const uint8_t*>(BlockData(*cell)) + size);
  uint32_t type = GetBig32(&packed[4]);
  uint32_t created = GetBig32(&packed[8]), modified = GetBig32(&packed[12]);
  uint32_t d = GetBig32(&packed[20]), r = GetBig32(&packed[24]);
  // The stored lengths must lie within the block.
  if (uint64_t(kPackHeader) + d + r > uint64_t(size)) return kErrParam;
  LayerError e = kNoErr;
  // A document length of 0 writes no document; the companion may still be written, and the
  // renaming and dates are passed over.
  if (d != 0) {
    BytesWriter w{nullptr, 0, packed.data() + kPackHeader, int32_t(d)};
    e = ReplaceFileSafely(path, 0, type, WriteBytes, &w);
  }
  if (e == kNoErr && r != 0) {
    char companion[264];
    if (!well::CompanionResourceName(path, companion)) return kErrParam;
    BytesWriter w{nullptr, 0, packed.data() + kPackHeader + d, int32_t(r)};
    e = ReplaceFileSafely(companion, 0, FourCC("rsrc"), WriteBytes, &w);
  }
  if (e != kNoErr || d == 0) return e;
  char extension[4] = {0};
  char renamed[264];
  // The path itself is the default, so setDates has a valid name when the type has no known
  // extension.
  std::strcpy(renamed, path);
  if (ExtensionOfType(type, extension)) {
    if (well::PathWithExtension(path, extension, renamed) != 0) return -37;
    // Renaming is skipped when the file already has the right extension.
    if (std::strcmp(renamed, path) != 0 && (e = ops->rename(path, renamed)) != kNoErr) return e;
  }
  // Dates come last, under the final name, because the file was newly written above.
  return ops->setDates(renamed, created, modified);
}

}  // namespace

// Runs one selector and reports its status both as the return value and in the result cell.
// Selector 21 branches off first because it answers with a handle instead of a number and makes
// its own checks for a missing file table or null params.
int16_t DocumentCommand(int32_t selector, void** params, ResultCell* result) {
  if (selector == 21) return PackDocument(params, result);
  int16_t status;
  if (!TableFiles()) status = kErrBadRef;
  else if (!params) status = kErrParam;
  else switch (selector) {
    case 17: status = ReadPictureFile(params); break;
    case 18: status = WritePictureFile(params); break;
    case 19: status = ReadTextFile(params); break;
    case 20: status = WriteTextFile(params); break;
    // Takes 22, and any other selector not handled above.
    default: status = UnpackDocument(params); break;
  }
  if (result) result->value = status;
  return status;
}

}  // namespace bytewell
