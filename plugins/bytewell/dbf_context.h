// The table context of the dBASE commands: the dispatcher allocates one block for each call of
// selectors 23 to 30 and frees it when the call ends; the table engine owns its layout.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace bytewell {

constexpr int32_t kDbfContextSize = 33628;

// The context block of the table command now running (0 outside selectors 23..30). A command
// that re-enters the plug-in through a host service gets its own, and finds its own again after.
BlockHandle CurrentDbfContext();

}  // namespace bytewell
