// The message-object commands and the SMTP send commands.
#pragma once

#include "plugins/corvid/commands.h"

namespace corvid {

// Declares command entry points of one shared signature, so that a caller can treat them alike.
// The params array holds untyped pointers to the arguments, whose number and types differ by
// command; outputs go back through the same pointers, and result is left untouched. A returned 0
// means success. A message is made by CommandNewMessage, filled by the field commands, sent by
// CommandSendMessage and released by CommandDeleteMessage, while CommandQuickSend builds and sends
// one in a single call.
Status CommandQuickSend(ToolkitContext* context, void** params, ResultCell* result);
Status CommandNewMessage(ToolkitContext* context, void** params, ResultCell* result);
Status CommandDeleteMessage(ToolkitContext* context, void** params, ResultCell* result);
// Needs a host stored by CommandMessageHost first and returns StatusNoSmtpHost without one.
Status CommandSendMessage(ToolkitContext* context, void** params, ResultCell* result);
Status CommandMessageDate(ToolkitContext* context, void** params, ResultCell* result);
Status CommandMessageHost(ToolkitContext* context, void** params, ResultCell* result);
Status CommandMessageTo(ToolkitContext* context, void** params, ResultCell* result);
Status CommandMessageCc(ToolkitContext* context, void** params, ResultCell* result);
Status CommandMessageBcc(ToolkitContext* context, void** params, ResultCell* result);
Status CommandMessageFrom(ToolkitContext* context, void** params, ResultCell* result);
Status CommandMessageSender(ToolkitContext* context, void** params, ResultCell* result);
Status CommandMessageKeywords(ToolkitContext* context, void** params, ResultCell* result);
Status CommandMessageReplyTo(ToolkitContext* context, void** params, ResultCell* result);
Status CommandMessageSubject(ToolkitContext* context, void** params, ResultCell* result);
Status CommandMessageComments(ToolkitContext* context, void** params, ResultCell* result);
Status CommandMessageBody(ToolkitContext* context, void** params, ResultCell* result);
Status CommandMessageOrganization(ToolkitContext* context, void** params, ResultCell* result);
Status CommandMessageInReplyTo(ToolkitContext* context, void** params, ResultCell* result);
Status CommandMessageReferences(ToolkitContext* context, void** params, ResultCell* result);
Status CommandMessageHeader(ToolkitContext* context, void** params, ResultCell* result);
Status CommandMessageAttachment(ToolkitContext* context, void** params, ResultCell* result);
Status CommandGetSendOptions(ToolkitContext* context, void** params, ResultCell* result);
// Takes its values in the order in which CommandGetSendOptions returns them.
Status CommandSetSendOptions(ToolkitContext* context, void** params, ResultCell* result);

}  // namespace corvid
