// The two answers every Well plug-in shares: its version string at selector 1 and the debug
// text at its last selector.
#pragma once

#include "host/ostra.h"

namespace well {

// The plug-in's name, " v" and "2.6", into the host's string result.
void VersionResult(const char* pluginName, ResultCell* result);
// "Debug logging disabled!" as a text result.
void DebugTextResult(ResultCell* result);

}  // namespace well
