// select over poll: the sets name SOCKET numbers, so they map to descriptors here, and a socket
// that sits in several sets is polled once.
#include "runtime/win32/winsock/internal.h"

namespace winsock {

int select(int ignored, fd_set* readable, fd_set* writable, fd_set* exceptional,
           const timeval* timeout) {
  (void)ignored;
  if (!wsimpl::Started()) return SOCKET_ERROR;
  fd_set* sets[3] = {readable, writable, exceptional};
  wsposix::PollEntry entries[3 * WINSOCK_FD_SETSIZE];
  SOCKET owners[3 * WINSOCK_FD_SETSIZE];
  size_t count = 0;
  for (int k = 0; k < 3; k++) {
    if (!sets[k]) continue;
    if (sets[k]->fd_count > uint32_t(WINSOCK_FD_SETSIZE)) return wsimpl::Fail(WSAEINVAL);
    for (uint32_t i = 0; i < sets[k]->fd_count; i++) {
      SOCKET s = sets[k]->fd_array[i];
      size_t j = 0;
      while (j < count && owners[j] != s) j++;
      if (j == count) {
        wsimpl::SocketEntry e;
        if (!wsimpl::FindSocket(s, &e)) return SOCKET_ERROR;
        owners[count] = s;
        entries[count] = {e.fd, 0, 0, e.connecting};
        count++;
      }
      entries[j].want |= int16_t(1 << k);
    }
  }
  if (count == 0) return wsimpl::Fail(WSAEINVAL);
  int millis = -1;
  if (timeout) {
    if (timeout->tv_sec < 0 || timeout->tv_usec < 0) return wsimpl::Fail(WSAEINVAL);
    int64_t ms = int64_t(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
    millis = ms > 0x7FFFFFFF ? 0x7FFFFFFF : int(ms);
  }
  int ready = 0;
  int error = wsposix::Poll(entries, count, millis, &ready);
  if (error) return wsimpl::Fail(error);
  // Each set keeps only its ready sockets; the answer counts memberships, as WinSock does.
  int total = 0;
  for (int k = 0; k < 3; k++) {
    if (!sets[k]) continue;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < sets[k]->fd_count; i++) {
      SOCKET s = sets[k]->fd_array[i];
      size_t j = 0;
      while (owners[j] != s) j++;
      if (entries[j].got & (1 << k)) sets[k]->fd_array[kept++] = s;
    }
    sets[k]->fd_count = kept;
    total += int(kept);
  }
  return total;
}

}  // namespace winsock
