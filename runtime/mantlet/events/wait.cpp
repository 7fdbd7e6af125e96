// The wait for the next event: sleeps on poll over the descriptors that callers registered and the
// queue's wake descriptor, so a socket that turns ready or an event posted from another thread
// ends the sleep at once. Under the virtual clock nothing sleeps: a wait that finds nothing ready
// moves the clock on instead.
#include <poll.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "runtime/mantlet/events/events_internal.h"
#include "runtime/mantlet/windows/windows_internal.h"

namespace {

struct Registration {
  int fd;
  int16_t events;
};

std::mutex registrationLock;
std::vector<Registration>& registrations() {
  static auto* r = new std::vector<Registration>;
  return *r;
}

short pollEvents(int16_t events) {
  short e = 0;
  if (events & kWaitReadable) e |= POLLIN;
  if (events & kWaitWritable) e |= POLLOUT;
  if (events & kWaitExceptional) e |= POLLPRI;
  return e;
}

enum class Woken { timeout, descriptor, post };

// Polls the registered descriptors (and the wake descriptor when one is given) for up to
// `millis` milliseconds.
Woken pollOnce(int millis, int wake) {
  std::vector<pollfd> fds;
  {
    std::lock_guard<std::mutex> hold(registrationLock);
    for (const Registration& r : registrations()) fds.push_back({r.fd, pollEvents(r.events), 0});
  }
  size_t registered = fds.size();
  if (wake >= 0) fds.push_back({wake, POLLIN, 0});
  if (fds.empty()) {
    if (millis > 0) poll(nullptr, 0, millis);
    return Woken::timeout;
  }
  int n = poll(fds.data(), fds.size(), millis);
  if (n <= 0) return Woken::timeout;  // an interrupted poll counts as a short sleep
  for (size_t i = 0; i < registered; i++)
    if (fds[i].revents) return Woken::descriptor;  // errors and hang-ups are news for the caller
  mantlet_events::DrainWake();
  return Woken::post;
}

void nullEvent(InputEvent* event) {
  *event = InputEvent{};
  event->what = kNullEvent;
  event->when = EventTicks();
  mantlet::input::FillMouse(event);
}

}  // namespace

extern "C" {

bool WaitForNextEvent(uint16_t mask, InputEvent* event, uint32_t sleep, uint32_t mouseRegion) {
  (void)mouseRegion;
  InputEvent scratch;
  if (!event) event = &scratch;
  using namespace mantlet_events;
  int wake = WakeDescriptor();
  uint32_t start = EventTicks();
  for (;;) {
    uint32_t now = EventTicks();
    if (TakeDueEvent(mask, now, event) || mantlet::input::TakeWindowEvent(mask, event)) {
      mantlet::input::NoteEventTaken();
      return true;
    }
    uint32_t elapsed = now - start;
    if (elapsed >= sleep) break;
    uint32_t remaining = sleep - elapsed;
    uint32_t untilScripted;
    if (TicksToNextScripted(mask, now, &untilScripted)) remaining = std::min(remaining, untilScripted);
    if (ClockIsVirtual()) {
      if (pollOnce(0, -1) == Woken::descriptor) break;
      AdvanceEventTicks(remaining);
      continue;
    }
    int millis = int((uint64_t(remaining) * 1000 + 59) / 60);
    Woken w = pollOnce(millis, wake);
    if (w == Woken::descriptor) break;
    // A full sleep that left the ticks where they were: the clock was made virtual behind our
    // back. Move it on (this does nothing to a real clock), or the wait would never end.
    if (w == Woken::timeout && EventTicks() == now) AdvanceEventTicks(remaining);
  }
  nullEvent(event);
  // A caller that waits for a peer (a socket, a child, a conversation) waits for that peer,
  // not for the person: however long it lasts, it is no modal loop left without input.
  bool peerWait;
  {
    std::lock_guard<std::mutex> hold(registrationLock);
    peerWait = !registrations().empty();
  }
  if (peerWait)
    mantlet::input::NoteEventTaken();
  else
    mantlet::input::NoteEmptyWait(EventTicks() - start);
  return false;
}

void RunBackgroundTasks(void) {}

void RegisterWaitDescriptor(int fd, int16_t events) {
  if (fd < 0) return;
  std::lock_guard<std::mutex> hold(registrationLock);
  registrations().push_back({fd, events});
}

void UnregisterWaitDescriptor(int fd) {
  std::lock_guard<std::mutex> hold(registrationLock);
  auto& r = registrations();
  for (auto it = r.rbegin(); it != r.rend(); ++it) {
    if (it->fd == fd) {
      r.erase(std::next(it).base());
      return;
    }
  }
}

}  // extern "C"
