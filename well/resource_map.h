// The plug-in's resource numbers: its code uses local numbers, which the 'XRMP' map of its
// resource file translates into the numbers its resources were installed under in the host.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace well {

// The host names the map (service 23, the number at +272); the map is found among all open
// resource files; the first entry with the type and the local number gives the installed number.
// 0 when the host reports an error, the map is missing or has no such entry.
int16_t ResourceMapLookup(HostServiceEntry entry, FourCharCode type, int16_t local);
// The same through the plug-in's own entry (WellStart); 0 before the plug-in was started.
int16_t ResourceMapLookup(FourCharCode type, int16_t local);

}  // namespace well
