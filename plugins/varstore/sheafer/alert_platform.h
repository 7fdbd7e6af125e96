// The alert calls of the platform layer that the bundle alert needs.
//
// The layer's dialog area is not in the tree yet, so these are our own declarations and
// alert_platform.cpp stands in for them. When the dialog calls land, that one file forwards to
// them (or goes, with this header).
#pragma once

#include <cstdint>

namespace sheafer::platform {

void SetAlertTexts(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d);
int16_t RunStopAlert(int16_t alertNumber, void* filter);

}  // namespace sheafer::platform
