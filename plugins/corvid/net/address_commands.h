// Commands 1, 2 and 9: host names to addresses and back.
#pragma once

#include "host/ostra.h"
#include "plugins/corvid/context.h"

namespace corvid {

Status CommandHostAddress(ToolkitContext* context, void** params, ResultCell* result);
Status CommandAddressNames(ToolkitContext* context, void** params, ResultCell* result);
Status CommandOtherHostForm(ToolkitContext* context, void** params, ResultCell* result);

}  // namespace corvid
