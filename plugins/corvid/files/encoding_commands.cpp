// Encoding and decoding files: the dispatchers over file references and commands 65 and 66.
#include "plugins/corvid/files/encoding_commands.h"

#include <cstring>
#include <string>

#include "plugins/corvid/codecs/encodings.h"
#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/strings.h"

namespace corvid {

namespace {

const FourCharCode kTypeText = FourCC("TEXT");
const FourCharCode kCreatorToolkit = FourCC("ZVH ");
constexpr int16_t kCreatorOfEncodedFiles = 3;  // item of the creator list for command 65

// Our name suffixes when the resource file does not list them.
const char* const kBuiltInSuffixes[] = {".hqx", ".b64", ".as", ".adf", ".as64", ".ad64", ".uu", ".bin"};

std::string nameOf(const ToolkitFileRef& ref) {
  return std::string(reinterpret_cast<const char*>(ref.name + 1), ref.name[0]);
}

std::string suffixOf(int16_t encoding) {
  uint8_t item[256];
  ReadListItem(kListEncodingSuffixes, encoding, item);
  if (item[0] > 0) return std::string(reinterpret_cast<const char*>(item + 1), item[0]);
  if (encoding >= 1 && encoding <= 8) return kBuiltInSuffixes[encoding - 1];
  return "";
}

// What the codecs record of the input: its name and catalog information.
Status infoOfInput(const ToolkitFileRef& input, CodecFileInfo* info) {
  CatalogInfoBlock record;
  Status s = GetCatalogRecord(input.volume, input.folderId, input.name, &record);
  if (s) return s;
  if (record.attributes & kAttrFolder) return StatusOpenFailed;
  info->name = nameOf(input);
  info->type = record.fileType;
  info->creator = record.creator;
  info->finderFlags = record.finderFlags;
  info->iconVertical = record.location.v;
  info->iconHorizontal = record.location.h;
  info->folderId = record.finderFolder;
  memcpy(info->extendedFinderInfo, record.extendedFinderInfo, sizeof info->extendedFinderInfo);
  info->creationDate = record.creationDate;
  info->modificationDate = record.modificationDate;
  info->backupDate = record.backupDate;
  info->attributes = record.attributes;
  // The catalog's length stops at 2 GB; the codecs copy exactly the length they are told.
  s = FileRefLength64(input, &info->dataLength);
  if (s) return s;
  info->hasTypeAndCreator = info->hasFinderFlags = info->hasFinderLayout = true;
  info->hasExtendedFinderInfo = info->hasDates = info->hasBackupDate = info->hasAttributes = true;
  return 0;
}

// A decoded name made fit for the folder: nothing that leaves it or hides in it (the codecs'
// rule), and no character the file layer would refuse.
std::string fittingName(const std::string& recorded) {
  std::string name = SafeDecodedName(recorded);
  for (char& c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') c = '_';
  }
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.back() = '_';
  return name;
}

Status closeBoth(std::unique_ptr<FileRefStream>& a, std::unique_ptr<FileRefStream>& b, Status s) {
  Status ca = a ? a->Close() : 0;
  Status cb = b ? b->Close() : 0;
  (void)ca;  // a source that failed to close has still given all it had
  return s ? s : cb;
}

// Input of commands 65 and 66: the path, or the open dialog for an empty one.
Status inputRef(const TextValue* path, ToolkitFileRef* input) {
  if (path && path->handle && path->length > 0) return FileRefFromText(nullptr, path, input);
  return AskFileToOpen(input);
}

// Whether the output path names a file rather than a folder.
bool namesFile(const TextValue* path) {
  if (!path || !path->handle || path->length <= 0) return false;
  char* c = nullptr;
  if (TextToNewC(path, &c)) return false;
  size_t n = strlen(c);
  bool file = n > 0 && c[n - 1] != '\\';
  FreeCString(&c);
  return file;
}

// The folder an output goes to when its path names none: the path's folder, or the input's.
Status outputFolder(const TextValue* path, const ToolkitFileRef& input, FolderRef* folder) {
  if (!path || !path->handle || path->length <= 0) {
    *folder = FolderOfFileRef(input);
    return 0;
  }
  return FolderRefFromText(path, folder);
}

// A named output that must not exist yet.
Status createNamedOutput(const TextValue* path, FourCharCode creator, ToolkitFileRef* output) {
  Status s = FileRefFromText(nullptr, path, output);
  if (s == 0) return kErrExists;
  if (s != kErrNotFound) return s;
  return CreateFileWithType(*output, creator, kTypeText);
}

}  // namespace

Status HeaderFileRef(const ToolkitFileRef& data, ToolkitFileRef* header) {
  std::string name = AppleDoubleHeaderName(nameOf(data));
  FolderRef folder = FolderOfFileRef(data);
  return MakeFileRefInFolder(header, &folder, reinterpret_cast<const uint8_t*>(name.data()),
                             int32_t(name.size()));
}

Status EncodeFile(int16_t encoding, const ToolkitFileRef& input, const ToolkitFileRef& output) {
  const EncodingEntry* entry = FindEncoding(encoding);
  if (!entry) return 0;
  CodecFileInfo info;
  Status s = infoOfInput(input, &info);
  if (s) return s;

  ToolkitFileRef header;
  ClearFileRef(&header);
  bool madeHeader = false;
  std::unique_ptr<FileRefStream> headerOut;
  if (entry->usesHeaderFile) {
    s = HeaderFileRef(output, &header);
    if (s == 0) return StatusFileExists;
    if (s != kErrNotFound) return s;
    s = CreateFileWithType(header, kCreatorToolkit, kTypeText);
    if (s) return s;
    madeHeader = true;
    s = OpenFileRefStream(header, "wb", &headerOut);
  }

  std::unique_ptr<FileRefStream> in, out;
  if (s == 0) s = OpenFileRefStream(input, "rb", &in);
  if (s == 0) s = OpenFileRefStream(output, "wb", &out);
  if (s == 0) s = EncodeData(encoding, info, *in, *out, headerOut.get());
  s = closeBoth(in, out, s);
  if (headerOut) {
    Status h = headerOut->Close();
    if (s == 0) s = h;
  }
  if (s && madeHeader) DeleteFileRef(header);
  return s;
}

Status DecodeFile(int16_t encoding, const ToolkitFileRef& input, const ToolkitFileRef& output,
                  CodecFileInfo* info) {
  const EncodingEntry* entry = FindEncoding(encoding);
  if (info) *info = CodecFileInfo();
  if (!entry) return 0;
  Status s = 0;
  std::unique_ptr<FileRefStream> headerIn;
  if (entry->usesHeaderFile) {
    ToolkitFileRef header;
    s = HeaderFileRef(input, &header);
    if (s) return s;
    s = OpenFileRefStream(header, "rb", &headerIn);
    if (s) return s;
  }
  std::unique_ptr<FileRefStream> in, out;
  s = OpenFileRefStream(input, "rb", &in);
  if (s == 0) s = OpenFileRefStream(output, "wb", &out);
  CodecFileInfo recorded;
  if (s == 0) s = DecodeData(encoding, *in, *out, headerIn.get(), &recorded);
  s = closeBoth(in, out, s);
  if (s == 0 && info) {
    *info = recorded;
    info->name = fittingName(recorded.name);
  }
  return s;
}

Status ApplyDecodedInfo(const ToolkitFileRef& file, const CodecFileInfo& info) {
  if (!info.hasTypeAndCreator && !info.hasFinderFlags && !info.hasFinderLayout &&
      !info.hasExtendedFinderInfo && !info.hasDates)
    return 0;
  CatalogInfoBlock record;
  Status s = GetCatalogRecord(file.volume, file.folderId, file.name, &record);
  if (s) return s;
  if (info.hasTypeAndCreator) {
    record.fileType = info.type;
    record.creator = info.creator;
  }
  if (info.hasFinderFlags) record.finderFlags = uint16_t(info.finderFlags & ~kFinderFlagsClearedOnDecode);
  if (info.hasFinderLayout) {
    record.location = ShortPoint{info.iconVertical, info.iconHorizontal};
    record.finderFolder = info.folderId;
  }
  if (info.hasExtendedFinderInfo)
    memcpy(record.extendedFinderInfo, info.extendedFinderInfo, sizeof record.extendedFinderInfo);
  // Dates of 0 leave the file's own; a decoded file keeps no lock, whatever the data recorded.
  record.creationDate = info.hasDates ? info.creationDate : 0;
  record.modificationDate = info.hasDates ? info.modificationDate : 0;
  record.backupDate = info.hasDates && info.hasBackupDate ? info.backupDate : 0;
  record.attributes = uint8_t(record.attributes & ~kAttrLocked);
  return SetCatalogInfoByBlock(&record);
}

Status CommandEncodeFile(ToolkitContext*, void** params, ResultCell*) {
  if (!params || !params[1] || !params[2]) return kErrParam;
  const TextValue* inPath = static_cast<const TextValue*>(params[0]);
  TextValue* outPath = static_cast<TextValue*>(params[1]);
  int16_t encoding = *static_cast<const int16_t*>(params[2]);
  if (!IsFileCommandEncoding(encoding)) return StatusBadEncodeSelector;

  ToolkitFileRef input, output;
  Status s = inputRef(inPath, &input);
  if (s) return s;
  bool derived = !namesFile(outPath);
  if (!derived) {
    s = createNamedOutput(outPath, CreatorCode(kCreatorOfEncodedFiles), &output);
  } else {
    FolderRef folder;
    s = outputFolder(outPath, input, &folder);
    if (s) return s;
    // The input's name, cut so that name and suffix fit the names we accept.
    std::string suffix = suffixOf(encoding);
    std::string name = nameOf(input);
    size_t room = suffix.size() < size_t(kMaxFileNameLength) ? kMaxFileNameLength - suffix.size() : 0;
    if (name.size() > room) name.resize(room);
    name += suffix;
    s = CreateNamedFile(&output, &folder, name.c_str(), CreatorCode(kCreatorOfEncodedFiles), kTypeText);
  }
  if (s) return s;

  s = EncodeFile(encoding, input, output);
  if (s) {
    DeleteFileRef(output);
    return s;
  }
  if (derived) return FileRefToText(output, false, outPath);
  return 0;
}

Status CommandDecodeFile(ToolkitContext*, void** params, ResultCell*) {
  if (!params || !params[1] || !params[2]) return kErrParam;
  const TextValue* inPath = static_cast<const TextValue*>(params[0]);
  TextValue* outPath = static_cast<TextValue*>(params[1]);
  int16_t encoding = *static_cast<const int16_t*>(params[2]);
  if (!IsFileCommandEncoding(encoding)) return StatusBadDecodeSelector;

  ToolkitFileRef input, output;
  Status s = inputRef(inPath, &input);
  if (s) return s;
  CodecFileInfo info;
  if (namesFile(outPath)) {
    s = createNamedOutput(outPath, kCreatorToolkit, &output);
    if (s) return s;
    s = DecodeFile(encoding, input, output, &info);
    if (s) {
      DeleteFileRef(output);
      return s;
    }
    // The data are what matters; catalog information the file system cannot keep is dropped.
    ApplyDecodedInfo(output, info);
    return 0;
  }

  FolderRef folder;
  s = outputFolder(outPath, input, &folder);
  if (s) return s;
  s = CreateNumberedTextFile(&output, &folder, "temp", kCreatorToolkit, kTypeText);
  if (s) return s;
  s = DecodeFile(encoding, input, output, &info);
  if (s) {
    DeleteFileRef(output);
    return s;
  }
  // The recorded name, in this folder only and never over an existing file; a name that will
  // not do leaves the file its numbered name.
  if (!info.name.empty()) RenameFileRefUnique(&output, info.name.c_str());
  ApplyDecodedInfo(output, info);
  return FileRefToText(output, false, outPath);
}

}  // namespace corvid
