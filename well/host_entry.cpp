// The host's service entry.
#include "well/host_entry.h"

namespace well {

HostServiceEntry gHostEntry = nullptr;

void WellStart(HostServiceEntry entry) { gHostEntry = entry; }

int16_t CallHostService(int16_t service, ServiceBlock* block) {
  // Without an entry, only the error word changes.
  if (!gHostEntry) {
    block->error = kHostNotStarted;
    return block->error;
  }
  // Cleared so that a reused block cannot return an old error when the service sets none.
  block->error = kHostNoError;
  gHostEntry(service, block);
  return block->error;
}

}  // namespace well
