// Command handlers: each reads its parameters from the host's parameter array, does one thing
// and answers a status.
#pragma once

#include "host/ostra.h"
#include "plugins/corvid/context.h"

namespace corvid {

typedef Status (*CommandHandler)(ToolkitContext* context, void** params, ResultCell* result);

// TCP streams.
Status CommandTcpOpen(ToolkitContext* context, void** params, ResultCell* result);
Status CommandTcpClose(ToolkitContext* context, void** params, ResultCell* result);
Status CommandTcpSend(ToolkitContext* context, void** params, ResultCell* result);
Status CommandTcpReceive(ToolkitContext* context, void** params, ResultCell* result);
Status CommandTcpListen(ToolkitContext* context, void** params, ResultCell* result);
Status CommandTcpState(ToolkitContext* context, void** params, ResultCell* result);

// Context and constants.
Status CommandLocalAddress(ToolkitContext* context, void** params, ResultCell* result);
Status CommandAlwaysZero(ToolkitContext* context, void** params, ResultCell* result);
Status CommandStatusText(ToolkitContext* context, void** params, ResultCell* result);
Status CommandGetTimeout(ToolkitContext* context, void** params, ResultCell* result);
Status CommandSetTimeout(ToolkitContext* context, void** params, ResultCell* result);
Status CommandVersion(ToolkitContext* context, void** params, ResultCell* result);
Status CommandInterfaceLevel(ToolkitContext* context, void** params, ResultCell* result);
Status CommandNothing(ToolkitContext* context, void** params, ResultCell* result);
Status CommandWinSockVersion(ToolkitContext* context, void** params, ResultCell* result);

// The status text of a code into a PascalString (empty when the code has none).
void StatusText(int16_t code, uint8_t* out);

}  // namespace corvid
