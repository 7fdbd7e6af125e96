// The saved-message commands. Each opens a reader over the message file for the command alone.
#include "plugins/corvid/mail/saved_message_commands.h"

#include <cstring>
#include <string>

#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"
#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/mail/message_decoder.h"
#include "plugins/corvid/mail/message_reader.h"
#include "plugins/corvid/strings.h"

namespace corvid {

namespace {

// Answers host commands about a mail message saved in a file, and reads or changes the folders
// those commands use. A typical command unpacks its parameters, puts its outputs in a failure
// state, resolves the path with MessageFileRef, opens a MessageReader and stores the result. Text
// results go through setTextBytes, and the header and body ranges share rangeCommand. The folders
// and the linefeed option live in the context, so a call to CommandSetMailFolders affects the
// commands that follow it.
constexpr int32_t kMaxText = 32767;

bool hasCharacters(const TextValue* text) { return text && text->handle && text->length > 0; }

bool holdsNul(const TextValue* text) {
  if (!hasCharacters(text)) return false;
  // The search covers the smaller of the stated length and the real block size, so a length that
  // is too large cannot lead it past the block.
  int32_t n = std::min<int32_t>(text->length, GetRelocatableBlockSize(text->handle));
  return memchr(BlockData(text->handle), 0, size_t(n)) != nullptr;
}

// Reuses the text's block or allocates one when there is none. Anything over 32767 bytes is cut
// without an error, since the length field is 16 bits: 40000 bytes store 32767. If memory fails,
// the length becomes 0.
Status setTextBytes(TextValue* text, const std::string& bytes) {
  int32_t n = int32_t(std::min<size_t>(bytes.size(), size_t(kMaxText)));
  if (text->handle) {
    if (LayerError e = ResizeRelocatableBlock(text->handle, n)) {
      text->length = 0;
      return e;
    }
  } else {
    text->handle = AllocRelocatableBlock(n);
    if (!text->handle) {
      text->length = 0;
      return MemoryStatus();
    }
  }
  if (n > 0) memcpy(BlockData(text->handle), bytes.data(), size_t(n));
  text->length = int16_t(n);
  return 0;
}

// Keeps the bytes of [offset, offset + length) of what passes, and counts the whole.
class WindowSink final : public ByteSink {
 public:
  // Offset 10 and length 5 keep bytes 10 to 14. Given two pieces of 8 bytes, the first adds
  // nothing and the second, covering 8 to 15, adds five bytes starting at its index 2.
  WindowSink(uint64_t offset, uint64_t length) : offset_(offset), end_(offset + length) {}
  int16_t Write(const uint8_t* data, size_t length) override {
    uint64_t from = total;
    total += length;
    // Returning 0 past the window lets the producer run to its end, so `total` becomes the full
    // length, which rangeCommand needs to judge the offset.
    if (total <= offset_ || from >= end_) return 0;
    uint64_t a = std::max(from, offset_), b = std::min(total, end_);
    kept.append(reinterpret_cast<const char*>(data + (a - from)), size_t(b - a));
    return 0;
  }
  uint64_t total = 0;
  std::string kept;

 private:
  uint64_t offset_, end_;
};

// Commands 49 and 50: a range of what `produce` writes.
template <typename Produce>
Status rangeCommand(ToolkitContext* context, void** params, Produce produce) {
  const TextValue* path = static_cast<const TextValue*>(params[0]);
  int32_t offset = *static_cast<int32_t*>(params[1]);
  int32_t length = *static_cast<int32_t*>(params[2]);
  TextValue* text = static_cast<TextValue*>(params[3]);
  // Emptied before the checks, so a caller never finds old text next to an error.
  if (Status s = setTextBytes(text, "")) return s;
  if (offset < 0) return StatusBadOffset;
  if (length <= 0) return StatusBadLength;
  ToolkitFileRef file;
  if (Status s = MessageFileRef(context->readerFolder, path, &file)) return s;
  MessageReader reader;
  if (Status s = reader.Open(file)) return s;
  WindowSink window(uint64_t(offset), uint64_t(std::min(length, kMaxText)));
  if (Status s = produce(reader, window)) return s;
  // The full length is known only after producing. For 100 bytes, offset 100 succeeds with empty
  // text while 101 is an error.
  if (uint64_t(offset) > window.total) return StatusBadOffset;
  return setTextBytes(text, window.kept);
}

}  // namespace

Status MessageFileRef(const FolderRef& folder, const TextValue* path, ToolkitFileRef* file) {
  ClearFileRef(file);
  if (!hasCharacters(path)) return AskFileToOpen(file);
  if (holdsNul(path)) return kErrBadName;
  return FileRefFromText(&folder, path, file);
}

// The count is -1 until the last step, which tells a failure from a message without attachments.
// Counts above 32767 are reported as 32767.
Status CommandSavedAttachmentCount(ToolkitContext* context, void** params, ResultCell*) {
  const TextValue* path = static_cast<const TextValue*>(params[0]);
  int16_t* count = static_cast<int16_t*>(params[1]);
  *count = -1;
  ToolkitFileRef file;
  if (Status s = MessageFileRef(context->readerFolder, path, &file)) return s;
  MessageReader reader;
  if (Status s = reader.Open(file)) return s;
  int32_t n = 0;
  if (Status s = ListAttachments(reader, true, false, &n, context->attachmentFolder, "", nullptr))
    return s;
  *count = int16_t(std::min<int32_t>(n, 32767));
  return 0;
}

Status CommandSavedHeader(ToolkitContext* context, void** params, ResultCell*) {
  const TextValue* path = static_cast<const TextValue*>(params[0]);
  const uint8_t* name = static_cast<const uint8_t*>(params[1]);
  TextValue* value = static_cast<TextValue*>(params[2]);
  if (Status s = setTextBytes(value, "")) return s;
  ToolkitFileRef file;
  if (Status s = MessageFileRef(context->readerFolder, path, &file)) return s;
  MessageReader reader;
  if (Status s = reader.Open(file)) return s;
  std::string found;
  // The header name arrives as a length byte followed by its characters, so `name[0]` is the
  // length and the text starts at `name + 1`.
  if (Status s = reader.MessageHeaderValue(
          std::string(reinterpret_cast<const char*>(name + 1), name[0]), &found))
    return s;
  return setTextBytes(value, found);
}

Status CommandSavedSizes(ToolkitContext* context, void** params, ResultCell*) {
  const TextValue* path = static_cast<const TextValue*>(params[0]);
  int32_t* header = static_cast<int32_t*>(params[1]);
  int32_t* body = static_cast<int32_t*>(params[2]);
  int32_t* total = static_cast<int32_t*>(params[3]);
  *header = *body = *total = -1;
  ToolkitFileRef file;
  if (Status s = MessageFileRef(context->readerFolder, path, &file)) return s;
  MessageReader reader;
  if (Status s = reader.Open(file)) return s;
  // The header and body sizes follow the linefeed option, as the text commands do, so they fit the
  // offsets used there under the same setting. The total is the file's own size, whatever the
  // option.
  bool strip = context->stripLinefeeds != 0;
  // Collected in locals first, so a failure while sizing the body leaves all three outputs at -1.
  uint32_t h = 0, b = 0;
  if (Status s = reader.HeaderTextSize(strip, &h)) return s;
  if (Status s = DecodedBodySize(reader, strip, &b)) return s;
  *header = int32_t(h);
  *body = b > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(b);
  *total = int32_t(reader.fileSize());
  return 0;
}

// Offset and length count in the text as produced, so after a change of the linefeed option the
// same offset can fall on a different character.
Status CommandSavedHeaderText(ToolkitContext* context, void** params, ResultCell*) {
  bool strip = context->stripLinefeeds != 0;
  return rangeCommand(context, params, [strip](MessageReader& reader, ByteSink& out) {
    return CopyHeaderText(reader, strip, out);
  });
}

Status CommandSavedBodyText(ToolkitContext* context, void** params, ResultCell*) {
  bool strip = context->stripLinefeeds != 0;
  return rangeCommand(context, params, [strip](MessageReader& reader, ByteSink& out) {
    return ExtractBodyText(reader, strip, out);
  });
}

// Reads the file directly, without a MessageReader and without regard to the linefeed option;
// offsets here are positions in the file.
Status CommandSavedRawText(ToolkitContext* context, void** params, ResultCell*) {
  const TextValue* path = static_cast<const TextValue*>(params[0]);
  int32_t offset = *static_cast<int32_t*>(params[1]);
  int32_t length = *static_cast<int32_t*>(params[2]);
  TextValue* text = static_cast<TextValue*>(params[3]);
  if (Status s = setTextBytes(text, "")) return s;
  if (offset < 0) return StatusBadOffset;
  if (length <= 0) return StatusBadLength;
  ToolkitFileRef file;
  if (Status s = MessageFileRef(context->readerFolder, path, &file)) return s;
  std::string bytes;
  if (Status s = ReadFileRange(file, offset, length, kMaxText, &bytes)) return s;
  return setTextBytes(text, bytes);
}

Status CommandExtractAttachments(ToolkitContext* context, void** params, ResultCell*) {
  const TextValue* path = static_cast<const TextValue*>(params[0]);
  int16_t decode = *static_cast<int16_t*>(params[1]);
  TextValue* folderText = static_cast<TextValue*>(params[2]);
  HostArray* names = static_cast<HostArray*>(params[3]);
  // An array of the wrong type is refused before a file dialog can appear or anything is changed.
  if (names->type != kTypeStringArray && names->type != kTypeTextArray) return StatusBadArrayType;
  ToolkitFileRef file;
  if (Status s = MessageFileRef(context->readerFolder, path, &file)) return s;
  FolderRef folder = context->attachmentFolder;
  if (hasCharacters(folderText)) {
    if (holdsNul(folderText)) return kErrBadName;
    if (Status s = FolderRefFromText(folderText, &folder)) return s;
  }
  if (Status s = ResizeHostArray(0, names)) return s;
  MessageReader reader;
  if (Status s = reader.Open(file)) return s;
  // The file's own name is passed along as the base name. Its length byte is bounded before the
  // copy, then the result is cut to kMaxBaseName.
  std::string base(reinterpret_cast<const char*>(file.name + 1),
                   std::min<size_t>(file.name[0], size_t(kMaxFileNameLength)));
  if (base.size() > kMaxBaseName) base.resize(kMaxBaseName);
  NameList list;
  int32_t count = 0;
  // The status is held, not returned at once, so that the names gathered before a failure still
  // reach the caller's array.
  Status s = ListAttachments(reader, false, decode == 0, &count, folder, base, &list);
  reader.Close();
  if (list.count() > 0) {
    int32_t n = int32_t(std::min<size_t>(list.count(), 32767));
    Status f = ResizeHostArray(n, names);
    for (int32_t i = 0; !f && i < n; i++) {
      const std::string& name = list.names()[size_t(i)];
      // Array elements are numbered from 1, hence `i + 1`.
      f = SetArrayText(i + 1, reinterpret_cast<const uint8_t*>(name.data()), int32_t(name.size()), names);
    }
    // A half-filled array is emptied again, and this error takes precedence over the one from the
    // extraction.
    if (f) {
      ResizeHostArray(0, names);
      return f;
    }
  }
  if (s) return s;
  if (list.count() == 0) return StatusNoAttachment;
  // Writes back the folder really used, so a caller who passed an empty text learns where the
  // files went.
  return FolderRefToText(folder, folderText);
}

Status CommandDeleteSavedMessage(ToolkitContext* context, void** params, ResultCell*) {
  const TextValue* path = static_cast<const TextValue*>(params[0]);
  int16_t choice = *static_cast<int16_t*>(params[1]);
  ToolkitFileRef file;
  // `choice` only picks the folder the path is resolved against. An empty path asks the user for
  // the file instead.
  if (Status s = MessageFileRef(choice == 0 ? context->readerFolder : context->attachmentFolder,
                                path, &file))
    return s;
  return DeleteFileRef(file);
}

Status CommandGetMailFolders(ToolkitContext* context, void** params, ResultCell*) {
  int16_t* option = static_cast<int16_t*>(params[0]);
  TextValue* download = static_cast<TextValue*>(params[1]);
  TextValue* extraction = static_cast<TextValue*>(params[2]);
  *option = context->stripLinefeeds ? 1 : 0;
  Status s = FolderRefToText(context->mailFolder, download);
  if (!s) s = FolderRefToText(context->attachmentFolder, extraction);
  // The option turns to -1 if either folder fails; the download text may already be filled in by
  // then.
  if (s) *option = -1;
  return s;
}

// An empty folder text or a negative option leaves that setting as it is, so the -1 that
// CommandGetMailFolders gives on failure changes nothing here.
Status CommandSetMailFolders(ToolkitContext* context, void** params, ResultCell*) {
  int16_t option = *static_cast<int16_t*>(params[0]);
  const TextValue* download = static_cast<const TextValue*>(params[1]);
  const TextValue* extraction = static_cast<const TextValue*>(params[2]);
  FolderRef mail{}, attachments{};
  bool setMail = hasCharacters(download), setAttachments = hasCharacters(extraction);
  if ((setMail && holdsNul(download)) || (setAttachments && holdsNul(extraction))) return kErrBadName;
  // Both paths are converted before the context is touched, so a bad second path does not leave
  // the first one applied.
  if (setMail)
    if (Status s = FolderRefFromText(download, &mail)) return s;
  if (setAttachments)
    if (Status s = FolderRefFromText(extraction, &attachments)) return s;
  // The reader folder moves along with the mail folder, so names of saved messages are then looked
  // up where downloads go.
  if (setMail) context->mailFolder = context->readerFolder = mail;
  if (setAttachments) context->attachmentFolder = attachments;
  if (option >= 0) context->stripLinefeeds = option != 0;
  return 0;
}

}  // namespace corvid
