// The byte-file commands over the platform layer's open files.
//
// Searching and reading to a delimiter go through a buffer of the file's bytes rather than one
// small read per position, so long files are searched at the speed of reading them.
#include "plugins/bytewell/byte_files.h"

#include <cstring>
#include <vector>

#include "host/mantlet/memory.h"
#include "plugins/bytewell/file_dialogs.h"
#include "well/file_specs.h"
#include "well/host_arrays.h"
#include "well/text_values.h"

namespace bytewell {

namespace {

constexpr int32_t kSearchBuffer = 8192;
const uint8_t kTextType[5] = {4, 'T', 'E', 'X', 'T'};

int16_t RefParam(void** params, int i) { return *static_cast<int16_t*>(params[i]); }
int16_t IntegerParam(void** params, int i) { return *static_cast<int16_t*>(params[i]); }
int32_t LongintParam(void** params, int i) { return *static_cast<int32_t*>(params[i]); }
const uint8_t* StringParam(void** params, int i) { return static_cast<const uint8_t*>(params[i]); }
TextValue* TextParam(void** params, int i) { return static_cast<TextValue*>(params[i]); }

// An open file's current mark; a reference that is not open answers the layer's error here,
// before anything else is done with it.
LayerError CheckRef(FileRef ref, int32_t* mark) { return GetFileMark(ref, mark); }

// The path used written back into an in/out path text; the variable's old block is freed.
void WritePathBack(TextValue* path, const FileSpec* spec) {
  TextValue t = *path;
  if (well::TextPathFromFileSpec(&t, spec) != kNoErr) return;
  BlockHandle old = path->handle;
  *path = t;
  if (old != t.handle) FreeRelocatableBlock(old);
}

// A text result of the bytes at `at`: a new block, the result's previous block freed. Answers
// the read's error; on -39 the text holds what there was. Memory short: an empty text, -108.
LayerError ReadIntoText(FileRef ref, int32_t at, int32_t count, TextValue* out) {
  BlockHandle h = AllocRelocatableBlock(count);
  if (!h) {
    out->length = 0;
    return kErrMemory;
  }
  LayerError e = SetFileMark(ref, kMarkFromStart, at);
  int32_t n = count;
  if (e == kNoErr && count > 0) {
    LockBlock(h);
    e = ReadFileBytes(ref, &n, BlockData(h));
    UnlockBlock(h);
  }
  if (e != kNoErr && e != kErrEndOfFile) n = 0;
  if (n < count) ResizeRelocatableBlock(h, n);
  BlockHandle old = out->handle;
  out->handle = h;
  out->length = int16_t(n);
  if (old != h) FreeRelocatableBlock(old);
  return e;
}

int32_t FirstMatch(const uint8_t* bytes, int32_t n, const uint8_t* pattern, int32_t length) {
  for (int32_t i = 0; i + length <= n; ++i)
    if (std::memcmp(bytes + i, pattern, size_t(length)) == 0) return i;
  return -1;
}

}  // namespace

LayerError FindForward(FileRef ref, int32_t from, const uint8_t* pattern, int32_t length,
                       int32_t* found) {
  if (length <= 0) {
    *found = from;
    return kNoErr;
  }
  uint8_t buffer[kSearchBuffer + 256];
  for (int32_t at = from;;) {
    LayerError e = SetFileMark(ref, kMarkFromStart, at);
    if (e != kNoErr) return e;
    int32_t n = kSearchBuffer + length - 1;
    e = ReadFileBytes(ref, &n, buffer);
    if (e != kNoErr && e != kErrEndOfFile) return e;
    int32_t i = FirstMatch(buffer, n, pattern, length);
    if (i >= 0) {
      *found = at + i;
      return kNoErr;
    }
    if (e == kErrEndOfFile || n < length) return kErrEndOfFile;
    at += n - length + 1;  // the last length - 1 bytes start the next window
  }
}

LayerError FindBackward(FileRef ref, int32_t from, const uint8_t* pattern, int32_t length,
                        int32_t* found) {
  if (from < 0) return kErrPosition;
  if (length <= 0) {
    *found = from;
    return kNoErr;
  }
  uint8_t buffer[kSearchBuffer + 256];
  while (from >= 0) {
    int32_t low = from - kSearchBuffer + 1;
    if (low < 0) low = 0;
    LayerError e = SetFileMark(ref, kMarkFromStart, low);
    if (e != kNoErr) return e;
    int32_t n = from - low + length;
    e = ReadFileBytes(ref, &n, buffer);
    if (e != kNoErr && e != kErrEndOfFile) return e;
    for (int32_t i = from - low; i >= 0; --i) {
      if (i + length > n) continue;
      if (std::memcmp(buffer + i, pattern, size_t(length)) == 0) {
        *found = low + i;
        return kNoErr;
      }
    }
    from = low - 1;
  }
  return kErrPosition;
}

int16_t CreateFileCommand(void** params) {
  TextValue* path = TextParam(params, 0);
  FileSpec spec;
  LayerError e = well::FileSpecFromTextPath(&spec, path);
  if (e != kNoErr && e != kErrNotFound) return e;
  FileRef ref = 0;
  e = CreateFileWithDialog(&spec, &ref, LayerCodeFromPascal(StringParam(params, 2)),
                           LayerCodeFromPascal(StringParam(params, 1)), StringParam(params, 3));
  if (e != kNoErr) return e;
  if (ref == 0) return 0;  // the dialog was cancelled
  WritePathBack(path, &spec);
  return ref;
}

int16_t OpenFileCommand(void** params, int8_t permission) {
  TextValue* path = TextParam(params, 0);
  FileSpec spec;
  LayerError e = well::FileSpecFromTextPath(&spec, path);
  if (e != kNoErr) return e;
  bool asked = spec.name[0] == 0;
  FileRef ref = 0;
  e = OpenFileWithDialog(&spec, &ref, StringParam(params, 1), kTextType, permission);
  if (e != kNoErr) return e;
  if (ref == 0) return 0;
  if (asked) WritePathBack(path, &spec);
  return ref;
}

void CloseFileCommand(void** params) {
  int16_t* ref = static_cast<int16_t*>(params[0]);
  int32_t mark;
  if (CheckRef(*ref, &mark) == kNoErr) CloseFileByRef(*ref);
  *ref = 0;
}

void PathOfFileCommand(void** params, ResultCell* result) {
  FileRef ref = RefParam(params, 0);
  int32_t mark;
  if (CheckRef(ref, &mark) != kNoErr) return;
  FileSpec spec;
  if (well::FileSpecFromRefNum(&spec, ref) != kNoErr) return;
  well::TextPathFromFileSpec(static_cast<TextValue*>(result->address), &spec);
}

int16_t ListOpenFilesCommand(void** params) {
  VariableRecord* v = static_cast<VariableRecord*>(params[0]);
  if (v->type != kTypeTextArray) return kErrParam;
  HostArray* array = ArrayOfVariable(v);
  bool resourceForks = IntegerParam(params, 1) != 0;
  struct OpenFile {
    VolumeRef volume;
    int32_t parentId;
    PascalString63 name;
  };
  std::vector<OpenFile> files;
  int32_t seen = 0;
  LayerError walk = kNoErr;
  for (int16_t index = 1;; ++index) {
    OpenFile f{};
    OpenFileInfoBlock block{};
    block.name = f.name;
    block.index = index;
    walk = GetOpenFileInfoByBlockSync(&block);
    if (walk != kNoErr) break;
    ++seen;
    bool isResourceFork = TestBit(block.flags, 6);
    if (isResourceFork != resourceForks) continue;
    f.volume = block.volume;
    f.parentId = block.parentId;
    files.push_back(f);
  }
  LayerError e = well::ResizeHostArray(array, int32_t(files.size()));
  if (e != kNoErr) return e;
  LayerError last = seen == 0 ? walk : LayerError(kNoErr);
  for (size_t i = 0; i < files.size(); ++i) {
    FileSpec spec;
    TextValue t{0, 0};
    // A file deleted while open still has its name.
    LayerError s = well::BuildFileSpec(&spec, files[i].volume, files[i].parentId, files[i].name);
    if (s == kNoErr || s == kErrNotFound) s = well::TextPathFromFileSpec(&t, &spec);
    if (s != kNoErr) {
      last = s;
      t.handle = AllocRelocatableBlock(0);  // an element's text always has a block
      t.length = 0;
    }
    // Fetched afresh: making the text may have moved the array's data.
    TextValue* elements = static_cast<TextValue*>(BlockData(array->data));
    if (elements) elements[i + 1] = t;
  }
  return last;
}

int32_t GetMarkCommand(void** params) {
  int32_t mark;
  LayerError e = GetFileMark(RefParam(params, 0), &mark);
  return e != kNoErr ? e : mark;
}

int16_t SetMarkCommand(void** params) {
  FileRef ref = RefParam(params, 0);
  int32_t mark;
  LayerError e = CheckRef(ref, &mark);
  if (e != kNoErr) return e;
  int32_t offset = LongintParam(params, 1);
  int16_t mode = IntegerParam(params, 2);
  int16_t layerMode = kMarkFromMark;
  if (mode == kHostMarkFromStart) {
    layerMode = kMarkFromStart;
    if (offset < 0) offset = 0;
  } else if (mode == kHostMarkFromEnd) {
    layerMode = kMarkFromEnd;
    if (offset > 0) offset = 0;
  }
  e = SetFileMark(ref, layerMode, offset);
  if (e == kErrPosition) SetFileMark(ref, kMarkFromStart, 0);
  if (e == kErrEndOfFile) SetFileMark(ref, kMarkFromEnd, 0);
  return e;
}

int16_t SearchForwardCommand(void** params) {
  FileRef ref = RefParam(params, 0);
  int32_t mark;
  LayerError e = CheckRef(ref, &mark);
  if (e != kNoErr) return e;
  const uint8_t* pattern = StringParam(params, 1);
  int32_t found;
  e = FindForward(ref, mark, pattern + 1, pattern[0], &found);
  SetFileMark(ref, kMarkFromStart, e == kNoErr ? found : mark);
  return e;
}

int16_t SearchBackwardCommand(void** params) {
  FileRef ref = RefParam(params, 0);
  int32_t mark;
  LayerError e = CheckRef(ref, &mark);
  if (e != kNoErr) return e;
  const uint8_t* pattern = StringParam(params, 1);
  int32_t found;
  e = FindBackward(ref, mark - pattern[0], pattern + 1, pattern[0], &found);
  SetFileMark(ref, kMarkFromStart, e == kNoErr ? found : mark);
  return e;
}

void ReadBytesCommand(void** params, ResultCell* result) {
  FileRef ref = RefParam(params, 0);
  int32_t mark;
  if (CheckRef(ref, &mark) != kNoErr) return;
  int32_t count = IntegerParam(params, 1);
  if (count > kMaxReadCount) count = kMaxReadCount;
  if (count < 0) count = 0;
  ReadIntoText(ref, mark, count, static_cast<TextValue*>(result->address));
}

// A line longer than a text can hold comes back in parts: the first kMaxTextLength bytes, with
// the mark past them, so that a loop reading line after line always moves on. The status says
// the line went on (-108).
int16_t ReadLongLinePart(FileRef ref, int32_t mark, TextValue* out) {
  LayerError e = ReadIntoText(ref, mark, kMaxTextLength, out);
  if (e != kNoErr && e != kErrEndOfFile) {
    SetFileMark(ref, kMarkFromStart, mark);
    return e;
  }
  SetFileMark(ref, kMarkFromStart, mark + out->length);
  return kErrMemory;
}

int16_t ReadToDelimiterCommand(void** params, ResultCell* result) {
  FileRef ref = RefParam(params, 0);
  int32_t mark;
  LayerError e = CheckRef(ref, &mark);
  if (e != kNoErr) return e;
  const uint8_t* delimiter = StringParam(params, 1);
  if (delimiter[0] == 0) return kErrParam;  // an empty delimiter would never move the mark
  TextValue* out = static_cast<TextValue*>(result->address);
  int32_t found;
  e = FindForward(ref, mark, delimiter + 1, delimiter[0], &found);
  if (e == kNoErr) {
    if (found - mark > kMaxTextLength) return ReadLongLinePart(ref, mark, out);
    e = ReadIntoText(ref, mark, found - mark, out);
    // After the delimiter, so the next read starts on the next line.
    SetFileMark(ref, kMarkFromStart, e == kNoErr ? found + delimiter[0] : mark);
    return e;
  }
  if (e != kErrEndOfFile) {
    SetFileMark(ref, kMarkFromStart, mark);
    return e;
  }
  // No delimiter before the end: the last line without one is still a line; at the end itself
  // the text is empty and the mark stays.
  int32_t length = 0;
  e = GetFileLength(ref, &length);
  if (e != kNoErr || length <= mark) {
    SetFileMark(ref, kMarkFromStart, mark);
    out->length = 0;
    return e != kNoErr ? e : LayerError(kErrEndOfFile);
  }
  if (length - mark > kMaxTextLength) return ReadLongLinePart(ref, mark, out);
  e = ReadIntoText(ref, mark, length - mark, out);
  if (e != kNoErr && e != kErrEndOfFile) {
    SetFileMark(ref, kMarkFromStart, mark);
    return e;
  }
  SetFileMark(ref, kMarkFromEnd, 0);
  return kErrEndOfFile;
}

int16_t WriteTextCommand(void** params) {
  FileRef ref = RefParam(params, 0);
  int32_t mark;
  LayerError e = CheckRef(ref, &mark);
  if (e != kNoErr) return e;
  const TextValue* text = TextParam(params, 1);
  int32_t n = well::TextValueUsableLength(text);
  if (n <= 0) return kNoErr;
  LockBlock(text->handle);
  e = WriteFileBytes(ref, &n, BlockData(text->handle));
  UnlockBlock(text->handle);
  return e;
}

int32_t FileLengthCommand(void** params) {
  int32_t length;
  LayerError e = GetFileLength(RefParam(params, 0), &length);
  return e != kNoErr ? e : length;
}

int16_t SetFileLengthCommand(void** params) {
  FileRef ref = RefParam(params, 0);
  int32_t mark;
  LayerError e = CheckRef(ref, &mark);
  if (e != kNoErr) return e;
  int32_t length = LongintParam(params, 1);
  if (length < 0) return kErrParam;
  return SetFileLength(ref, length);
}

}  // namespace bytewell
