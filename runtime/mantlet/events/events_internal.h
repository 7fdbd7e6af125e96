// What the event layer's files share inside the library.
#pragma once

#include <cstdint>

#include "host/mantlet/events.h"

namespace mantlet_events {

bool ClockIsVirtual();
// Takes the first event of the mask due at `now`; answers whether one was taken.
bool TakeDueEvent(uint16_t mask, uint32_t now, InputEvent* event);
// Ticks from `now` to the earliest queued event of the mask that is not due yet; false if none.
bool TicksToNextScripted(uint16_t mask, uint32_t now, uint32_t* ticks);
// True while an event of that kind, message and tick is still queued.
bool QueueHolds(int16_t what, int32_t message, uint32_t when);
// The descriptor that a post from any thread makes readable, so a sleeping wait wakes up.
int WakeDescriptor();
void DrainWake();

}  // namespace mantlet_events
