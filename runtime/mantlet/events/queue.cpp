// The event queue: events in the order they were posted, taken by mask once they are due.
// Posts may come from any thread (tests script events from a peer thread); a post wakes a wait.
#include <sys/eventfd.h>
#include <unistd.h>

#include <deque>
#include <mutex>

#include "runtime/mantlet/events/events_internal.h"

namespace {

constexpr size_t kQueueLimit = 256;

struct Queue {
  std::mutex lock;
  std::deque<InputEvent> events;
  int wake = -1;
};

Queue& queue() {
  static Queue* q = new Queue;  // never destroyed: a wait may run during shutdown
  return *q;
}

bool matches(uint16_t mask, int16_t what) {
  if (what >= 0 && what < 16) return (mask >> what) & 1;
  return mask == kEveryEvent;
}

// Signed distance, so the comparison survives the tick counter wrapping.
bool due(const InputEvent& e, uint32_t now) { return int32_t(now - e.when) >= 0; }

void wakeWaiter(Queue& q) {
  if (q.wake < 0) return;
  uint64_t one = 1;
  ssize_t n = write(q.wake, &one, sizeof one);
  (void)n;  // a full counter already wakes the waiter
}

}  // namespace

namespace mantlet_events {

bool TakeDueEvent(uint16_t mask, uint32_t now, InputEvent* event) {
  Queue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  for (auto it = q.events.begin(); it != q.events.end(); ++it) {
    if (matches(mask, it->what) && due(*it, now)) {
      *event = *it;
      q.events.erase(it);
      return true;
    }
  }
  return false;
}

bool QueueHolds(int16_t what, int32_t message, uint32_t when) {
  Queue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  for (const InputEvent& e : q.events)
    if (e.what == what && e.message == message && e.when == when) return true;
  return false;
}

bool TicksToNextScripted(uint16_t mask, uint32_t now, uint32_t* ticks) {
  Queue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  bool found = false;
  for (const InputEvent& e : q.events) {
    if (!matches(mask, e.what) || due(e, now)) continue;
    uint32_t until = e.when - now;
    if (!found || until < *ticks) *ticks = until;
    found = true;
  }
  return found;
}

int WakeDescriptor() {
  Queue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  if (q.wake < 0) q.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return q.wake;
}

void DrainWake() {
  Queue& q = queue();
  if (q.wake < 0) return;
  uint64_t count;
  ssize_t n = read(q.wake, &count, sizeof count);
  (void)n;  // nothing to drain is fine
}

}  // namespace mantlet_events

extern "C" {

LayerError PostInputEvent(const InputEvent* event) {
  if (!event) return kErrParam;
  Queue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  if (q.events.size() >= kQueueLimit) return kErrMemory;
  q.events.push_back(*event);
  wakeWaiter(q);
  return kNoErr;
}

LayerError PostEventGetEntry(int16_t what, int32_t message, InputEvent** entry) {
  if (entry) *entry = nullptr;
  Queue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  if (q.events.size() >= kQueueLimit) return kErrMemory;
  InputEvent e{};
  e.what = what;
  e.message = message;
  e.when = EventTicks();
  q.events.push_back(e);
  if (entry) *entry = &q.events.back();
  wakeWaiter(q);
  return kNoErr;
}

LayerError PostEvent(int16_t what, int32_t message) {
  InputEvent e{};
  e.what = what;
  e.message = message;
  e.when = EventTicks();
  return PostInputEvent(&e);
}

void FlushEvents(uint16_t mask) {
  Queue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  for (auto it = q.events.begin(); it != q.events.end();) {
    if (matches(mask, it->what))
      it = q.events.erase(it);
    else
      ++it;
  }
}

int32_t QueuedEventCount(void) {
  Queue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  return int32_t(q.events.size());
}

}  // extern "C"
