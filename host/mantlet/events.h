// The platform layer's event queue and its wait.
//
// One queue per process. Waiting for the next event sleeps until an event of the mask is queued,
// the ticks pass, or a descriptor that a caller registered becomes ready, so loops that are paced
// by a sleep of ticks (a socket poll between waits) run at the speed of the data and cost nothing
// while they idle.
#pragma once

#include <cstdint>

#include "host/mantlet/api.h"
#include "host/ostra.h"

extern "C" {

#pragma pack(push, 2)
struct InputEvent {       // 16 bytes, the layout of the area events
  int16_t what;           // +0 event kind
  int32_t message;        // +2 key: character in the low byte, key code in the next
  uint32_t when;          // +6 ticks; a queued event is not taken before this tick
  ShortPoint where;       // +10 global mouse position
  uint16_t modifiers;     // +14 modifier flags (kModCommand, ...)
};
#pragma pack(pop)
static_assert(sizeof(InputEvent) == 16, "InputEvent is 16 bytes");

// Event kinds.
enum : int16_t {
  kNullEvent = 0,
  kMouseDown = 1,
  kMouseUp = 2,
  kKeyDown = 3,
  kKeyUp = 4,
  kAutoKey = 5,
  kUpdateEvent = 6,
  kActivateEvt = 8,
  kOsEvent = 15,
  kHostEvent = 33,
};

// Masks: bit k takes kind k for kinds 0..15; kinds from 16 up are taken only by kEveryEvent.
enum : uint16_t { kEveryEvent = 0xFFFF };

// Descriptor readiness for the wait.
enum : int16_t { kWaitReadable = 1, kWaitWritable = 2, kWaitExceptional = 4 };

// Takes the first due event of the mask into *event and answers true; otherwise waits up to
// `sleep` ticks (returning early for a queued event of the mask or a ready registered
// descriptor), fills *event with a null event (kind 0, the time, the mouse, the modifiers) and
// answers false. `mouseRegion` (a region, 0 for none) asks for mouse-moved events; none exist yet.
// When the queue holds nothing for a mask that takes update events, a window whose update region
// is not empty answers with an update event (host/mantlet/input.h, TakeNextEvent).
MANTLET_API bool WaitForNextEvent(uint16_t mask, InputEvent* event, uint32_t sleep,
                                  uint32_t mouseRegion);
// Gives time to the layer's background work; never sleeps.
MANTLET_API void RunBackgroundTasks(void);

// Queues an event stamped now; answers 0, or -108 when the queue is full.
MANTLET_API LayerError PostEvent(int16_t what, int32_t message);
// The same, and *entry (when not null) gets the queued record, so the caller can set its
// modifiers or point; the address holds until the next call of the queue. Null on failure.
MANTLET_API LayerError PostEventGetEntry(int16_t what, int32_t message, InputEvent** entry);
// Queues the record as given; its `when` may lie ahead (a scripted event for a later tick).
MANTLET_API LayerError PostInputEvent(const InputEvent* event);
// Removes queued events of the mask.
MANTLET_API void FlushEvents(uint16_t mask);
MANTLET_API int32_t QueuedEventCount(void);

// While registered, a wait also ends when the Linux descriptor is ready for `events`.
// Registrations nest: each unregister ends the latest registration of that descriptor.
MANTLET_API void RegisterWaitDescriptor(int fd, int16_t events);
MANTLET_API void UnregisterWaitDescriptor(int fd);

// The ticks the event layer stamps and sleeps by: the platform clock's CurrentTicks.
MANTLET_API uint32_t EventTicks(void);
// Tests: switches the platform clock to virtual time and tells the wait, which then advances
// the clock by its sleep (to the next scripted event at most) instead of sleeping.
MANTLET_API void UseVirtualEventClock(bool on);
MANTLET_API void AdvanceEventTicks(uint32_t n);

}  // extern "C"
