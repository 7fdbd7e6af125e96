// The event layer's tick source: real time since the layer started, or a virtual clock that only
// tests move. The platform clock takes this over once it exists; the layer then stamps and sleeps
// by CurrentTicks.
#include <atomic>
#include <ctime>

#include "runtime/mantlet/events/events_internal.h"

namespace {

std::atomic<bool> virtualClock{false};
std::atomic<uint32_t> virtualTicks{0};

int64_t monotonicNanos() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

const int64_t startNanos = monotonicNanos();

uint32_t realTicks() { return uint32_t((monotonicNanos() - startNanos) * 60 / 1000000000); }

}  // namespace

namespace mantlet_events {
bool ClockIsVirtual() { return virtualClock.load(); }
}  // namespace mantlet_events

extern "C" {

uint32_t EventTicks(void) { return virtualClock.load() ? virtualTicks.load() : realTicks(); }

void UseVirtualEventClock(bool on) {
  if (on && !virtualClock.load()) virtualTicks.store(realTicks());
  virtualClock.store(on);
}

void AdvanceEventTicks(uint32_t n) {
  if (virtualClock.load()) virtualTicks.fetch_add(n);
}

}  // extern "C"
