// File and folder references: how the toolkit names files (volume, folder id, name, as the
// platform layer does) and every operation on them: Windows paths and host texts, existence,
// creation with creator and type, unique, numbered and temporary names, renaming, copying,
// streams over the layer's open files, and the open and save dialogs.
//
// These references live inside one command; host code never holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/mantlet/files.h"
#include "host/ostra.h"
#include "plugins/corvid/codecs/codec_io.h"
#include "plugins/corvid/context.h"
#include "plugins/corvid/status.h"

namespace corvid {

constexpr Status StatusOpenFailed = 10083;
constexpr int32_t kMaxFileNameLength = 31;  // names the toolkit makes or accepts from paths

#pragma pack(push, 2)
// The first three fields have the layout of the layer's FileSpec, so a dialog's specification is
// taken over field by field.
struct ToolkitFileRef {
  int16_t volume;
  int32_t folderId;      // the parent folder
  PascalString63 name;
  uint8_t temporary;     // the file goes when the reference is released
};
#pragma pack(pop)

// Folders.
Status GetVolumeAndFolder(VolumeRef volume, VolumeRef* volumeOut, int32_t* folderOut);
Status CurrentFolderRef(FolderRef* folder);
Status FolderRefFromPath(FolderRef* folder, const uint8_t* path, int32_t length);
Status FolderRefFromText(const TextValue* text, FolderRef* folder);
// A new zero-terminated Windows path ending with "\" (free with FreeCString).
Status FolderRefPath(const FolderRef& folder, char** out);
Status FolderRefToText(const FolderRef& folder, TextValue* text);

// File references.
void ClearFileRef(ToolkitFileRef* ref);
void ReleaseFileRef(ToolkitFileRef* ref);
bool HasFileSpecs();
FileSpec SpecOfFileRef(const ToolkitFileRef& ref);
// 0 when the file exists, -43 when not; the reference is filled either way.
Status MakeFileRef(VolumeRef volume, int32_t folderId, const uint8_t* name, ToolkitFileRef* ref);
Status MakeFileRefInFolder(ToolkitFileRef* ref, const FolderRef* folder, const uint8_t* name,
                           int32_t length);
Status FileRefFromPath(ToolkitFileRef* ref, const uint8_t* path, int32_t length);
Status FileRefFromText(const FolderRef* folder, const TextValue* text, ToolkitFileRef* ref);
Status FileRefLength(const ToolkitFileRef& ref, int32_t* length);
// The whole length, also of files the layer's 32-bit lengths cannot tell.
Status FileRefLength64(const ToolkitFileRef& ref, uint64_t* length);
Status FileRefPath(const ToolkitFileRef& ref, char** out);
void FileRefNameC(const ToolkitFileRef& ref, char* buffer, int32_t maximum);
Status FileRefToText(const ToolkitFileRef& ref, bool nameOnly, TextValue* text);
bool SameFileRef(const FileSpec& spec, const ToolkitFileRef& ref);
Status DeleteFileRef(const ToolkitFileRef& ref);
// Fork 0, the data fork, opened with the layer's permission; files here have no resource fork.
Status OpenFileRefFork(int16_t fork, int8_t permission, const ToolkitFileRef& ref, FileRef* out);
Status GetFileInfoRecord(VolumeRef volume, int32_t folderId, const uint8_t* name,
                         CatalogInfoBlock* record);
Status GetCatalogRecord(VolumeRef volume, int32_t folderId, const uint8_t* name,
                        CatalogInfoBlock* record);
// The folder a file reference lives in.
FolderRef FolderOfFileRef(const ToolkitFileRef& ref);

// Creating.
Status CreateFileWithType(const ToolkitFileRef& ref, FourCharCode creator, FourCharCode type);
Status CreateNamedFile(ToolkitFileRef* ref, const FolderRef* folder, const char* name,
                       FourCharCode creator, FourCharCode type);
Status MakeUniqueFileRef(ToolkitFileRef* ref, const FolderRef* folder, const char* name);
Status CreateUniqueFile(ToolkitFileRef* ref, const FolderRef* folder, const char* name,
                        FourCharCode creator, FourCharCode type);
Status CreateNumberedTextFile(ToolkitFileRef* ref, const FolderRef* folder, const char* base,
                              FourCharCode creator, FourCharCode type);
Status MakeNumberedFileRef(VolumeRef volume, int32_t folderId, const char* base,
                           int32_t baseLength, ToolkitFileRef* ref);
// A new empty file of this user's private temporary folder, made exclusively with mode 0600;
// the reference is marked temporary.
Status CreateTempFile(ToolkitFileRef* ref);

// Renaming and copying.
Status RenameFileRef(ToolkitFileRef* ref, const uint8_t* newName);
Status RenameFileRefUnique(ToolkitFileRef* ref, const char* newName);
Status CopyFileRefContents(const ToolkitFileRef& source, const ToolkitFileRef& destination);

// An open file of the layer read and written at its mark; the codecs' source and sink. The
// first failure sticks (the stream's error flag, 32) and is what later calls answer.
class FileRefStream final : public ByteSource, public ByteSink {
 public:
  explicit FileRefStream(FileRef file) : file_(file) {}
  ~FileRefStream() override;
  FileRefStream(const FileRefStream&) = delete;
  FileRefStream& operator=(const FileRefStream&) = delete;

  int64_t Read(uint8_t* buffer, size_t capacity) override;
  int16_t Seek(uint64_t offset) override;
  int16_t Write(const uint8_t* data, size_t length) override;
  // Closes the file; a failing close is a failure of the stream too.
  Status Close();
  Status error() const { return error_; }
  FileRef file() const { return file_; }

 private:
  FileRef file_;
  Status error_ = 0;
};

// mode "rb" reads from the start; "wb" writes from the start of an emptied file; "ab" writes
// at the end. The file must exist. No stream: 10083.
Status OpenFileRefStream(const ToolkitFileRef& ref, const char* mode,
                         std::unique_ptr<FileRefStream>* out);
// Appends the whole file to *out.
Status ReadWholeFile(const ToolkitFileRef& file, std::string* out);
// The length, the mark kept where it was; a failure answers 0 and the stream's error flag.
Status StreamLength(FileRefStream& stream, int32_t* length);

// Dialogs. Dismissed: 10000.
Status AskFileToOpen(ToolkitFileRef* ref);
Status AskFileToSave(const char* defaultName, ToolkitFileRef* ref, bool* exists);

}  // namespace corvid
