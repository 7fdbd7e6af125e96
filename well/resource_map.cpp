/*
 * Turns a plug-in's local resource number into the installed one: the host names the map, the map
 * is found and loaded, then searched by type and number. Each failing step answers 0.
 */
#include "well/resource_map.h"

#include "host/mantlet/resources.h"
#include "well/host_entry.h"

namespace well {

int16_t ResourceMapLookup(HostServiceEntry entry, FourCharCode type, int16_t local) {
  if (!entry) return 0;
  ServiceBlock block{};
  // Called directly, not through CallHostService, because the entry is the caller's and may differ
  // from gHostEntry.
  entry(kServiceGetResourceMapId, &block);
  if (block.error != kHostNoError) return 0;
  BlockHandle map = FindResourceByIdAllFiles(FourCC("XRMP"), int16_t(block.value1 & 0xFFFF));
  if (!map) return 0;
  EnsureResourceLoaded(map);  // also when the caller has automatic loading off
  int16_t installed = 0;
  return FindResourceMapEntry(map, type, local, &installed) ? installed : 0;
}

int16_t ResourceMapLookup(FourCharCode type, int16_t local) {
  return ResourceMapLookup(gHostEntry, type, local);
}

}  // namespace well
