// The message-object commands (13, 14, 16, 18 to 31, 67) and the send commands (12, 15, 17,
// 32, 33). Texts that go into a header line refuse CR, LF and NUL; address lists take line
// ends as separators between addresses.
#include "plugins/corvid/mail/message_commands.h"

#include <cstring>
#include <memory>
#include <new>

#include "host/mantlet/memory.h"
#include "plugins/corvid/mail/smtp.h"
#include "plugins/corvid/net/names.h"
#include "plugins/corvid/status_texts.h"
#include "plugins/corvid/strings.h"

namespace corvid {

namespace {

// Turns host command calls into edits and sends of MailMessage objects. A command casts its slots
// of the untyped params array, finds the message by its reference number, views the texts as
// Bytes, refuses characters that would break a header, and then calls the MailMessage operations.
// The one-field commands share fieldCommand and editField, while date, custom header, attachment
// and host have parameter layouts of their own. Both send commands resolve a host name to an
// address and hand it with a message to sendOver. A Bytes borrows the caller's memory and must not
// outlive the command call.
struct Bytes {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  // Tells a missing text from an empty one: CommandQuickSend adds a Subject field for a present
  // but empty subject and none for a missing one.
  bool present = false;  // the text has a character block
};

Bytes textBytes(const TextValue* t) {
  Bytes b;
  if (!t || !t->handle) return b;
  b.present = true;
  int32_t n = t->length;
  // The stated length is cut to the real size of the block, so a length of 300 over a block of 200
  // bytes views 200. A zero or negative length leaves data null and length 0 with present set.
  if (n > GetRelocatableBlockSize(t->handle)) n = GetRelocatableBlockSize(t->handle);
  if (n > 0) {
    b.data = static_cast<const uint8_t*>(BlockData(t->handle));
    b.length = uint32_t(n);
  }
  return b;
}

// The first byte of a Pascal string is its length, so the view starts one byte later and holds at
// most 255 bytes.
Bytes stringBytes(const uint8_t* pascal) {
  Bytes b;
  b.present = true;
  b.data = pascal + 1;
  b.length = pascal[0];
  return b;
}

bool hasNul(const Bytes& b) { return b.data && memchr(b.data, 0, b.length) != nullptr; }

MailMessage* messageOf(int32_t ref) {
  return static_cast<MailMessage*>(FindObject(ref, ObjectKind::MailMessage));
}

// Field edit of commands 18 to 29 and 67.
Status editField(int32_t ref, uint16_t kind, const TextValue* text, int16_t action) {
  MailMessage* m = messageOf(ref);
  if (!m) return StatusNotAnObject;
  if (action < 0) return 0;
  Bytes b = textBytes(text);
  // Address lists break at line ends; every other header value is one line.
  if (kind != kFieldBody &&
      (hasNul(b) || (!IsAddressKind(kind) && BreaksHeaderLine(b.data, b.length))))
    return StatusBadArgument;
  Status s = 0;
  if (action == kEditReplace) {
    s = m->RemoveFields(kEditReplace, kind, nullptr, 0);
    if (s) return s;
    action = kEditAdd;
  }
  // Past this point the text has at least one byte; an empty one changes nothing further under the
  // other actions.
  if (!b.present || b.length == 0) return s;
  if (IsAddressKind(kind)) return m->SplitAddressList(action, kind, b.data, b.length);
  if (kind == kFieldBody) {
    // For the body, action 2 means append to what is there. Action 0 puts the new text in place of
    // the old body, and higher actions just remove it.
    if (action == kEditRemoveEqual) return m->AppendBody(b.data, b.length);
    m->RemoveFields(kEditReplace, kFieldBody, nullptr, 0);
    if (action == kEditAdd) return m->AppendBody(b.data, b.length);
    return 0;
  }
  if (action == kEditAdd) {
    // Kinds that hold neither addresses nor the body keep one value: adding a Subject to a message
    // that has one replaces it.
    m->RemoveFields(kEditReplace, kind, nullptr, 0);
    return m->AddField(kind, 0, b.data, b.length);
  }
  return m->RemoveFields(action, kind, b.data, b.length);
}

// The field kind is a template argument, so the commands below differ in nothing else. They take
// the message reference, the text and the edit action, in this order.
template <uint16_t Kind>
Status fieldCommand(ToolkitContext*, void** params, ResultCell*) {
  return editField(*static_cast<int32_t*>(params[0]), Kind,
                   static_cast<const TextValue*>(params[1]), *static_cast<int16_t*>(params[2]));
}

// Connects, greets and runs the transaction; the connection goes again whatever happened.
Status sendOver(ToolkitContext* context, uint32_t address, MailMessage* m) {
  // The unique_ptr destroys the connection on each return path. A step runs only if the ones
  // before it gave 0, so the caller gets the status of the first step that failed.
  std::unique_ptr<SmtpConnection> c(new (std::nothrow) SmtpConnection(context->timeoutSeconds));
  if (!c) return StatusMemory;
  Status s = SmtpConnect(c.get(), address);
  if (!s) s = SmtpHello(c.get());
  if (!s)
    s = SmtpTransaction(c.get(), m, context->crToCrlf != 0, context->bodyCoding,
                        context->codedLineLength);
  return s;
}

}  // namespace

Status CommandNewMessage(ToolkitContext*, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  *ref = 0;
  // The caller's reference is zeroed before the allocation, so it stays 0 when memory runs out.
  MailMessage* m = new (std::nothrow) MailMessage();
  if (!m) return StatusMemory;
  *ref = RegisterObject(m);
  return 0;
}

Status CommandDeleteMessage(ToolkitContext*, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  // The lookup also checks the object kind, so a reference to some other registered object is
  // refused here and not released.
  if (!messageOf(*ref)) return StatusNotAnObject;
  ReleaseObject(*ref);
  *ref = 0;
  return 0;
}

Status CommandMessageDate(ToolkitContext*, void** params, ResultCell*) {
  MailMessage* m = messageOf(*static_cast<int32_t*>(params[0]));
  if (!m) return StatusNotAnObject;
  const DateValue* date = static_cast<const DateValue*>(params[1]);
  int32_t seconds = *static_cast<int32_t*>(params[2]);
  int16_t zoneStyle = *static_cast<int16_t*>(params[3]);
  int16_t zoneValue = *static_cast<int16_t*>(params[4]);
  int16_t remove = *static_cast<int16_t*>(params[5]);
  // Removal comes before the date is worked out, so the other arguments play no part in it.
  if (remove != 0) return m->RemoveFields(kEditReplace, kFieldDate, nullptr, 0);
  LocalDateTime now;
  GetLocalDateTime(&now);
  int16_t year = now.year;
  uint8_t month = now.month, day = now.day, hour = now.hour, minute = now.minute;
  // The given date counts only when day, month and year are all positive; otherwise today's date
  // stands as a whole, with no mixing of the two.
  if (date->day > 0 && date->month > 0 && date->year > 0) {
    day = uint8_t(date->day);
    month = uint8_t(date->month);
    year = date->year;
  }
  // Seconds since midnight replace the current time, and a negative value keeps it. 51000 gives
  // hour 14 and, from the remaining 600 seconds, minute 10; odd seconds are dropped.
  if (seconds >= 0) {
    hour = uint8_t(seconds / 3600);
    minute = uint8_t((seconds % 3600) / 60);
  }
  if (zoneStyle < 0) zoneStyle = 1;
  return m->AddDateField(year, month, day, hour, minute, zoneStyle, zoneValue);
}

Status CommandMessageTo(ToolkitContext* c, void** p, ResultCell* r) {
  return fieldCommand<kFieldTo>(c, p, r);
}
Status CommandMessageCc(ToolkitContext* c, void** p, ResultCell* r) {
  return fieldCommand<kFieldCc>(c, p, r);
}
Status CommandMessageBcc(ToolkitContext* c, void** p, ResultCell* r) {
  return fieldCommand<kFieldBcc>(c, p, r);
}
Status CommandMessageFrom(ToolkitContext* c, void** p, ResultCell* r) {
  return fieldCommand<kFieldFrom>(c, p, r);
}
Status CommandMessageSender(ToolkitContext* c, void** p, ResultCell* r) {
  return fieldCommand<kFieldSender>(c, p, r);
}
Status CommandMessageKeywords(ToolkitContext* c, void** p, ResultCell* r) {
  return fieldCommand<kFieldKeywords>(c, p, r);
}
Status CommandMessageReplyTo(ToolkitContext* c, void** p, ResultCell* r) {
  return fieldCommand<kFieldReplyTo>(c, p, r);
}
Status CommandMessageSubject(ToolkitContext* c, void** p, ResultCell* r) {
  return fieldCommand<kFieldSubject>(c, p, r);
}
Status CommandMessageComments(ToolkitContext* c, void** p, ResultCell* r) {
  return fieldCommand<kFieldComments>(c, p, r);
}
Status CommandMessageBody(ToolkitContext* c, void** p, ResultCell* r) {
  return fieldCommand<kFieldBody>(c, p, r);
}
Status CommandMessageOrganization(ToolkitContext* c, void** p, ResultCell* r) {
  return fieldCommand<kFieldOrganization>(c, p, r);
}
Status CommandMessageInReplyTo(ToolkitContext* c, void** p, ResultCell* r) {
  return fieldCommand<kFieldInReplyTo>(c, p, r);
}
Status CommandMessageReferences(ToolkitContext* c, void** p, ResultCell* r) {
  return fieldCommand<kFieldReferences>(c, p, r);
}

Status CommandMessageHeader(ToolkitContext*, void** params, ResultCell*) {
  MailMessage* m = messageOf(*static_cast<int32_t*>(params[0]));
  if (!m) return StatusNotAnObject;
  Bytes name = stringBytes(static_cast<const uint8_t*>(params[1]));
  Bytes value = textBytes(static_cast<const TextValue*>(params[2]));
  int16_t action = *static_cast<int16_t*>(params[3]);
  // A name is required even for removal; without one the command succeeds and changes nothing.
  if (action < 0 || name.length == 0) return 0;
  // The name ends at its colon and the value at the line's end: nothing may start another.
  if (BreaksHeaderLine(name.data, name.length) || BreaksHeaderLine(value.data, value.length))
    return StatusBadArgument;
  // The last character is left out of this test so that a name may be given with its colon:
  // "X-Note:" passes, while "X:Note" and "X Note" are refused.
  for (uint32_t i = 0; i + 1 < name.length; i++)
    if (name.data[i] == ':' || name.data[i] <= 32) return StatusBadArgument;
  if (action == kEditReplace) {
    if (Status s = m->RemoveCustomHeaders(kEditReplace, name.data, name.length, nullptr, 0))
      return s;
    action = kEditAdd;
  }
  // After a replace, an empty value ends here, with the headers of that name removed and none
  // added.
  if (!value.present || value.length == 0) return 0;
  if (action == kEditAdd)
    return m->AddCustomHeader(name.data, name.length, value.data, value.length);
  return m->RemoveCustomHeaders(action, name.data, name.length, value.data, value.length);
}

Status CommandMessageAttachment(ToolkitContext*, void** params, ResultCell*) {
  MailMessage* m = messageOf(*static_cast<int32_t*>(params[0]));
  if (!m) return StatusNotAnObject;
  const TextValue* path = static_cast<const TextValue*>(params[1]);
  int16_t encoding = *static_cast<int16_t*>(params[2]);
  int16_t action = *static_cast<int16_t*>(params[3]);
  if (action < 0) return 0;
  // The sign is dropped for this check alone; AddAttachment gets the encoding as the caller gave
  // it, sign included.
  int16_t kind = encoding < 0 ? int16_t(-encoding) : encoding;
  if (kind != 0 && kind != 1 && kind != 2 && kind != 7) return 10072;
  Bytes b = textBytes(path);
  Status s = 0;
  if (action == kEditReplace) {
    s = m->RemoveAttachments(kEditReplace, ToolkitFileRef{});
    // Replace with an empty path just clears the attachments, and no file is asked for. Under the
    // other actions an empty path leads to AskFileToOpen.
    if (s || b.length == 0) return s;
    action = kEditAdd;
  }
  ToolkitFileRef file;
  ClearFileRef(&file);
  s = b.length == 0 ? AskFileToOpen(&file) : FileRefFromText(nullptr, path, &file);
  if (s) return s;
  // The file name must fit on one header line, like any header text. From here on the file
  // reference is released whatever the outcome, so new branches must not return early.
  if (BreaksHeaderLine(file.name + 1, file.name[0]))
    s = StatusBadArgument;
  else if (action == kEditAdd)
    s = m->AddAttachment(encoding, file);
  else
    s = m->RemoveAttachments(action, file);
  ReleaseFileRef(&file);
  return s;
}

Status CommandQuickSend(ToolkitContext* context, void** params, ResultCell*) {
  const uint8_t* host = static_cast<const uint8_t*>(params[0]);
  Bytes from = stringBytes(static_cast<const uint8_t*>(params[1]));
  Bytes to = textBytes(static_cast<const TextValue*>(params[2]));
  Bytes subject = textBytes(static_cast<const TextValue*>(params[3]));
  Bytes body = textBytes(static_cast<const TextValue*>(params[4]));
  uint32_t address = 0;
  // The host is resolved before the sender and recipient are looked at, so a bad host name is
  // reported ahead of a missing sender.
  if (Status s = ResolveHostName(host, &address)) return s;
  if (from.length == 0) return StatusNoSender;
  if (to.length == 0) return StatusNoRecipient;
  if (hasNul(from) || hasNul(to) || BreaksHeaderLine(subject.data, subject.length))
    return StatusBadArgument;
  // This message lives on the stack and is not registered: it has no reference number and is gone
  // when the command returns.
  MailMessage m;
  Status s = m.SplitAddressList(kEditAdd, kFieldFrom, from.data, from.length);
  if (!s) s = m.SplitAddressList(kEditAdd, kFieldTo, to.data, to.length);
  if (!s && subject.present) s = m.AddField(kFieldSubject, 0, subject.data, subject.length);
  if (!s && body.length > 0) s = m.AddField(kFieldBody, 0, body.data, body.length);
  if (!s) s = sendOver(context, address, &m);
  return s;
}

Status CommandSendMessage(ToolkitContext* context, void** params, ResultCell*) {
  int32_t ref = *static_cast<int32_t*>(params[0]);
  // The use object stays in scope until sendOver has returned, so it spans the whole transaction.
  ObjectUse use(ref, ObjectKind::MailMessage);
  MailMessage* m = static_cast<MailMessage*>(use.get());
  if (!m) return StatusNotAnObject;
  const MessageField* host = m->FindField(kFieldSmtpHost);
  if (!host) return StatusNoSmtpHost;
  uint32_t address = 0;
  if (Status s = ResolveHost(host->value.c_str(), &address)) return s;
  return sendOver(context, address, m);
}

Status CommandMessageHost(ToolkitContext*, void** params, ResultCell*) {
  MailMessage* m = messageOf(*static_cast<int32_t*>(params[0]));
  if (!m) return StatusNotAnObject;
  Bytes host = stringBytes(static_cast<const uint8_t*>(params[1]));
  int16_t action = *static_cast<int16_t*>(params[2]);
  if (action == kEditReplace) return m->RemoveFields(kEditReplace, kFieldSmtpHost, nullptr, 0);
  if (host.length == 0) return 0;
  // CommandSendMessage reads the stored host as a C string, which a NUL would cut short.
  if (hasNul(host)) return StatusBadArgument;
  // The old host goes first, so a message has at most one when FindField looks for it. An action
  // other than add leaves it with none.
  m->RemoveFields(kEditReplace, kFieldSmtpHost, nullptr, 0);
  if (action == kEditAdd) return m->AddField(kFieldSmtpHost, 0, host.data, host.length);
  return 0;
}

Status CommandGetSendOptions(ToolkitContext* context, void** params, ResultCell*) {
  *static_cast<int16_t*>(params[0]) = context->crToCrlf;
  *static_cast<int16_t*>(params[1]) = context->bodyCoding;
  *static_cast<int32_t*>(params[2]) = context->codedLineLength;
  return 0;
}

Status CommandSetSendOptions(ToolkitContext* context, void** params, ResultCell*) {
  int16_t a = *static_cast<int16_t*>(params[0]);
  int16_t b = *static_cast<int16_t*>(params[1]);
  int32_t c = *static_cast<int32_t*>(params[2]);
  // A negative argument keeps the present setting, so one option can be changed by passing -1 for
  // the other two. The first is stored as 0 or 1, whatever positive number came in.
  if (a >= 0) context->crToCrlf = a != 0;
  if (b >= 0) context->bodyCoding = b;
  if (c >= 0) context->codedLineLength = c;
  return 0;
}

}  // namespace corvid
