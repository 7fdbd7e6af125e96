// Commands 34 to 45: a POP3 mailbox for host code, one session per reference.
#pragma once

#include "host/ostra.h"
#include "plugins/corvid/context.h"

namespace corvid {

// Declares the POP3 entry points that host code reaches by command number. They share one
// signature: the toolkit context, an untyped parameter array, a result cell and a returned Status.
// Because `params` is `void**`, the compiler cannot check what its entries point to, so the order
// and types a definition reads must match what the caller puts there.
Status CommandPop3Login(ToolkitContext* context, void** params, ResultCell* result);
Status CommandPop3Logout(ToolkitContext* context, void** params, ResultCell* result);
Status CommandPop3MailboxSize(ToolkitContext* context, void** params, ResultCell* result);
Status CommandPop3DeleteRange(ToolkitContext* context, void** params, ResultCell* result);
Status CommandPop3Reset(ToolkitContext* context, void** params, ResultCell* result);
Status CommandPop3MessageInfo(ToolkitContext* context, void** params, ResultCell* result);
Status CommandPop3ListRange(ToolkitContext* context, void** params, ResultCell* result);
Status CommandPop3MessageText(ToolkitContext* context, void** params, ResultCell* result);
Status CommandPop3HeaderValues(ToolkitContext* context, void** params, ResultCell* result);
Status CommandPop3Noop(ToolkitContext* context, void** params, ResultCell* result);
Status CommandPop3FindUniqueId(ToolkitContext* context, void** params, ResultCell* result);
Status CommandPop3Download(ToolkitContext* context, void** params, ResultCell* result);

}  // namespace corvid
