// The host entry and our resource numbers.
#include "plugins/corvid/host_entry.h"

#include <cstring>

#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"

#include "plugins/corvid/context.h"
#include "plugins/corvid/status_texts.h"

namespace corvid {

HostServiceEntry gHostEntry = nullptr;

void KeepHostEntry(void** params) {
  gHostEntry = params ? reinterpret_cast<HostServiceEntry>(params[3]) : nullptr;
}

void CallHost(int32_t service, ServiceBlock* block) {
  block->error = kHostUnknownKey;
  if (gHostEntry) gHostEntry(service, block);
}

bool FindInResourceMap(const uint8_t* map, size_t size, FourCharCode type, int16_t local,
                       int16_t* installed) {
  if (!map || size < 2) return false;
  int16_t count;
  memcpy(&count, map, 2);
  for (int32_t i = 0; i < count; i++) {
    size_t at = 2 + size_t(i) * sizeof(ResourceMapEntry);
    if (at + sizeof(ResourceMapEntry) > size) break;  // a short map ends where its bytes end
    ResourceMapEntry e;
    memcpy(&e.type, map + at, 4);
    memcpy(&e.localNumber, map + at + 4, 2);
    memcpy(&e.installedNumber, map + at + 6, 2);
    if (e.type == type && e.localNumber == local) {
      *installed = e.installedNumber;
      return true;
    }
  }
  return false;
}

int16_t MappedResourceNumber(FourCharCode type, int16_t local) {
  ServiceBlock block{};
  CallHost(kServiceGetResourceMapId, &block);
  if (block.error != kHostNoError) return local;
  BlockHandle map = FindResourceByIdAllFiles(FourCC("XRMP"), int16_t(block.value1 & 0xFFFF));
  if (!map) return local;
  BlockLock lock(map);
  int16_t installed;
  if (FindInResourceMap(lock.bytes(), size_t(GetRelocatableBlockSize(map)), type, local, &installed))
    return installed;
  return local;
}

void ReadListItem(int16_t local, int16_t index, uint8_t* out) {
  int16_t installed = MappedResourceNumber(FourCC("STR#"), local);
  if (FindResourceByIdAllFiles(FourCC("STR#"), installed)) {
    GetStringFromList(out, installed, index);
    return;
  }
  // Our resource file is not in the chain (the entry point called without the host): the
  // built-in copy of the lists answers.
  BuiltInListItem(local, index, out);
}

}  // namespace corvid
