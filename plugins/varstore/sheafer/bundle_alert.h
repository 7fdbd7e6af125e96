// The stop alert shown when a command gets no bundle, and the start-up fix of its item list.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace sheafer {

// The host service entry the alert's resource-number map is found through.
void SetAlertHost(HostServiceEntry host);
// The installed number of our resource (type, local number) through the 'XRMP' map; 0 for none.
int16_t MappedResourceId(FourCharCode type, int16_t localNumber);
void ShowBundleAlert();
void FixAlertItemList();

}  // namespace sheafer
