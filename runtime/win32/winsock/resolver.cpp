// Name services over the runtime's hosts table. "localhost" and dotted quads always answer;
// names in the table answer at once, silent names never (until the blocking call is cancelled);
// other names go to the machine's resolver only when the program switched it on, on a thread of
// their own, while the caller's blocking hook runs. Nested blocking calls (a hook that runs code
// which looks up another name) each keep their own cancel flag.
#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/mantlet/events.h"
#include "runtime/win32/winsock/internal.h"

namespace {

using namespace winsock;

struct HostEntry {
  std::string name;
  uint32_t address;  // host byte order
  bool silent;
};

struct HostsTable {
  std::mutex lock;
  std::vector<HostEntry> entries;
  bool systemResolver = false;
  std::string hostName;
};

HostsTable& hosts() {
  static HostsTable* t = new HostsTable;
  return *t;
}

bool sameName(const std::string& a, const char* b) {
  size_t n = strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; i++) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The thread's answer record, valid until its next look-up.
struct Answer {
  std::string name;
  uint32_t address;  // network byte order
  char* addresses[2];
  char* aliases[1];
  hostent entry;
};

hostent* answer(const std::string& name, uint32_t hostOrderAddress) {
  static thread_local Answer a;
  a.name = name;
  a.address = __builtin_bswap32(hostOrderAddress);
  a.addresses[0] = reinterpret_cast<char*>(&a.address);
  a.addresses[1] = nullptr;
  a.aliases[0] = nullptr;
  a.entry.h_name = a.name.data();
  a.entry.h_aliases = a.aliases;
  a.entry.h_addrtype = AF_INET;
  a.entry.h_length = 4;
  a.entry.h_addr_list = a.addresses;
  return &a.entry;
}

BOOL defaultHook(void) {
  RunBackgroundTasks();
  return 0;
}

struct BlockingCall {
  bool cancelled = false;
};

thread_local BlockingHookProc currentHook = nullptr;
thread_local std::vector<BlockingCall*> blockingCalls;

// The outcome of a look-up on the resolver's thread; shared, since a cancelled call leaves the
// thread to finish on its own.
struct Lookup {
  std::atomic<bool> done{false};
  int error = 0;
  uint32_t address = 0;
  std::string name;
  int signal = -1;
  ~Lookup() {
    if (signal >= 0) wsposix::CloseFd(signal);
  }
};

// Waits for the look-up (null: one that never answers), calling the blocking hook meanwhile.
// Answers 0 with the look-up done, or WSAEINTR once cancelled.
int blockUntilDone(Lookup* lookup) {
  BlockingCall call;
  blockingCalls.push_back(&call);
  int status = 0;
  for (;;) {
    if (lookup && lookup->done.load()) break;
    if (call.cancelled) {
      status = WSAEINTR;
      break;
    }
    BlockingHookProc hook = currentHook ? currentHook : defaultHook;
    if (hook()) continue;  // it handled a message: ask again before sleeping
    if (call.cancelled || (lookup && lookup->done.load())) continue;
    // A tick between hook calls; under the virtual clock the clock moves instead.
    InputEvent none;
    if (lookup) RegisterWaitDescriptor(lookup->signal, kWaitReadable);
    WaitForNextEvent(0, &none, 1, 0);
    if (lookup) UnregisterWaitDescriptor(lookup->signal);
  }
  blockingCalls.pop_back();
  return status;
}

template <class Work>
std::shared_ptr<Lookup> startLookup(Work work) {
  auto lookup = std::make_shared<Lookup>();
  lookup->signal = wsposix::NewSignalFd();
  std::thread([lookup, work] {
    work(lookup.get());
    lookup->done.store(true);
    wsposix::Signal(lookup->signal);
  }).detach();
  return lookup;
}

// A dotted quad of four decimal parts, nothing else.
bool plainQuad(const char* name, uint32_t* address) {
  unsigned parts[4];
  char tail;
  if (sscanf(name, "%3u.%3u.%3u.%3u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4)
    return false;
  for (unsigned p : parts)
    if (p > 255) return false;
  for (const char* c = name; *c; c++)
    if (!((*c >= '0' && *c <= '9') || *c == '.')) return false;
  *address = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
  return true;
}

}  // namespace

namespace winsock {

void WinSockAddHost(const char* name, uint32_t address) {
  if (!name) return;
  HostsTable& t = hosts();
  std::lock_guard<std::mutex> hold(t.lock);
  t.entries.push_back({name, address, false});
}

void WinSockAddSilentHost(const char* name) {
  if (!name) return;
  HostsTable& t = hosts();
  std::lock_guard<std::mutex> hold(t.lock);
  t.entries.push_back({name, 0, true});
}

void WinSockClearHosts(void) {
  HostsTable& t = hosts();
  std::lock_guard<std::mutex> hold(t.lock);
  t.entries.clear();
}

void WinSockUseSystemResolver(bool on) {
  HostsTable& t = hosts();
  std::lock_guard<std::mutex> hold(t.lock);
  t.systemResolver = on;
}

void WinSockSetHostName(const char* name) {
  HostsTable& t = hosts();
  std::lock_guard<std::mutex> hold(t.lock);
  t.hostName = name ? name : "";
}

int gethostname(char* name, int length) {
  if (!wsimpl::Started()) return SOCKET_ERROR;
  if (!name || length <= 0) return wsimpl::Fail(WSAEFAULT);
  std::string n;
  {
    HostsTable& t = hosts();
    std::lock_guard<std::mutex> hold(t.lock);
    n = t.hostName;
  }
  if (n.empty()) {
    int error = wsposix::MachineHostName(&n);
    if (error) return wsimpl::Fail(error);
  }
  if (int(n.size()) + 1 > length) return wsimpl::Fail(WSAEFAULT);
  memcpy(name, n.c_str(), n.size() + 1);
  return 0;
}

hostent* gethostbyname(const char* name) {
  if (!wsimpl::Started()) return nullptr;
  if (!name) {
    WSASetLastError(WSAEFAULT);
    return nullptr;
  }
  uint32_t address;
  if (sameName("localhost", name)) return answer("localhost", INADDR_LOOPBACK);
  if (plainQuad(name, &address)) return answer(name, address);
  bool silent = false, found = false, system;
  {
    HostsTable& t = hosts();
    std::lock_guard<std::mutex> hold(t.lock);
    for (const HostEntry& e : t.entries) {
      if (!sameName(e.name, name)) continue;
      found = true;
      silent = e.silent;
      address = e.address;
      break;
    }
    system = t.systemResolver;
  }
  if (found && !silent) return answer(name, address);
  if (silent) {
    WSASetLastError(blockUntilDone(nullptr));
    return nullptr;
  }
  if (!system) {
    WSASetLastError(WSAHOST_NOT_FOUND);
    return nullptr;
  }
  std::string wanted = name;
  auto lookup = startLookup([wanted](Lookup* l) {
    l->error = wsposix::SystemHostByName(wanted, &l->address, &l->name);
  });
  int status = blockUntilDone(lookup.get());
  if (status == 0) status = lookup->error;
  if (status) {
    WSASetLastError(status);
    return nullptr;
  }
  return answer(lookup->name, lookup->address);
}

hostent* gethostbyaddr(const char* address, int length, int type) {
  if (!wsimpl::Started()) return nullptr;
  if (!address || length < 4) {
    WSASetLastError(WSAEFAULT);
    return nullptr;
  }
  if (type != AF_INET) {
    WSASetLastError(WSAEAFNOSUPPORT);
    return nullptr;
  }
  uint32_t network;
  memcpy(&network, address, 4);
  uint32_t a = __builtin_bswap32(network);
  if (a == INADDR_LOOPBACK) return answer("localhost", a);
  bool system;
  {
    HostsTable& t = hosts();
    std::lock_guard<std::mutex> hold(t.lock);
    for (const HostEntry& e : t.entries)
      if (!e.silent && e.address == a) return answer(e.name, a);
    system = t.systemResolver;
  }
  if (!system) {
    WSASetLastError(WSAHOST_NOT_FOUND);
    return nullptr;
  }
  auto lookup = startLookup([a](Lookup* l) { l->error = wsposix::SystemHostByAddr(a, &l->name); });
  int status = blockUntilDone(lookup.get());
  if (status == 0) status = lookup->error;
  if (status) {
    WSASetLastError(status);
    return nullptr;
  }
  return answer(lookup->name, a);
}

BlockingHookProc WSASetBlockingHook(BlockingHookProc hook) {
  if (!wsimpl::Started()) return nullptr;
  if (!hook) {
    WSASetLastError(WSAEFAULT);
    return nullptr;
  }
  BlockingHookProc previous = currentHook ? currentHook : defaultHook;
  currentHook = hook == defaultHook ? nullptr : hook;
  return previous;
}

int WSAUnhookBlockingHook(void) {
  if (!wsimpl::Started()) return SOCKET_ERROR;
  currentHook = nullptr;
  return 0;
}

int WSACancelBlockingCall(void) {
  if (!wsimpl::Started()) return SOCKET_ERROR;
  if (blockingCalls.empty()) return wsimpl::Fail(WSAEINVAL);
  blockingCalls.back()->cancelled = true;
  return 0;
}

BOOL WSAIsBlocking(void) { return blockingCalls.empty() ? 0 : 1; }

}  // namespace winsock
