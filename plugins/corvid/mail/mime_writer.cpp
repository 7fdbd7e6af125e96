// The MIME writer and the SMTP transaction: the envelope, the top header lines, the body as a
// single text part or the first part of a multipart/mixed message, one part per attachment,
// and the end of the data. Header words come from our list of MIME words.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "plugins/corvid/codecs/base64.h"
#include "plugins/corvid/codecs/codec_io.h"
#include "plugins/corvid/codecs/quoted_printable.h"
#include "plugins/corvid/files/encoding_commands.h"
#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/mail/smtp.h"
#include "plugins/corvid/status_texts.h"
#include "plugins/corvid/strings.h"

namespace corvid {

namespace {

// Entry `item` of the MIME word list. The numbers used below are positions in that list, so
// reordering the list changes the header lines that are sent.
std::string word(int16_t item) { return MailListItem(kListMimeWords, item); }

// Joins the entries in the order given and adds nothing between them, so any separator a header
// line needs must itself be among the items.
std::string words(std::initializer_list<int16_t> items) {
  std::string out;
  for (int16_t i : items) out += word(i);
  return out;
}

const char* const kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes to one unbroken line, for use inside a header value. Three bytes give four characters; a
// rest of one byte gives two characters and ==, a rest of two gives three and one =. Empty input
// gives an empty string.
std::string base64Of(const std::string& bytes) {
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  if (i < bytes.size()) {
    // Absent low bytes count as zero. The single byte 65 becomes 65 << 16, whose two upper 6-bit
    // groups are both 16, so the result is QQ==.
    uint32_t v = uint8_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= uint8_t(bytes[i + 1]) << 8;
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The text type line and, when the encoding has a word, the transfer-encoding line.
std::string textTypeLines(int16_t charsetClass, int16_t encoding, int crlfCount) {
  std::string block = charsetClass == 0
                          ? words({2, 30, 18, 27, 19})
                          : words({2, 30, 7, 27, 8, 28, 9, 29}) + word(charsetClass == 1 ? 10 : 11);
  // Encoding 1 has no case, so w stays 0 and the second line is left out. Cases 3 and 4 must stay
  // in step with the coders that sendBody picks for those numbers.
  int16_t w = 0;
  switch (encoding) {
    case 0:
      w = 16;
      break;
    case 2:
      w = 15;
      break;
    case 3:
      w = 13;
      break;
    case 4:
      w = 14;
      break;
    default:
      break;
  }
  // One CRLF leaves the header open for further lines; two add the empty line that ends a part's
  // header.
  auto ends = [&](int n) {
    std::string e;
    for (int i = 0; i < n; i++) e += "\r\n";
    return e;
  };
  if (w == 0) return block + ends(crlfCount);
  return block + "\r\n" + words({12, 30, w}) + ends(crlfCount);
}

// The state of one message while its data goes out. It borrows the connection and the message and
// frees neither. sendContent drives the rest, and all delimiters share the one boundary. A nonzero
// status stops the sending at once, with the connection still inside the data, which
// SmtpTransaction then abandons.
struct Transaction {
  SmtpConnection* c;
  MailMessage* m;
  std::string boundary;
  bool fixLoneCr;
  int16_t bodyCoding;
  int32_t lineLength;

  const MessageField* body() const { return m->FindField(kFieldBody); }

  // Calls ChooseBodyEncoding with the same inputs as sendBody, so the label agrees with the coding
  // applied later; changing one call alone would mislabel the body. Without a body field, class 1
  // and encoding 1 stand.
  std::string bodyTypeLines(int crlfCount) const {
    int16_t cls = 1, enc = 1;
    if (const MessageField* b = body()) ChooseBodyEncoding(bodyCoding, b->value, &cls, &enc);
    return textTypeLines(cls, enc, crlfCount);
  }

  // The leading CRLF belongs to the delimiter and not to the part before it, so an attachment's
  // last bytes need no line end of their own.
  std::string delimiter(bool closing) const {
    return "\r\n--" + boundary + (closing ? "--\r\n" : "\r\n");
  }

  // SMTP needs a leading dot in message data doubled, since a line with a lone dot ends the data.
  // Message content is sent with `stuff` set; delimiters and bare line ends are sent without it.
  Status sendText(const std::string& s, bool stuff) {
    return SmtpSend(c, reinterpret_cast<const uint8_t*>(s.data()), uint32_t(s.size()), stuff);
  }

  // Breaks lines at `width`, at the last blank when there is one (the body of option C).
  std::string wrap(const std::string& text, int32_t width) const {
    // lastBlank is an index into pending, so it has to be reset whenever pending is cut. A CR
    // resets the counters but leaves the text in pending, which moves to out only at an inserted
    // break or at the end.
    std::string out, pending;
    int32_t column = 0;
    long lastBlank = -1;
    bool previousCr = false;
    const char* lineBreak = fixLoneCr ? "\r\n" : "\r";
    for (char ch : text) {
      uint8_t b = uint8_t(ch);
      pending += ch;
      if (b > 32) {
        column++;
        previousCr = false;
      } else if (b == 13) {
        column = 0;
        lastBlank = -1;
        previousCr = true;
        continue;
      } else {
        // With fixLoneCr, an LF after a CR completes the line end. Any other LF counts like a
        // blank: it takes a column and offers a place to break.
        if (b == 10 && previousCr && fixLoneCr) {
          column = 0;
          lastBlank = -1;
        } else {
          column++;
          lastBlank = long(pending.size()) - 1;
        }
        previousCr = false;
      }
      if (column >= width) {
        // With width 10, "hello world" reaches column 10 at the l: "hello " goes out, "worl" stays
        // pending and column becomes 4. A run without a blank is cut at the width itself.
        if (b > 32 && lastBlank >= 0) {
          out += pending.substr(0, size_t(lastBlank) + 1);
          pending.erase(0, size_t(lastBlank) + 1);
          column = int32_t(pending.size());
        } else {
          out += pending;
          pending.clear();
          column = 0;
        }
        out += lineBreak;
        lastBlank = -1;
      }
    }
    return out + pending;
  }

  Status sendBody() {
    const MessageField* b = body();
    if (!b) return sendText("\r\n", false);
    int16_t cls, enc;
    ChooseBodyEncoding(bodyCoding, b->value, &cls, &enc);
    std::string prepared = PrepareBodyText(fixLoneCr, cls, enc == 1, b->value);
    // The two coders take lineLength themselves. wrap is for uncoded text only, because breaks
    // inserted before coding would come back as part of the decoded text.
    if (enc == 3 || enc == 4) {
      VectorSink coded;
      const uint8_t* p = reinterpret_cast<const uint8_t*>(prepared.data());
      Status s = enc == 3 ? Base64Encode(lineLength, p, prepared.size(), nullptr, coded)
                          : QpEncode(lineLength, p, prepared.size(), nullptr, coded);
      if (s) return s;
      prepared.assign(coded.bytes.begin(), coded.bytes.end());
    } else if (lineLength > 0) {
      prepared = wrap(prepared, lineLength);
    }
    Status s = sendText(prepared, true);
    // The data goes on with a line of its own (a delimiter or the end of the data).
    if (!s && !c->lastSentLf) s = sendText("\r\n", false);
    return s;
  }

  Status sendAttachment(const MessageField& f) {
    int16_t encoding = f.subkind;
    // A negative subkind means the file is sent without being encoded here but labelled as that
    // kind: -2 gets the same header lines as 2 and skips EncodeFile.
    int16_t kind = encoding < 0 ? int16_t(-encoding) : encoding;
    char name[64];
    FileRefNameC(f.file, name, 63);
    // A name goes into a header line: one that would break it is refused.
    if (BreaksHeaderLine(reinterpret_cast<const uint8_t*>(name), uint32_t(strlen(name))))
      return StatusBadArgument;
    ToolkitFileRef toSend = f.file;
    toSend.temporary = 0;
    ToolkitFileRef temp;
    // Cleared first because the release at the end also runs when no temporary file was made.
    ClearFileRef(&temp);
    if (encoding > 0) {
      if (Status s = CreateTempFile(&temp)) return s;
      if (Status s = EncodeFile(encoding, f.file, temp)) {
        ReleaseFileRef(&temp);
        return s;
      }
      toSend = temp;
    }
    int16_t cte = 0, subtype = 19;
    switch (kind) {
      case 0:
        cte = 16;
        break;
      case 1:
        subtype = 21;
        break;
      case 2:
        cte = 13;
        break;
      case 7:
        cte = 17;
        break;
      default:
        break;
    }
    std::string quoted = QuotedParameter(name);
    std::string block;
    if (cte) block += words({12, 30, cte}) + "\r\n";
    block += words({2, 30, 18, 27, subtype, 28, 22, 29}) + quoted + "\r\n";
    block += words({24, 30, 25, 28, 26, 29}) + quoted + "\r\n\r\n";
    Status s = sendText(block, true);
    // The file as it is: the delimiter that follows brings its own line end.
    if (!s) s = SmtpSendFile(c, toSend);
    ReleaseFileRef(&temp);
    return s;
  }

  // Header, body and attachments, from the first header line to the closing delimiter.
  Status sendContent() {
    std::string block = word(1) + "\r\n";
    // With attachments the top header carries the multipart type and the body's type lines move
    // into the first part. Without them, those lines stand here with one CRLF, so that the
    // message's own header lines can follow.
    if (m->attachmentCount > 0)
      block += words({2, 30, 3, 27, 4, 28, 6, 29}) + "\"" + boundary + "\"\r\n";
    else
      block += bodyTypeLines(1);
    if (Status s = m->WriteHeaderBlock(&block)) return s;
    block += "\r\n";
    if (Status s = sendText(block, true)) return s;
    if (m->attachmentCount == 0) return sendBody();
    if (Status s = sendText(delimiter(false).substr(2), false)) return s;  // after the empty line
    if (Status s = sendText(bodyTypeLines(2), true)) return s;
    if (Status s = sendBody()) return s;
    for (const MessageField& f : m->fields) {
      if (f.kind != kFieldAttachment) continue;
      if (Status s = sendText(delimiter(false), false)) return s;
      if (Status s = sendAttachment(f)) return s;
    }
    return sendText(delimiter(true), false);
  }
};

}  // namespace

// Builds 32 characters. For "ZVH_" with 13 digits of milliseconds and 3 of the counter, fill is 30
// - 4 - 16 = 10, and == ends it. The counter separates boundaries made in the same millisecond.
// The = signs require the quotes that sendContent puts around the boundary.
std::string MakeBoundary(const char* prefix) {
  static std::atomic<uint32_t> count{0};
  uint64_t millis = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count());
  char digits[32];
  snprintf(digits, sizeof digits, "%llu%03u", (unsigned long long)millis, unsigned(count++ % 1000));
  std::string b = prefix;
  size_t fill = 30 > b.size() + strlen(digits) ? 30 - b.size() - strlen(digits) : 0;
  b.append(fill, '=');
  b += digits;
  b += "==";
  return b.substr(0, 32);
}

// Plain ASCII is quoted, with a backslash before each quote or backslash: a"b becomes "a\"b". One
// byte of 0x80 or more turns the whole text into a base64 encoded word. Line breaks are not
// filtered here; sendAttachment refuses such names beforehand.
std::string QuotedParameter(const std::string& hostText) {
  bool ascii = true;
  for (unsigned char c : hostText)
    if (c >= 0x80) ascii = false;
  if (!ascii) return "\"=?" + word(11) + "?B?" + base64Of(hostText) + "?=\"";
  std::string q = "\"";
  for (char c : hostText) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

Status SmtpTransaction(SmtpConnection* c, MailMessage* m, bool fixLoneCr, int16_t bodyCoding,
                       int32_t codedLineLength) {
  const MessageField* from = m->FindField(kFieldFrom);
  if (!from) return StatusNoSender;
  bool hiddenTo = false, madeDate = false, reset = false;
  if (!m->FindField(kFieldTo)) {
    if (!m->FindField(kFieldBcc)) return StatusNoRecipient;
    uint8_t item[256];
    ReadListItem(kListFileNames, 6, item);
    if (Status s = m->AddField(kFieldHiddenTo, 0, item + 1, item[0])) return s;
    hiddenTo = true;
  }
  Status s = 0;
  if (!m->FindField(kFieldDate)) {
    LocalDateTime now;
    GetLocalDateTime(&now);
    s = m->AddDateField(now.year, now.month, now.day, now.hour, now.minute, 1, 0);
    madeDate = s == 0;
  }
  bool dataBegun = false;
  if (!s) {
    s = SmtpCommand(c, kSmtpRset, nullptr, 0);
    reset = s == 0;
  }
  if (!s) {
    // Looked up again, because the fields added above may have moved the storage that the earlier
    // pointer refers to.
    from = m->FindField(kFieldFrom);
    s = SmtpCommand(c, kSmtpMail, reinterpret_cast<const uint8_t*>(from->value.data()),
                    uint32_t(from->value.size()));
  }
  for (size_t i = 0; !s && i < m->fields.size(); i++) {
    const MessageField& f = m->fields[i];
    if (f.kind == kFieldTo || f.kind == kFieldCc || f.kind == kFieldBcc)
      s = SmtpCommand(c, kSmtpRcpt, reinterpret_cast<const uint8_t*>(f.value.data()),
                      uint32_t(f.value.size()));
  }
  if (!s) s = SmtpCommand(c, kSmtpData, nullptr, 0);
  if (!s) {
    dataBegun = true;
    Transaction t{c, m, MakeBoundary("ZVH_"), fixLoneCr, bodyCoding, codedLineLength};
    s = t.sendContent();
    if (!s && !c->lastSentLf) s = t.sendText("\r\n", false);
    if (!s) s = SmtpCommand(c, kSmtpEndOfData, nullptr, 0);
  }
  // Once the data has begun, a command would be read as message text, so the connection is given
  // up. Before that, RSET drops the sender and recipients already given; its own result is ignored
  // so that the first error is returned.
  if (s && dataBegun) {
    // Ended without the end-of-data line, the server keeps nothing of the message.
    SmtpAbandon(c);
  } else if (s && reset) {
    SmtpCommand(c, kSmtpRset, nullptr, 0);
  }
  // Both removals run after success and failure alike, so the caller's message does not keep the
  // fields added for this sending.
  if (hiddenTo) m->RemoveFields(kEditReplace, kFieldHiddenTo, nullptr, 0);
  if (madeDate) m->RemoveFields(kEditReplace, kFieldDate, nullptr, 0);
  return s;
}

}  // namespace corvid
