// The outgoing message's fields and its header block.
#include "plugins/corvid/mail/message.h"

#include <cstdio>
#include <cstring>

#include "host/mantlet/text.h"
#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/strings.h"

namespace corvid {

namespace {

// Header lines, in the order the block writes them: (kind, header-name item).
const struct {
  uint16_t kind;
  // kFieldTo and kFieldHiddenTo share item 3, so a message with both gets two lines of the same
  // name.
  int16_t item;
} kHeaderOrder[] = {
    {kFieldDate, 1},        {kFieldTo, 3},        {kFieldHiddenTo, 3},      {kFieldCc, 4},
    {kFieldFrom, 2},        {kFieldReplyTo, 6},   {kFieldSender, 7},        {kFieldSubject, 8},
    {kFieldComments, 9},    {kFieldKeywords, 10}, {kFieldOrganization, 12}, {kFieldInReplyTo, 13},
    {kFieldReferences, 14},
};

bool sameBytes(const std::string& value, const uint8_t* bytes, uint32_t length) {
  return value.size() == length && (length == 0 || memcmp(value.data(), bytes, length) == 0);
}

// Keeps only the last two digits: 7 gives "07" and the year 2024 gives "24".
std::string twoDigits(int value) {
  char b[8];
  snprintf(b, sizeof b, "%02d", value % 100);
  return b;
}

}  // namespace

bool BreaksHeaderLine(const uint8_t* bytes, uint32_t length) {
  for (uint32_t i = 0; i < length; i++)
    if (bytes[i] == 13 || bytes[i] == 10 || bytes[i] == 0) return true;
  return false;
}

std::string MailListItem(int16_t list, int16_t index) {
  uint8_t item[256];
  ReadListItem(list, index, item);
  return std::string(reinterpret_cast<const char*>(item + 1), item[0]);
}

// Fields stay in the order they are added, which is also the order of the values within a header
// line. For an attachment, subkind holds the encoding. attachmentCount rises only once the field
// is stored.
Status MailMessage::AddField(uint16_t kind, int16_t subkind, const uint8_t* bytes,
                             uint32_t length) {
  try {
    MessageField f{kind, subkind, std::string(reinterpret_cast<const char*>(bytes), length), {}};
    ClearFileRef(&f.file);
    fields.push_back(std::move(f));
  } catch (...) {
    return StatusMemory;
  }
  if (kind == kFieldAttachment) attachmentCount++;
  return 0;
}

const MessageField* MailMessage::FindField(uint16_t kind) const {
  for (const MessageField& f : fields)
    if (f.kind == kind) return &f;
  return nullptr;
}

// Fields to remove are marked kFieldNone and dropped together by PurgeFields, so the loop never
// erases from the vector it walks. kEditReplace removes every field of the kind whatever its
// value; kEditRemoveOthers keeps only the equal ones.
Status MailMessage::RemoveFields(int16_t action, uint16_t kind, const uint8_t* bytes,
                                 uint32_t length) {
  for (MessageField& f : fields) {
    if (f.kind != kind) continue;
    bool equal = action != kEditReplace && sameBytes(f.value, bytes, length);
    if (action == kEditReplace || (equal && action == kEditRemoveEqual) ||
        (!equal && action == kEditRemoveOthers))
      f.kind = kFieldNone;
  }
  PurgeFields();
  return 0;
}

// Closes the gaps and keeps the order: with kinds To, None, Cc, the last moves from slot 2 to slot
// 1 and the size becomes 2. attachmentCount is counted afresh, since the methods that mark fields
// do not adjust it.
void MailMessage::PurgeFields() {
  size_t n = 0;
  attachmentCount = 0;
  for (size_t i = 0; i < fields.size(); i++) {
    if (fields[i].kind == kFieldNone) continue;
    if (fields[i].kind == kFieldAttachment) attachmentCount++;
    if (n != i) fields[n] = std::move(fields[i]);
    n++;
  }
  fields.resize(n);
}

// The text "a, b" <c>, d gives two items, "a, b" <c> and d: the first comma is inside quotes, the
// second is not nested. Blanks before an item are skipped, but those between its text and the
// comma stay in it.
std::vector<std::string> SplitAddresses(const uint8_t* text, uint32_t length) {
  // Quotes, comments and angle brackets keep a comma or line end inside the item. Within a
  // quoted string only its closing quote (and a backslash's escape) counts, and an apostrophe
  // never opens anything, so "O'Brien" and a name in quotes cannot swallow the next address.
  std::vector<std::string> items;
  std::string item;
  bool started = false;
  bool inQuote = false, escaped = false;
  int comment = 0, angle = 0, square = 0;
  // Clears all nesting along with the item, so a quote or bracket left open on one line does not
  // hide the commas of the next. Empty items are not stored.
  auto end = [&] {
    if (started) items.push_back(item);
    item.clear();
    started = false;
    inQuote = escaped = false;
    comment = angle = square = 0;
  };
  for (uint32_t i = 0; i < length; i++) {
    uint8_t b = text[i];
    bool nested = inQuote || comment > 0 || angle > 0 || square > 0;
    if (b == 13 || b == 10) {  // always the end of an item: no header line may hold one
      end();
      continue;
    }
    if (b <= 32 && !started) continue;
    if (!nested && b == ',') {
      end();
      continue;
    }
    started = true;
    item += char(b);
    if (inQuote) {
      if (escaped)
        escaped = false;
      else if (b == '\\')
        escaped = true;
      else if (b == '"')
        inQuote = false;
      continue;
    }
    switch (b) {
      case '"':
        inQuote = true;
        break;
      case '(':
        comment++;
        break;
      case ')':
        // A stray closing mark is ignored. At a depth of -1 the next opening mark would only reach
        // 0, and commas inside it would split the item.
        if (comment > 0) comment--;
        break;
      case '<':
        angle++;
        break;
      case '>':
        if (angle > 0) angle--;
        break;
      case '[':
        square++;
        break;
      case ']':
        if (square > 0) square--;
        break;
      default:
        break;
    }
  }
  end();
  return items;
}

// Handles one address at a time and stops at the first failure; changes made for earlier addresses
// stay.
Status MailMessage::SplitAddressList(int16_t action, uint16_t kind, const uint8_t* text,
                                     uint32_t length) {
  for (const std::string& a : SplitAddresses(text, length)) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(a.data());
    Status s = action == kEditAdd ? AddField(kind, 0, bytes, uint32_t(a.size()))
                                  : RemoveFields(action, kind, bytes, uint32_t(a.size()));
    if (s) return s;
  }
  return 0;
}

// Styles 0 and 1 end the text with a numeric offset, 2 to 5 with a listed zone name, 6 with a
// letter. For any other style, or when the local offset is not available, the text ends in the
// space after the time.
std::string DateValueText(int16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                          int16_t zoneStyle, int16_t zoneValue) {
  std::string v = twoDigits(day) + " " + MailListItem(kListMonths, month) + " " +
                  twoDigits(year < 0 ? 0 : year) + " " + twoDigits(hour) + ":" + twoDigits(minute) +
                  " ";
  static const uint8_t kForm[] = {0, 0, 1, 1, 1, 1, 2};
  if (zoneStyle < 0 || zoneStyle > 6) return v;
  switch (kForm[zoneStyle]) {
    case 0: {
      int32_t minutes;
      if (zoneStyle == 0) {
        // Style 0 counts whole hours: -5 gives -300 minutes and "-0500". Style 1 asks for the
        // local offset: 19800 seconds give 330 minutes and "+0530".
        minutes = int32_t(zoneValue) * 60;
      } else {
        int32_t seconds;
        if (!LocalZoneOffset(&seconds)) return v;
        minutes = seconds / 60;
      }
      int32_t m = minutes < 0 ? -minutes : minutes;
      char b[16];
      snprintf(b, sizeof b, "%c%02d%02d", minutes < 0 ? '-' : '+', int((m / 60) % 100),
               int(m % 60));
      v += b;
      break;
    }
    case 1:
      // Each style owns two neighbouring items, the first for a zoneValue of 0: style 2 uses items
      // 1 and 2, style 5 items 7 and 8.
      v += MailListItem(kListZoneNames,
                        int16_t(zoneValue == 0 ? 2 * zoneStyle - 3 : 2 * zoneStyle - 2));
      break;
    default: {
      // -1 to -9 give A to I, -10 to -12 give K to M (J is left out), and 1 to 12 give N to Y.
      // Zero and values out of range stay Z.
      char letter = 'Z';
      if (zoneValue >= -9 && zoneValue <= -1)
        letter = char('A' + (-zoneValue - 1));
      else if (zoneValue >= -12 && zoneValue <= -10)
        letter = char('K' + (-zoneValue - 10));
      else if (zoneValue >= 1 && zoneValue <= 12)
        letter = char('N' + (zoneValue - 1));
      v += letter;
      break;
    }
  }
  return v;
}

Status MailMessage::AddDateField(int16_t year, uint8_t month, uint8_t day, uint8_t hour,
                                 uint8_t minute, int16_t zoneStyle, int16_t zoneValue) {
  std::string v = DateValueText(year, month, day, hour, minute, zoneStyle, zoneValue);
  return AddField(kFieldDate, 0, reinterpret_cast<const uint8_t*>(v.data()), uint32_t(v.size()));
}

// The names X-A and X-A: both store "X-A: value", as the colon is added only when missing. An
// empty name adds nothing and still returns 0.
Status MailMessage::AddCustomHeader(const uint8_t* name, uint32_t nameLength, const uint8_t* value,
                                    uint32_t valueLength) {
  if (nameLength == 0) return 0;
  std::string line(reinterpret_cast<const char*>(name), nameLength);
  if (line.back() != ':') line += ':';
  line += ' ';
  line.append(reinterpret_cast<const char*>(value), valueLength);
  return AddField(kFieldCustom, 0, reinterpret_cast<const uint8_t*>(line.data()),
                  uint32_t(line.size()));
}

// The name must include its colon: "X-A:" has 4 bytes and matches a colon found at position 3. The
// value is compared from just after the colon, so the space AddCustomHeader writes there counts as
// part of it.
Status MailMessage::RemoveCustomHeaders(int16_t action, const uint8_t* name, uint32_t nameLength,
                                        const uint8_t* value, uint32_t valueLength) {
  if (nameLength == 0) return 0;
  if (!value) valueLength = 0;
  for (MessageField& f : fields) {
    if (f.kind != kFieldCustom) continue;
    size_t colon = f.value.find(':');
    if (colon == std::string::npos || colon + 1 != nameLength ||
        memcmp(f.value.data(), name, nameLength) != 0)
      continue;
    bool remove = action == kEditReplace;
    if (!remove) {
      bool equal = f.value.size() - nameLength == valueLength &&
                   (!value || memcmp(f.value.data() + nameLength, value, valueLength) == 0);
      remove = (equal && action == kEditRemoveEqual) || (!equal && action == kEditRemoveOthers);
    }
    if (remove) f.kind = kFieldNone;
  }
  PurgeFields();
  return 0;
}

// Keeps the body in a single field: the first call creates it and later calls append to it.
Status MailMessage::AppendBody(const uint8_t* text, uint32_t length) {
  for (MessageField& f : fields) {
    if (f.kind != kFieldBody) continue;
    try {
      f.value.append(reinterpret_cast<const char*>(text), length);
    } catch (...) {
      return StatusMemory;
    }
    return 0;
  }
  return AddField(kFieldBody, 0, text, length);
}

Status MailMessage::AddAttachment(int16_t encoding, const ToolkitFileRef& file) {
  if (Status s = AddField(kFieldAttachment, encoding, nullptr, 0)) return s;
  // back() is the field AddField has just stored; after a failure it would be another field, hence
  // the return above.
  fields.back().file = file;
  fields.back().file.temporary = 0;  // the message names the user's file; it never deletes it
  return 0;
}

Status MailMessage::RemoveAttachments(int16_t action, const ToolkitFileRef& file) {
  for (MessageField& f : fields) {
    if (f.kind != kFieldAttachment) continue;
    bool same = f.file.volume == file.volume && f.file.folderId == file.folderId &&
                PascalStringsEqual(f.file.name, file.name, false, true);
    if (action == kEditReplace || (same && action == kEditRemoveEqual) ||
        (!same && action == kEditRemoveOthers))
      f.kind = kFieldNone;
  }
  PurgeFields();
  return 0;
}

// Adds one line for each kind in kHeaderOrder that has a field, then the custom headers in the
// order they were added. Two values a and b give the name, a space, "a,", a line end and " b". The
// blank line that ends a header is not written here, and after a failure the block may hold part
// of the lines.
Status MailMessage::WriteHeaderBlock(std::string* block) const {
  try {
    for (const auto& h : kHeaderOrder) {
      bool first = true;
      for (const MessageField& f : fields) {
        if (f.kind != h.kind) continue;
        if (first) {
          *block += MailListItem(kListHeaderNames, h.item);
          *block += ' ';
        } else {
          *block += ",\r\n ";  // each further value on a folded continuation line
        }
        *block += f.value;
        first = false;
      }
      if (!first) *block += "\r\n";
    }
    for (const MessageField& f : fields)
      if (f.kind == kFieldCustom) *block += f.value + "\r\n";
  } catch (...) {
    return StatusMemory;
  }
  return 0;
}

// Style 1 looks at the text: all bytes below 128 lead to style 2, one higher byte to style 5. An
// empty body takes style 2 whatever was asked.
void ChooseBodyEncoding(int16_t style, const std::string& body, int16_t* charsetClass,
                        int16_t* encoding) {
  if (body.empty()) style = 2;
  if (style == 1) {
    bool sevenBit = true;
    for (unsigned char c : body)
      if (c & 0x80) sevenBit = false;
    style = sevenBit ? 2 : 5;
  }
  static const int16_t kTable[9][2] = {{0, 0}, {1, 1}, {1, 1}, {1, 4}, {1, 3},
                                       {2, 4}, {2, 3}, {2, 2}, {2, 0}};
  // Styles beyond the table send what any text can be: 8-bit text in quoted-printable.
  if (style < 0 || style > 8) style = 5;
  *charsetClass = kTable[style][0];
  *encoding = kTable[style][1];
}

// With fixLoneCr, a CR not followed by LF gets one, also at the very end, so "a\rb" becomes
// "a\r\nb" before the closing line end. That line end is added even if the body already has one.
// Seven-bit text of class 1 loses its high bits: 0xE9 becomes 0x69.
std::string PrepareBodyText(bool fixLoneCr, int16_t charsetClass, bool sevenBit,
                            const std::string& body) {
  std::string out;
  out.reserve(body.size() + 2);
  for (size_t i = 0; i < body.size(); i++) {
    char c = body[i];
    if (charsetClass == 1 && sevenBit) c = char(c & 0x7F);
    out += c;
    if (fixLoneCr && body[i] == 13 && (i + 1 >= body.size() || body[i + 1] != 10)) out += '\n';
  }
  out += "\r\n";
  return out;
}

}  // namespace corvid
