// Turning byte ranges of a saved message into files: a MIME part decoded by its content type and
// transfer encoding, the text body, the header text, and every attachment as a new file of a
// folder. Outputs are sinks the caller opened once, so the sub-parts of a nested multipart part
// all reach the same output.
#pragma once

#include <cstdint>
#include <string>

#include "plugins/corvid/codecs/codec_io.h"
#include "plugins/corvid/context.h"
#include "plugins/corvid/mail/message_reader.h"

namespace corvid {

// Multipart parts inside multipart parts deeper than this are copied as they stand.
constexpr int kMaxPartDepth = 16;
// Names the extraction gives files: base names and names found in the message.
constexpr size_t kMaxBaseName = 26;

// With `stripLinefeeds` the LF of every CR LF is not written.
Status CopyRange(MessageReader& reader, bool stripLinefeeds, uint32_t start, uint32_t end,
                 ByteSink& out);
// Kinds 1 Base64, 2 quoted-printable, 3 uuencode; any other does nothing.
Status DecodeRange(MessageReader& reader, int16_t kind, uint32_t start, uint32_t end, ByteSink& out);
// One part, by its own header; `name` (when given) receives a name the part carries, up to
// `maximum` bytes, made safe.
Status ExtractPart(MessageReader& reader, bool stripLinefeeds, uint32_t start, uint32_t end,
                   ByteSink& out, std::string* name, size_t maximum, int depth = 0);
Status ExtractMultipartPart(MessageReader& reader, uint32_t start, uint32_t end,
                            const std::string& contentType, ByteSink& out, std::string* name,
                            size_t maximum, int depth);
// Every attachment of the message, each into a new file of `folder` named after `base` and a
// number, renamed to the name the attachment carries when it has one (never replacing a file).
// Only counting: no file is made. `names` (may be null) receives the final names in order.
Status ListAttachments(MessageReader& reader, bool countOnly, bool raw, int32_t* count,
                       const FolderRef& folder, const std::string& base, NameList* names);
Status ExtractBodyText(MessageReader& reader, bool stripLinefeeds, ByteSink& out);
Status DecodedBodySize(MessageReader& reader, bool stripLinefeeds, uint32_t* size);
Status CopyHeaderText(MessageReader& reader, bool stripLinefeeds, ByteSink& out);

// A new empty file of `folder` named base, a number and ".txt", the base cut so that the name
// keeps within the file names the toolkit makes.
Status CreateNumberedAttachmentFile(ToolkitFileRef* ref, const FolderRef& folder,
                                    const std::string& base);

// A new empty file under a free variant of `name` in `folder`: the usual numbered variant, or when
// that would be too long a name, the name's stem cut to leave room for the number.
Status CreateFittingVariant(ToolkitFileRef* ref, const FolderRef& folder, const std::string& name,
                            FourCharCode creator, FourCharCode type);

}  // namespace corvid
