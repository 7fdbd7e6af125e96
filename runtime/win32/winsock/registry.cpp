// SOCKET numbers: 32-bit numbers of our own, never Linux descriptors, checked on every call.
// A number is not issued again while the layer runs, so a stale one can never reach the socket
// that took its descriptor over.
#include <mutex>
#include <unordered_map>

#include "host/mantlet/events.h"
#include "runtime/win32/winsock/internal.h"

namespace {

// Keeps one process-wide table from SOCKET number to SocketEntry, with the count of WSAStartup
// calls not yet matched by WSACleanup, under one mutex. FindSocket gives out a copy of the entry,
// so a caller that changes a field has to store it with UpdateSocket, and the last writer wins.
// While the count is zero FindSocket refuses even known numbers, and the WSACleanup that brings it
// to zero closes the sockets left over.
struct Registry {
  std::mutex lock;
  std::unordered_map<winsock::SOCKET, wsimpl::SocketEntry> sockets;
  winsock::SOCKET next = 0x100;
  int started = 0;
  int failStartup = 0;
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: plug-ins may close sockets at exit
  return *r;
}

thread_local int lastWsaError = 0;

}  // namespace

namespace wsimpl {

bool Started() {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  if (r.started > 0) return true;
  winsock::WSASetLastError(winsock::WSANOTINITIALISED);
  return false;
}

winsock::SOCKET AddSocket(const SocketEntry& entry) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  winsock::SOCKET s;
  do {
    s = r.next++;
    // Going back to 0x100 keeps INVALID_SOCKET free as the mark of failure; after such a wrap the
    // loop condition steps over numbers still in the table.
    if (r.next == winsock::INVALID_SOCKET) r.next = 0x100;
  } while (r.sockets.count(s));
  r.sockets[s] = entry;
  return s;
}

bool FindSocket(winsock::SOCKET s, SocketEntry* entry) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.sockets.find(s);
  if (it == r.sockets.end()) {
    winsock::WSASetLastError(r.started > 0 ? winsock::WSAENOTSOCK : winsock::WSANOTINITIALISED);
    return false;
  }
  // Reached between WSACleanup dropping the count to zero and CloseAllSockets emptying the table:
  // the entry is still there but no longer usable.
  if (r.started == 0) {
    winsock::WSASetLastError(winsock::WSANOTINITIALISED);
    return false;
  }
  *entry = it->second;
  return true;
}

// Replaces the whole entry. Answers false, with no error set, when the socket was closed since the
// caller took its copy, and does not bring the number back.
bool UpdateSocket(winsock::SOCKET s, const SocketEntry& entry) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.sockets.find(s);
  if (it == r.sockets.end()) return false;
  it->second = entry;
  return true;
}

bool RemoveSocket(winsock::SOCKET s, SocketEntry* entry) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.sockets.find(s);
  if (it == r.sockets.end()) {
    winsock::WSASetLastError(r.started > 0 ? winsock::WSAENOTSOCK : winsock::WSANOTINITIALISED);
    return false;
  }
  *entry = it->second;
  r.sockets.erase(it);
  return true;
}

void CloseAllSockets() {
  Registry& r = registry();
  std::unordered_map<winsock::SOCKET, SocketEntry> all;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    // Taking the table over in one swap lets the closing below run without the lock.
    all.swap(r.sockets);
  }
  for (auto& [s, e] : all) {
    for (int i = 0; i < e.waitRegistrations; i++) UnregisterWaitDescriptor(e.fd);
    wsposix::CloseFd(e.fd);
  }
}

int Fail(int error) {
  winsock::WSASetLastError(error);
  return winsock::SOCKET_ERROR;
}

}  // namespace wsimpl

namespace winsock {

int WSAGetLastError(void) { return lastWsaError; }

void WSASetLastError(int error) {
  lastWsaError = error;
  SetLastError(DWORD(error));
}

int WSAStartup(WORD versionRequested, WSADATA* data) {
  Registry& r = registry();
  BYTE major = BYTE(versionRequested & 0xFF), minor = BYTE(versionRequested >> 8);
  WORD high = MakeWord(2, 2);
  if (data) {
    *data = WSADATA{};
    data->wHighVersion = high;
    data->iMaxSockets = 1024;
    data->iMaxUdpDg = 65467;
    const char description[] = "Ostra runtime sockets";
    for (size_t i = 0; i < sizeof description; i++) data->szDescription[i] = description[i];
    const char status[] = "Running";
    for (size_t i = 0; i < sizeof status; i++) data->szSystemStatus[i] = status[i];
  }
  std::lock_guard<std::mutex> hold(r.lock);
  // A forced failure leaves before the count goes up, so it calls for no matching WSACleanup.
  if (r.failStartup) return r.failStartup;
  if (major < 1 || (major == 1 && minor < 1)) {
    if (data) data->wVersion = high;
    return WSAVERNOTSUPPORTED;
  }
  // Granted: what was asked for, up to the highest version we speak.
  WORD granted = (major > 2 || (major == 2 && minor > 2)) ? high : versionRequested;
  // A request for 1.1 (0x0101, major in the low byte) is granted as 1.1, while 3.0 comes down to
  // 2.2.
  if (data) data->wVersion = granted;
  r.started++;
  return 0;
}

int WSACleanup(void) {
  Registry& r = registry();
  bool last;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    if (r.started == 0) return wsimpl::Fail(WSANOTINITIALISED);
    // Only the step from 1 to 0 closes the sockets. CloseAllSockets takes the same non-recursive
    // mutex, so it has to wait until this block has let go.
    last = --r.started == 0;
  }
  if (last) wsimpl::CloseAllSockets();
  return 0;
}

void WinSockFailStartup(int error) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.failStartup = error;
}

int32_t WinSockOpenSocketCount(void) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  return int32_t(r.sockets.size());
}

int RegisterSocketWait(SOCKET s, int16_t events) {
  wsimpl::SocketEntry e;
  if (!wsimpl::FindSocket(s, &e)) return SOCKET_ERROR;
  // The count has to match the RegisterWaitDescriptor calls, because closing the socket undoes
  // exactly that many.
  e.waitRegistrations++;
  wsimpl::UpdateSocket(s, e);
  RegisterWaitDescriptor(e.fd, events);
  return 0;
}

int UnregisterSocketWait(SOCKET s) {
  wsimpl::SocketEntry e;
  if (!wsimpl::FindSocket(s, &e)) return SOCKET_ERROR;
  if (e.waitRegistrations == 0) return 0;
  e.waitRegistrations--;
  wsimpl::UpdateSocket(s, e);
  UnregisterWaitDescriptor(e.fd);
  return 0;
}

}  // namespace winsock
