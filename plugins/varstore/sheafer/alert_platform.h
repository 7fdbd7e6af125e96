// The resource and alert calls of the platform layer that the bundle alert needs.
//
// The layer's resource area is not in the tree yet, so these are our own declarations and
// alert_platform.cpp answers as a chain without our resources would: nothing is found, so no
// alert runs. When the layer's resource and dialog calls land, that one file forwards to them.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace sheafer::platform {

BlockHandle FindResourceByIdAllFiles(FourCharCode type, int16_t number);
void ReleaseResourceMemory(BlockHandle resource);
void MarkResourceChanged(BlockHandle resource);
void WriteResourceData(BlockHandle resource);
void SetAlertTexts(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d);
int16_t RunStopAlert(int16_t alertNumber, void* filter);

}  // namespace sheafer::platform
