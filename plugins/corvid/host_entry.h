// The host's service entry, the plug-in's resource numbers as the host installed them, the
// string lists read through them, and host arrays edited in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/ostra.h"
#include "plugins/corvid/status.h"

namespace corvid {

void KeepHostEntry(void** params);
// Calls the host, if there is one; a missing entry leaves the block's error at -1.
void CallHost(int32_t service, ServiceBlock* block);

// The installed number of our resource (type, local number); the local number itself when the
// map has no entry or there is no map.
int16_t MappedResourceNumber(FourCharCode type, int16_t local);
// The walk over an 'XRMP' payload: 16-bit count, then 8-byte entries; the first match wins.
// The platform's last memory error, -108 when it reports none.
Status MemoryStatus();

bool FindInResourceMap(const uint8_t* map, size_t size, FourCharCode type, int16_t local,
                       int16_t* installed);

// Item `index` (from 1) of our 'STR#' list `local` into a PascalString; empty when there is none.
void ReadListItem(int16_t local, int16_t index, uint8_t* out);

// Host arrays.
int32_t ArrayElementSize(const HostArray* array);
void GetArrayText(int32_t index, uint8_t* out, int32_t maximum, const HostArray* array);
Status SetArrayText(int32_t index, const uint8_t* bytes, int32_t length, HostArray* array);
Status ResizeHostArray(int32_t count, HostArray* array);
Status ResizeTwoDimArray(int32_t rows, int32_t columns, HostArray* array);
uint8_t TwoDimRowType(const HostArray* array);

}  // namespace corvid
