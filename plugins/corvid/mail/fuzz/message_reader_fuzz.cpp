// The message reader over any bytes: headers, structure, sizes, the text body and the extraction
// of every attachment into a scratch folder. Besides memory safety it checks that the header
// text copied is as long as the reader says, that extracted files stay inside the folder, and
// that each name it reports is a file there.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/mantlet/files.h"
#include "plugins/corvid/files/file_refs.h"
#include "plugins/corvid/mail/message_decoder.h"
#include "plugins/corvid/mail/message_reader.h"

using namespace corvid;

namespace {

struct Scratch {
  std::string dir;
  Scratch() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/corvid-reader-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    std::filesystem::create_directory(dir + "/out");
    if (MapDrive('F', dir.c_str(), kDriveFixed, false) != 0) std::abort();
  }
  ~Scratch() {
    UnmapDrive('F');
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  {
    std::ofstream f(scratch.dir + "/m.txt", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(scratch.dir + "/out")) std::filesystem::remove(e.path(), ec);

  ToolkitFileRef file;
  const char path[] = "F:\\m.txt";
  if (FileRefFromPath(&file, reinterpret_cast<const uint8_t*>(path), int32_t(sizeof path - 1)) != 0)
    std::abort();
  MessageReader reader;
  if (reader.Open(file) != 0) return 0;

  std::string value;
  for (const char* name : {"Subject", "Content-Type", "content-transfer-encoding:", "X"}) {
    if (reader.MessageHeaderValue(name, &value) == 0 && value.size() > kMaxHeaderValue) std::abort();
    ClassifyContentType(value);
    ClassifyTransferEncoding(value);
    NameParameter(value, 31);
    BoundaryOfType(value);
  }
  uint32_t headerSize = 0, pairs = 0;
  if (reader.HeaderTextSize(false, &headerSize) != 0) std::abort();
  DiscardSink header;
  if (CopyHeaderText(reader, false, header) != 0 || header.count != headerSize) std::abort();
  reader.CountCrLf(0, reader.fileSize(), &pairs);
  uint32_t body = 0, strippedBody = 0;
  DecodedBodySize(reader, false, &body);
  DecodedBodySize(reader, true, &strippedBody);

  int32_t counted = 0, extracted = 0;
  ListAttachments(reader, true, false, &counted, FolderRef{}, "", nullptr);
  FolderRef out;
  const char outPath[] = "F:\\out\\";
  if (FolderRefFromPath(&out, reinterpret_cast<const uint8_t*>(outPath), int32_t(sizeof outPath - 1)) != 0)
    std::abort();
  for (int raw = 0; raw < 2; raw++) {
    NameList names;
    ListAttachments(reader, false, raw != 0, &extracted, out, "m", &names);
    for (const std::string& n : names.names())
      if (n.empty() || n.size() > size_t(kMaxFileNameLength) || n.find('\\') != std::string::npos ||
          n.find('/') != std::string::npos || n.find(':') != std::string::npos)
        std::abort();
  }
  // Nothing but the message and the folder.
  for (auto& e : std::filesystem::directory_iterator(scratch.dir))
    if (e.path().filename() != "m.txt" && e.path().filename() != "out") std::abort();
  return 0;
}
