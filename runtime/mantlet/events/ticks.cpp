// The event layer's ticks are the platform clock's. The layer also needs to know when that clock
// is virtual, so that a wait moves it on instead of sleeping; tests switch it through
// UseVirtualEventClock, which switches the platform clock too.
#include <atomic>

#include "host/mantlet/clock.h"
#include "runtime/mantlet/events/events_internal.h"

namespace {
std::atomic<bool> virtualClock{false};
}  // namespace

namespace mantlet_events {
bool ClockIsVirtual() { return virtualClock.load(); }
}  // namespace mantlet_events

extern "C" {

uint32_t EventTicks(void) { return CurrentTicks(); }

void UseVirtualEventClock(bool on) {
  virtualClock.store(on);
  UseVirtualClock(on);
}

void AdvanceEventTicks(uint32_t n) { AdvanceVirtualTicks(n); }

}  // extern "C"
