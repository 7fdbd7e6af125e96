// The record of requests that reach no real device, for tests to read.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "host/win32/processes.h"
#include "runtime/win32/processes/internal.h"

namespace {

// Keeps an in-memory list of requests that Record appends to and the C calls count, copy out by
// index and empty. One process-wide Requests object holds the list, and each function locks its
// mutex before touching it. Indexes follow the order of recording and start again at 0 after a
// clear.
struct Requests {
  std::mutex lock;
  std::vector<RecordedRequest> list;
};

Requests& requests() {
  static Requests r;
  return r;
}

// The capacity must be at least 1, since capacity - 1 would wrap at 0. With capacity 8, a 10-byte
// string keeps its first 7 bytes and the NUL.
void CopyCut(char* out, size_t capacity, const std::string& s) {
  size_t n = std::min(s.size(), capacity - 1);
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

}  // namespace

namespace win32::processes {

void Record(const char* kind, const std::string& file, const std::string& parameters,
            uint32_t window, uint32_t value) {
  RecordedRequest r{};
  CopyCut(r.kind, sizeof r.kind, kind);
  CopyCut(r.file, sizeof r.file, file);
  CopyCut(r.parameters, sizeof r.parameters, parameters);
  r.window = window;
  r.value = value;
  Requests& q = requests();
  std::lock_guard<std::mutex> g(q.lock);
  q.list.push_back(r);
}

}  // namespace win32::processes

extern "C" {

int32_t RecordedRequestCount(void) {
  Requests& q = requests();
  std::lock_guard<std::mutex> g(q.lock);
  return int32_t(q.list.size());
}

bool GetRecordedRequest(int32_t index, RecordedRequest* out) {
  Requests& q = requests();
  std::lock_guard<std::mutex> g(q.lock);
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (!out || index < 0 || size_t(index) >= q.list.size()) return false;
  *out = q.list[size_t(index)];
  return true;
}

void ClearRecordedRequests(void) {
  Requests& q = requests();
  std::lock_guard<std::mutex> g(q.lock);
  q.list.clear();
}

}  // extern "C"
