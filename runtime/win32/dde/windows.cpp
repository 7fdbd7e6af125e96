// Window classes, hidden windows with their extra bytes, and the posted-message queue. The
// queue's descriptor (an eventfd) is readable while messages wait, so the event layer's wait
// wakes for them. Procedures are always called without the lock held: a procedure posts, sends
// and destroys windows in turn.
#include <strings.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "host/mantlet/clock.h"
#include "runtime/win32/dde/internal.h"
#include "runtime/win32/memory/global_memory.h"

namespace w32dde {

namespace {

struct WindowClass {
  std::string name;
  WNDPROC proc;
  int32_t extraBytes;
  HINSTANCE instance;
};

// Holds its own copy of the class's procedure, so a window keeps working after its class is
// unregistered.
struct Window {
  WNDPROC proc;
  std::vector<uint8_t> extra;
  HINSTANCE instance;
  // Marks windows made by CreatePeerWindow. Their messages are delivered by DeliverPeerMessages
  // and are not handed out by PeekMessageA.
  bool peer;
};

struct State {
  std::mutex lock;
  std::vector<WindowClass> classes;
  std::map<HWND, Window> windows;
  std::deque<MSG> queue;
  HWND nextWindow = 0x00DE0001u;
  int descriptor = -1;
};

State& state() {
  static State s;
  return s;
}

// Keeps the eventfd's count at 1 while the queue holds messages, 0 when it is empty.
void signalLocked(State& s) {
  // The descriptor is made on first use. If that fails, the queue still works for callers that
  // poll, and the next call tries again.
  if (s.descriptor < 0) s.descriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (s.descriptor < 0) return;
  uint64_t count;
  // A read takes the whole count and sets it to 0; the next one fails because the descriptor is
  // non-blocking, which ends the loop.
  while (read(s.descriptor, &count, sizeof count) == sizeof count) {
  }
  if (!s.queue.empty()) {
    count = 1;
    if (write(s.descriptor, &count, sizeof count) != sizeof count) return;
  }
}

// Copies the procedure out and lets go of the lock on return, so callers can run it unlocked. Null
// means the window does not exist.
WNDPROC procOf(HWND window) {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.windows.find(window);
  return it == s.windows.end() ? nullptr : it->second.proc;
}

// Finds the oldest message that passes the filters; those passed over keep their place. `peers`
// chooses between peer windows and the rest, and the window filter counts only for the rest. With
// min and max both 0 each message number passes; otherwise both ends are included, so 0x3E0 to
// 0x3E8 takes 0x3E8 too.
bool takeMessage(MSG* msg, bool peers, HWND window, UINT min, UINT max, bool remove) {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    auto w = s.windows.find(it->hwnd);
    bool peer = w != s.windows.end() && w->second.peer;
    if (peer != peers) continue;
    if (!peers && window && it->hwnd != window) continue;
    if ((min || max) && (it->message < min || it->message > max)) continue;
    *msg = *it;
    if (remove) {
      s.queue.erase(it);
      // Taking the last message has to clear the eventfd, or a wait on it would keep waking for an
      // empty queue.
      signalLocked(s);
    }
    return true;
  }
  return false;
}

HWND newWindowLocked(State& s, WNDPROC proc, int32_t extraBytes, HINSTANCE instance, bool peer) {
  // Handles count upward and ResetDde does not restart them, so a handle kept from before does not
  // soon name a new window.
  HWND h = s.nextWindow++;
  s.windows[h] = Window{proc, std::vector<uint8_t>(size_t(extraBytes), 0), instance, peer};
  return h;
}

}  // namespace

}  // namespace w32dde

using namespace w32dde;

ATOM RegisterClassA(const WNDCLASSA* wc) {
  // Extra bytes are limited to 0..40 here and in CreatePeerWindow, so newWindowLocked can size its
  // vector without a check of its own.
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbWndExtra < 0 || wc->cbWndExtra > 40) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  for (const WindowClass& c : s.classes)
    if (strcasecmp(c.name.c_str(), wc->lpszClassName) == 0) {
      SetLastError(kErrorClassExists);
      return 0;
    }
  s.classes.push_back({wc->lpszClassName, wc->lpfnWndProc, wc->cbWndExtra, wc->hInstance});
  return ATOM(0xC000 + s.classes.size());  // a class atom of its own numbering
}

BOOL UnregisterClassA(const char* name, HINSTANCE instance) {
  (void)instance;
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  for (auto it = s.classes.begin(); name && it != s.classes.end(); ++it)
    if (strcasecmp(it->name.c_str(), name) == 0) {
      // The erase makes the iterator invalid, so the function must return at once and not continue
      // the loop.
      s.classes.erase(it);
      return 1;
    }
  SetLastError(kErrorCannotFindClass);
  return 0;
}

// Only the class name and instance matter. The window gets zeroed extra bytes, and its procedure
// is not called during creation.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style,
                     int32_t x, int32_t y, int32_t width, int32_t height, HWND owner,
                     uint32_t menu, HINSTANCE instance, void* param) {
  (void)exStyle, (void)title, (void)style, (void)x, (void)y, (void)width, (void)height;
  (void)owner, (void)menu, (void)param;
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  for (const WindowClass& c : s.classes)
    if (className && strcasecmp(c.name.c_str(), className) == 0)
      return newWindowLocked(s, c.proc, c.extraBytes, instance, false);
  SetLastError(kErrorCannotFindClass);
  return 0;
}

HWND CreatePeerWindow(WNDPROC proc, int32_t extraBytes) {
  if (!proc || extraBytes < 0 || extraBytes > 40) return 0;
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return newWindowLocked(s, proc, extraBytes, 0x00500000u, true);
}

BOOL DestroyWindow(HWND window) {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!s.windows.erase(window)) {
    SetLastError(kErrorInvalidWindowHandle);
    return 0;
  }
  // Messages still queued for the window are dropped with it, as Windows drops them.
  std::erase_if(s.queue, [window](const MSG& m) { return m.hwnd == window; });
  // Dropping messages may have emptied the queue, so the descriptor has to be brought in line.
  signalLocked(s);
  return 1;
}

LONG GetWindowLongA(HWND window, int32_t index) {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.windows.find(window);
  if (it == s.windows.end()) {
    // The platform layer's windows are the host's own.
    if (index == GWL_HINSTANCE && window) return LONG(kHostInstance);
    SetLastError(kErrorInvalidWindowHandle);
    return 0;
  }
  // GWL_HINSTANCE is a negative index, so it is answered before the bounds test below, which would
  // refuse it.
  if (index == GWL_HINSTANCE) return LONG(it->second.instance);
  // The whole 4-byte value must fit: with 40 extra bytes the last valid index is 36.
  if (index < 0 || size_t(index) + 4 > it->second.extra.size()) {
    SetLastError(kErrorInvalidIndex);
    return 0;
  }
  const uint8_t* p = it->second.extra.data() + index;
  // Built byte by byte, low byte first, so the index need not be a multiple of 4. SetWindowLongA
  // writes in the same order.
  return LONG(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

LONG SetWindowLongA(HWND window, int32_t index, LONG value) {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.windows.find(window);
  if (it == s.windows.end()) {
    SetLastError(kErrorInvalidWindowHandle);
    return 0;
  }
  // Negative indexes are refused here, GWL_HINSTANCE included, so a window's instance stays as it
  // was created.
  if (index < 0 || size_t(index) + 4 > it->second.extra.size()) {
    SetLastError(kErrorInvalidIndex);
    return 0;
  }
  uint8_t* p = it->second.extra.data() + index;
  LONG old = LONG(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  uint32_t v = uint32_t(value);
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
  return old;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM w, LPARAM l) {
  (void)window, (void)message, (void)w, (void)l;
  return 0;
}

// Calls the procedure directly on the caller's thread; the message does not pass through the
// queue.
LRESULT SendMessageA(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (window == HWND_BROADCAST) {
    // The handles are copied under the lock and the calls made after it is released, since a
    // procedure may create or destroy windows and so change the map being walked. Windows created
    // meanwhile do not get the broadcast.
    std::vector<HWND> all;
    {
      State& s = state();
      std::lock_guard<std::mutex> hold(s.lock);
      for (auto& [h, win] : s.windows) all.push_back(h);
    }
    // A window destroyed by an earlier answer is passed over.
    for (HWND h : all)
      if (WNDPROC proc = procOf(h)) proc(h, message, w, l);
    return 0;
  }
  WNDPROC proc = procOf(window);
  if (!proc) {
    SetLastError(kErrorInvalidWindowHandle);
    return 0;
  }
  return proc(window, message, w, l);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM w, LPARAM l) {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!s.windows.count(window)) {
    SetLastError(kErrorInvalidWindowHandle);
    return 0;
  }
  s.queue.push_back(MSG{window, message, w, l, CurrentTicks()});
  signalLocked(s);
  return 1;
}

int32_t DeliverPeerMessages(void) {
  int32_t n = 0;
  MSG m;
  // Each message leaves the queue before its procedure runs, so a nested call cannot deliver it
  // twice. The search starts afresh every round, so messages that procedures post to peer windows
  // meanwhile are delivered too.
  while (takeMessage(&m, true, 0, 0, 0, true)) {
    DispatchMessageA(&m);
    ++n;
  }
  return n;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT min, UINT max, UINT remove) {
  if (!msg) return 0;
  // Runs before the search, so an answer that a peer procedure posts to a host window can be found
  // by this same call.
  DeliverPeerMessages();
  // Without PM_REMOVE the message stays queued and the descriptor stays readable.
  return takeMessage(msg, false, window, min, max, (remove & PM_REMOVE) != 0) ? 1 : 0;
}

// Does not touch the queue; taking the message off is up to the caller. A window destroyed since
// then gives 0.
LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  WNDPROC proc = procOf(msg->hwnd);
  return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

int DdeQueueDescriptor(void) {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  // Makes the descriptor even when nothing has been posted, so a wait can be set up early. The
  // answer is -1 if it cannot be made.
  if (s.descriptor < 0) signalLocked(s);
  return s.descriptor;
}

void GetDdeCounts(DdeCounts* out) {
  if (!out) return;
  {
    // The inner block releases the window lock before RegistryLock is taken, so the two are not
    // nested. The counts may therefore come from slightly different moments.
    State& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    out->windows = int32_t(s.windows.size());
    out->queued = int32_t(s.queue.size());
  }
  std::lock_guard<std::mutex> hold(RegistryLock());
  out->atoms = AtomCount();
  out->blocks = w32mem::BlockCount();
  out->pairs = PairCount();
}

void ResetDde(void) {
  {
    State& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    s.windows.clear();
    s.classes.clear();
    s.queue.clear();
    // Clears the readable state but keeps the descriptor open, so a wait that already holds it
    // goes on working after the reset.
    signalLocked(s);
  }
  std::lock_guard<std::mutex> hold(RegistryLock());
  ResetAtoms();
  w32mem::FreeAllBlocks();
  ResetPairs();
}
