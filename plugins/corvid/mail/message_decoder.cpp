// Decoding parts and extracting attachments of a saved message.
#include "plugins/corvid/mail/message_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "plugins/corvid/codecs/applesingle.h"
#include "plugins/corvid/codecs/base64.h"
#include "plugins/corvid/codecs/binhex.h"
#include "plugins/corvid/codecs/quoted_printable.h"
#include "plugins/corvid/codecs/uuencode.h"
#include "plugins/corvid/strings.h"

namespace corvid {

namespace {

// Reads a saved message as byte ranges of its file and streams them, decoded or as they stand,
// into sinks. If the Content-Type header gives a boundary, the parts between delimiter lines are
// walked; otherwise the file is searched for encoded blocks. ListAttachments counts or extracts
// the attachments and ExtractBodyText takes the text before them. Both end in ExtractPart, which
// decodes one part and calls ExtractMultipartPart for nested ones. The reader is shared by these
// steps, and the first status other than 0 stops the work and is returned.
const FourCharCode kTypeText = FourCC("TEXT");
const FourCharCode kCreatorToolkit = FourCC("ZVH ");

// Where a part ends: before the line end that belongs to the delimiter line at `delimiter`.
Status partEnd(MessageReader& reader, uint32_t partStart, uint32_t delimiter, uint32_t* end) {
  *end = delimiter;
  // A part without bytes ends where it starts; this also keeps the subtraction below from going
  // under zero.
  if (delimiter <= partStart) return 0;
  std::string tail;
  // Looks back two bytes at most and not past the start of the part. With a part at 500 and its
  // delimiter at 520, bytes 518 and 519 are read: CR LF there makes the end 518, a bare LF makes
  // it 519.
  uint32_t from = delimiter - std::min<uint32_t>(2, delimiter - partStart);
  if (Status s = reader.BytesAt(from, delimiter - from, &tail)) return s;
  if (tail.size() == 2 && tail == "\r\n")
    *end = delimiter - 2;
  else if (!tail.empty() && tail.back() == '\n')
    *end = delimiter - 1;
  return 0;
}

// Counts what passes, for sizes.
class CountingSink final : public ByteSink {
 public:
  int16_t Write(const uint8_t*, size_t length) override {
    count += length;
    return 0;
  }
  // Wider than the 32-bit size that DecodedBodySize returns, so that an overlong total can be
  // capped there and does not wrap.
  uint64_t count = 0;
};

std::string fittingName(const std::string& recorded) {
  return SafeAttachmentName(recorded, size_t(kMaxFileNameLength));
}

// Renames to `wanted`, or when it is taken to the first free "stem N.ext" that fits.
Status renameUnique(ToolkitFileRef* ref, const std::string& wanted) {
  uint8_t name[64];
  CToPascalBounded(wanted.c_str(), name, kMaxFileNameLength);
  Status s = RenameFileRef(ref, name);
  // Success and errors other than a taken name return at once; numbering helps only against a
  // clash.
  if (s != kErrExists) return s;
  // A name without a dot, or with its last dot in front, is all stem. "photo.jpg" becomes
  // "photo1.jpg", then "photo2.jpg", and ".notes" becomes ".notes1".
  size_t dot = wanted.rfind('.');
  std::string stem = dot == std::string::npos || dot == 0 ? wanted : wanted.substr(0, dot);
  std::string extension = dot == std::string::npos || dot == 0 ? "" : wanted.substr(dot);
  for (uint32_t n = 1; n < 100000 && s == kErrExists; n++) {
    std::string digits = std::to_string(n);
    // The stem gives way to the digits and the extension, so the number that makes the name unique
    // is not cut off.
    size_t room = size_t(kMaxFileNameLength) - digits.size() - extension.size();
    std::string candidate = stem.substr(0, std::min(stem.size(), room)) + digits + extension;
    CToPascalBounded(candidate.c_str(), name, kMaxFileNameLength);
    s = RenameFileRef(ref, name);
  }
  return s;
}

// One attachment into a new file of the folder.
Status extractToFolder(MessageReader& reader, int16_t kind, bool raw, uint32_t start, uint32_t end,
                       const FolderRef& folder, const std::string& base, NameList* names) {
  ToolkitFileRef file;
  // The recorded name is known only after decoding, so the data goes into a numbered file first
  // and that file is renamed at the end.
  if (Status s = CreateNumberedAttachmentFile(&file, folder, base)) return s;
  std::unique_ptr<FileRefStream> out;
  Status s = OpenFileRefStream(file, "wb", &out);
  std::string found;
  if (!s) {
    // A raw part is copied with its own headers and encoding, and keeps the numbered name because
    // no recorded name is read.
    if (raw) {
      s = CopyRange(reader, false, start, end, *out);
    } else if (kind == kPartBinHex || kind == kPartUuencoded) {
      CodecFileInfo info;
      std::unique_ptr<ByteSource> in = reader.Range(start, end);
      s = kind == kPartBinHex ? BinHexDecode(*in, *out, &info) : Uudecode(*in, *out, &info);
      if (!s) found = fittingName(info.name);
    } else {
      s = ExtractPart(reader, false, start, end, *out, &found, size_t(kMaxFileNameLength));
    }
    // The file is closed after a failed decode too. A close error counts only if nothing failed
    // earlier, so the first cause is the one reported.
    Status c = out->Close();
    if (!s) s = c;
  }
  if (s) {
    // A partly written file is not left in the folder.
    DeleteFileRef(file);
    return s;
  }
  // A name that cannot be taken leaves the file under its numbered name: nothing is lost.
  if (!found.empty()) renameUnique(&file, found);
  return names ? names->AddName(std::string(reinterpret_cast<const char*>(file.name + 1), file.name[0]))
               : Status(0);
}

Status extractParts(MessageReader& reader, bool countOnly, bool raw, const std::string& delimiter,
                    int32_t* count, const FolderRef& folder, const std::string& base,
                    NameList* names) {
  DelimiterLine line;
  if (Status s = reader.FindDelimiterLine(reader.headerLength(), reader.fileSize(), delimiter, &line))
    return s;
  // A part lies between two delimiter lines. The walk ends at the closing one, or when no further
  // one is found, and then the bytes after the last delimiter are not taken as a part.
  for (bool first = true; line.length != 0 && !line.closing; first = false) {
    uint32_t start = line.offset + line.length;
    DelimiterLine next;
    if (Status s = reader.FindDelimiterLine(start, reader.fileSize(), delimiter, &next)) return s;
    if (next.length == 0) break;
    uint32_t end;
    if (Status s = partEnd(reader, start, next.offset, &end)) return s;
    // The first part is normally the message text, so it counts only when it is marked as an
    // attachment. bodyRange makes the same test the other way round, so the first part is either
    // body or attachment; the two must stay in step.
    if (!first || reader.IsAttachmentPart(start, end)) {
      if (!countOnly)
        if (Status s = extractToFolder(reader, kPartOther, raw, start, end, folder, base, names))
          return s;
      // Raised after the extraction has worked, so on an error the count tells how many parts were
      // finished.
      ++*count;
    }
    line = next;
  }
  return 0;
}

// The range of the text body: [start, end); false when there is none.
Status bodyRange(MessageReader& reader, uint32_t* start, uint32_t* end, bool* found) {
  *found = false;
  std::string type;
  Status s = reader.HeaderValueOfWord(0, reader.headerLength(), kWordContentType, &type);
  // A missing Content-Type is no error: the message is then handled as one without a boundary.
  if (s && s != StatusNoSuchHeader) return s;
  std::string delimiter = s ? std::string() : BoundaryOfType(type);
  if (!delimiter.empty()) {
    DelimiterLine a, b;
    if ((s = reader.FindDelimiterLine(reader.headerLength(), reader.fileSize(), delimiter, &a)))
      return s;
    if (a.length == 0 || a.closing) return 0;
    *start = a.offset + a.length;
    if ((s = reader.FindDelimiterLine(*start, reader.fileSize(), delimiter, &b))) return s;
    if (b.length == 0) return 0;
    if ((s = partEnd(reader, *start, b.offset, end))) return s;
  } else {
    // Without a boundary the text runs up to the first encoded block, or to the end of the file.
    // The range starts at 0 and not after the header, because ExtractPart reads the content type
    // and transfer encoding from the head of the range it is given.
    int16_t kind = 0;
    uint32_t at = 0;
    if ((s = reader.FindEncodedBlock(reader.headerLength(), 3, &kind, &at))) return s;
    *start = 0;
    *end = kind ? at : reader.fileSize();
  }
  *found = !reader.IsAttachmentPart(*start, *end);
  return 0;
}

}  // namespace

// On success the file exists and the reference names it. With base "Part" and Part1.txt already in
// the folder, the result is Part2.txt.
Status CreateNumberedAttachmentFile(ToolkitFileRef* ref, const FolderRef& folder,
                                    const std::string& base) {
  for (uint32_t n = 1; n < 1000000; n++) {
    std::string digits = std::to_string(n);
    // The 4 is the length of ".txt". If names could have 31 characters, number 12 would leave 25
    // for the base.
    size_t room = size_t(kMaxFileNameLength) - digits.size() - 4;
    std::string candidate = base.substr(0, std::min(base.size(), room)) + digits + ".txt";
    Status s = MakeFileRefInFolder(ref, &folder, reinterpret_cast<const uint8_t*>(candidate.data()),
                                   int32_t(candidate.size()));
    // A status of 0 means that the name is in use, and kErrNotFound is the wanted answer: the
    // reference is filled in and the name is free.
    if (s == 0) continue;
    if (s != kErrNotFound) return s;
    s = CreateFileWithType(*ref, kCreatorToolkit, kTypeText);
    if (s != kErrExists) return s;  // made by someone else since the look-up: the next number
  }
  return kErrBadName;
}

Status CreateFittingVariant(ToolkitFileRef* ref, const FolderRef& folder, const std::string& name,
                            FourCharCode creator, FourCharCode type) {
  Status s = CreateUniqueFile(ref, &folder, name.c_str(), creator, type);
  // Only a name refused as bad leads to the numbered variants; success and other errors are final.
  if (s != kErrBadName) return s;
  size_t dot = name.rfind('.');
  // An extension counts as one up to 15 characters with its dot. A longer tail is treated as part
  // of the stem, which may be shortened.
  bool hasExtension = dot != std::string::npos && dot > 0 && name.size() - dot < 16;
  std::string stem = hasExtension ? name.substr(0, dot) : name;
  std::string extension = hasExtension ? name.substr(dot) : "";
  for (uint32_t n = 1; n < 1000000; n++) {
    std::string digits = std::to_string(n);
    size_t room = size_t(kMaxFileNameLength) - digits.size() - extension.size();
    std::string candidate = stem.substr(0, std::min(stem.size(), room)) + digits + extension;
    s = MakeFileRefInFolder(ref, &folder, reinterpret_cast<const uint8_t*>(candidate.data()),
                            int32_t(candidate.size()));
    if (s == 0) continue;
    if (s != kErrNotFound) return s;
    s = CreateFileWithType(*ref, creator, type);
    if (s != kErrExists) return s;
  }
  return kErrBadName;
}

// Copies a range unchanged or, when asked, with the LF of each CR LF left out: "a", CR, LF, "b",
// LF comes out as "a", CR, "b", LF.
Status CopyRange(MessageReader& reader, bool stripLinefeeds, uint32_t start, uint32_t end,
                 ByteSink& out) {
  std::unique_ptr<ByteSource> in = reader.Range(start, end);
  std::vector<uint8_t> buffer(kReaderLineBuffer);
  // Kept across reads, so a CR at the end of one buffer still matches an LF at the start of the
  // next.
  bool afterCr = false;
  for (;;) {
    int64_t n = in->Read(buffer.data(), buffer.size());
    if (n < 0) return StatusStreamError;
    if (n == 0) return 0;
    size_t kept = size_t(n);
    if (stripLinefeeds) {
      kept = 0;
      for (int64_t i = 0; i < n; i++) {
        // Packs the buffer in place; the write index cannot pass the read index, so no unread byte
        // is overwritten.
        if (!(buffer[size_t(i)] == '\n' && afterCr)) buffer[kept++] = buffer[size_t(i)];
        afterCr = buffer[size_t(i)] == '\r';
      }
    }
    if (kept)
      if (Status s = out.Write(buffer.data(), kept)) return s;
  }
}

// A kind outside these three writes nothing and still returns 0, so ExtractPart copies unencoded
// parts itself.
Status DecodeRange(MessageReader& reader, int16_t kind, uint32_t start, uint32_t end, ByteSink& out) {
  std::unique_ptr<ByteSource> in = reader.Range(start, end);
  switch (kind) {
    case kTransferBase64: return Base64Decode(*in, out);
    case kTransferQp: return QpDecode(*in, out);
    case kTransferUu: return Uudecode(*in, out, nullptr);
  }
  return 0;
}

// Decodes the part's body by its headers; a part without headers is copied as plain text.
// stripLinefeeds affects copied data, not decoded data. A name is set only while it is still
// empty, so the first one found among nested parts stays.
Status ExtractPart(MessageReader& reader, bool stripLinefeeds, uint32_t start, uint32_t end,
                   ByteSink& out, std::string* name, size_t maximum, int depth) {
  uint32_t header = reader.HeaderLengthWithin(start, end);
  uint32_t body = start + header;
  std::string type;
  int16_t kind = kPartTextAscii;
  if (header > 0) {
    Status s = reader.HeaderValueOfWord(start, body, kWordContentType, &type);
    if (s == 0) kind = ClassifyContentType(type);
    else if (s != StatusNoSuchHeader) return s;
  }
  if (kind == kPartMultipart) {
    // At the depth limit the nested part is copied whole, headers included, which ends the
    // recursion without dropping its bytes. The depth grows here and not in ExtractMultipartPart,
    // so one level of nesting counts once.
    if (depth >= kMaxPartDepth) return CopyRange(reader, stripLinefeeds, start, end, out);
    return ExtractMultipartPart(reader, start, end, type, out, name, maximum, depth + 1);
  }
  int16_t encoding = kTransferNone;
  if (header > 0) {
    std::string value;
    Status s = reader.HeaderValueOfWord(start, body, kWordTransferEncoding, &value);
    if (s == 0) encoding = ClassifyTransferEncoding(value);
    else if (s != StatusNoSuchHeader) return s;
  }
  if (kind == kPartOctetStream && name && name->empty()) *name = NameParameter(type, maximum);
  if (encoding != kTransferNone) {
    if (kind != kPartAppleHeader) return DecodeRange(reader, encoding, body, end, out);
    // Two layers have to come off. The transfer encoding is undone into memory, and the
    // AppleSingle decoder then reads from there, so the whole container is held at once.
    VectorSink container;
    if (Status s = DecodeRange(reader, encoding, body, end, container)) return s;
    MemorySource in(container.bytes.data(), container.bytes.size());
    CodecFileInfo info;
    if (Status s = AppleSingleDecode(in, &out, &info)) return s;
    if (name && name->empty()) *name = SafeAttachmentName(info.name, maximum);
    return 0;
  }
  if (kind == kPartBinHex || kind == kPartAppleHeader) {
    std::unique_ptr<ByteSource> in = reader.Range(body, end);
    CodecFileInfo info;
    Status s = kind == kPartBinHex ? BinHexDecode(*in, out, &info) : AppleSingleDecode(*in, &out, &info);
    if (s) return s;
    if (name && name->empty()) *name = SafeAttachmentName(info.name, maximum);
    return 0;
  }
  return CopyRange(reader, stripLinefeeds, body, end, out);
}

// Writes the parts one after another into the same sink. Text before the first delimiter and after
// the closing one is left out.
Status ExtractMultipartPart(MessageReader& reader, uint32_t start, uint32_t end,
                            const std::string& contentType, ByteSink& out, std::string* name,
                            size_t maximum, int depth) {
  std::string delimiter = BoundaryOfType(contentType);
  if (delimiter.empty()) {
    // No boundary to walk: the body as it stands, so nothing is lost.
    uint32_t header = reader.HeaderLengthWithin(start, end);
    return CopyRange(reader, false, start + header, end, out);
  }
  DelimiterLine line;
  if (Status s = reader.FindDelimiterLine(start, end, delimiter, &line)) return s;
  while (line.length != 0 && !line.closing) {
    uint32_t partStart = line.offset + line.length;
    DelimiterLine next;
    if (Status s = reader.FindDelimiterLine(partStart, end, delimiter, &next)) return s;
    if (next.length == 0) break;
    uint32_t partStop;
    if (Status s = partEnd(reader, partStart, next.offset, &partStop)) return s;
    if (Status s = ExtractPart(reader, false, partStart, partStop, out, name, maximum, depth))
      return s;
    line = next;
  }
  return 0;
}

Status ListAttachments(MessageReader& reader, bool countOnly, bool raw, int32_t* count,
                       const FolderRef& folder, const std::string& base, NameList* names) {
  *count = 0;
  std::string type;
  Status s = reader.HeaderValueOfWord(0, reader.headerLength(), kWordContentType, &type);
  if (s && s != StatusNoSuchHeader) return s;
  std::string delimiter = s ? std::string() : BoundaryOfType(type);
  if (!delimiter.empty()) return extractParts(reader, countOnly, raw, delimiter, count, folder, base, names);
  int16_t kind = 0;
  uint32_t at = 0;
  if ((s = reader.FindEncodedBlock(reader.headerLength(), 3, &kind, &at))) return s;
  // A block reaches to the start of the next one or to the end of the file. Blocks at 1200 and
  // 5000 in a file of 9000 bytes give the ranges 1200 to 5000 and 5000 to 9000.
  while (kind != 0) {
    int16_t nextKind = 0;
    uint32_t next = 0;
    // The search goes on one byte further, since starting at the same place could find the same
    // block again and loop.
    if ((s = reader.FindEncodedBlock(at + 1, 3, &nextKind, &next, false))) return s;
    uint32_t end = nextKind ? next : reader.fileSize();
    if (!countOnly)
      if ((s = extractToFolder(reader, kind, raw, at, end, folder, base, names))) return s;
    ++*count;
    kind = nextKind;
    at = next;
  }
  return 0;
}

Status ExtractBodyText(MessageReader& reader, bool stripLinefeeds, ByteSink& out) {
  uint32_t start = 0, end = 0;
  bool found = false;
  if (Status s = bodyRange(reader, &start, &end, &found)) return s;
  // A message whose first part is an attachment has no body: nothing is written and the call
  // succeeds.
  if (!found) return 0;
  return ExtractPart(reader, stripLinefeeds, start, end, out, nullptr, 0);
}

// Runs the full decoding with a sink that only counts, so it takes about the work of an
// extraction. The result is capped at 0xFFFFFFFF and is 0 on failure.
Status DecodedBodySize(MessageReader& reader, bool stripLinefeeds, uint32_t* size) {
  *size = 0;
  CountingSink counter;
  if (Status s = ExtractBodyText(reader, stripLinefeeds, counter)) return s;
  *size = counter.count > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(counter.count);
  return 0;
}

Status CopyHeaderText(MessageReader& reader, bool stripLinefeeds, ByteSink& out) {
  uint32_t size = 0;
  if (Status s = reader.HeaderTextSize(false, &size)) return s;
  return CopyRange(reader, stripLinefeeds, 0, size, out);
}

}  // namespace corvid
