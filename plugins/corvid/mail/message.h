// The outgoing message: a list of fields in the order host code added them, each of one kind
// (From, To, Subject, body, attachment, ...), and the operations that add, find and remove
// them, split address lists, build the Date value and write the header block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/corvid/files/file_refs.h"
#include "plugins/corvid/registry.h"
#include "plugins/corvid/status.h"

namespace corvid {

enum FieldKind : uint16_t {
  kFieldNone = 0,  // about to be removed
  kFieldDate = 1,
  kFieldFrom = 2,
  kFieldTo = 3,
  kFieldCc = 4,
  kFieldBcc = 5,
  kFieldReplyTo = 6,
  kFieldSender = 7,
  kFieldSubject = 8,
  kFieldComments = 9,
  kFieldKeywords = 10,
  kFieldOrganization = 11,
  kFieldInReplyTo = 12,
  kFieldReferences = 13,
  kFieldCustom = 18,  // "Name: value" as it goes into the header
  kFieldSmtpHost = 19,
  kFieldBody = 20,
  kFieldAttachment = 21,
  kFieldHiddenTo = 22,  // the To text of a message with hidden recipients only, while it is sent
};

inline bool IsAddressKind(uint16_t kind) { return kind >= kFieldFrom && kind <= kFieldSender; }

// Edit actions of the message commands.
enum EditAction : int16_t {
  kEditAdd = 0,
  kEditReplace = 1,
  kEditRemoveEqual = 2,
  kEditRemoveOthers = 3
};

// Our string lists of the message writer.
enum : int16_t {
  kListMonths = 15011,
  kListSmtpVerbs = 15012,
  kListHeaderNames = 15013,
  kListZoneNames = 15014,
  kListMimeWords = 15015,
};

struct MessageField {
  uint16_t kind;
  int16_t subkind;  // the encoding of an attachment, 0 otherwise
  std::string value;
  ToolkitFileRef file;  // attachments only
};

class MailMessage : public RegisteredObject {
 public:
  MailMessage() : RegisteredObject(ObjectKind::MailMessage) {}
  std::vector<MessageField> fields;
  uint16_t attachmentCount = 0;

  Status AddField(uint16_t kind, int16_t subkind, const uint8_t* bytes, uint32_t length);
  const MessageField* FindField(uint16_t kind) const;
  // Action 1 removes every field of the kind; 2 those equal to the bytes; 3 those not equal.
  Status RemoveFields(int16_t action, uint16_t kind, const uint8_t* bytes, uint32_t length);
  void PurgeFields();
  Status SplitAddressList(int16_t action, uint16_t kind, const uint8_t* text, uint32_t length);
  Status AddDateField(int16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                      int16_t zoneStyle, int16_t zoneValue);
  Status AddCustomHeader(const uint8_t* name, uint32_t nameLength, const uint8_t* value,
                         uint32_t valueLength);
  Status RemoveCustomHeaders(int16_t action, const uint8_t* name, uint32_t nameLength,
                             const uint8_t* value, uint32_t valueLength);
  Status AppendBody(const uint8_t* text, uint32_t length);
  Status AddAttachment(int16_t encoding, const ToolkitFileRef& file);
  Status RemoveAttachments(int16_t action, const ToolkitFileRef& file);
  // Appends the header lines (Bcc never among them) to `block`.
  Status WriteHeaderBlock(std::string* block) const;
};

// The addresses of an address-list text, as the splitter cuts them (no blanks before an item;
// a comma or line end between items, unless it lies within quotes, brackets or a comment).
std::vector<std::string> SplitAddresses(const uint8_t* text, uint32_t length);

// The Date value: "05 Jan 98 14:07 -0500" (the zone as the style says; none above style 6).
std::string DateValueText(int16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                          int16_t zoneStyle, int16_t zoneValue);

// The body style's character set class (0 application data, 1 7-bit text, 2 8-bit text) and
// transfer encoding (0 binary, 1 7-bit, 2 8-bit, 3 Base64, 4 quoted-printable).
void ChooseBodyEncoding(int16_t style, const std::string& body, int16_t* charsetClass,
                        int16_t* encoding);
// The body as it is sent: lone CRs become CR LF when `fixLoneCr`, bit 7 is cleared for 7-bit
// text, and CR LF ends it.
std::string PrepareBodyText(bool fixLoneCr, int16_t charsetClass, bool sevenBit,
                            const std::string& body);

// True when a text would break the header line it goes into (CR, LF or NUL in it).
bool BreaksHeaderLine(const uint8_t* bytes, uint32_t length);

// Item `index` of one of our lists, from the resource file or our own copy.
std::string MailListItem(int16_t list, int16_t index);

}  // namespace corvid
