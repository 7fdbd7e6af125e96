// The shared line conversation. Every wait goes through the stream, so the timeout, the idle
// routine and cancellation apply to each one.
#include "plugins/corvid/net/line_protocol.h"

#include <cstring>

namespace corvid {

Status SendCommandLine(const LineConversation& c, const uint8_t* verb, uint32_t verbLength,
                       bool separate, const uint8_t* argument, uint32_t argumentLength,
                       uint8_t* buffer, uint32_t capacity) {
  uint64_t need = uint64_t(verbLength) + (separate ? 1 : 0) + (argument ? argumentLength : 0) + 2;
  if (need > capacity) return StatusMemory;
  uint32_t n = 0;
  memcpy(buffer, verb, verbLength);
  n += verbLength;
  if (separate) buffer[n++] = ' ';
  if (argument && argumentLength) {
    memcpy(buffer + n, argument, argumentLength);
    n += argumentLength;
  }
  buffer[n++] = 13;
  buffer[n++] = 10;
  return c.stream->SendAll(c.callState, c.idle, buffer, n, c.timeout);
}

Status ReadStatusLine(const LineConversation& c, uint8_t* keep, uint32_t keepCapacity,
                      uint8_t* scratch, uint32_t scratchCapacity, uint32_t* count) {
  *count = 0;
  bool lineEnded = false;
  bool afterCr = false;
  for (;;) {
    if (lineEnded) {
      bool pending = false;
      if (Status s = c.stream->HasPendingData(c.callState, nullptr, &pending)) return s;
      if (!pending) return 0;
    }
    if (Status s = c.stream->WaitReadable(c.callState, c.idle, c.timeout)) return s;
    uint8_t* into = *count < keepCapacity ? keep + *count : scratch;
    uint32_t room = *count < keepCapacity ? keepCapacity - *count : scratchCapacity;
    uint32_t got = 0;
    if (Status s = c.stream->Receive(c.callState, c.idle, into, room, &got, nullptr, c.timeout))
      return s;
    for (uint32_t i = 0; i < got && !lineEnded; i++) {
      if (afterCr && into[i] == 10) lineEnded = true;
      afterCr = into[i] == 13;
    }
    if (into != scratch) *count += got;
  }
}

void ScanReplyBytes(ReplyScan* scan, const uint8_t* bytes, uint32_t length) {
  for (uint32_t i = 0; i < length && !scan->complete; i++) {
    uint8_t b = bytes[i];
    if (scan->atLineStart) {
      scan->atLineStart = false;
      scan->inDigits = true;
      scan->digitCount = 0;
      scan->lineCode = 0;
    }
    if (scan->inDigits) {
      if (b >= '0' && b <= '9' && scan->digitCount < 7) {
        scan->lineCode = scan->lineCode * 10 + (b - '0');
        scan->digitCount++;
        continue;
      }
      scan->inDigits = false;
      if (scan->digitCount > 0) {
        if (scan->firstLine) {
          scan->code = scan->lineCode;
          scan->continuation = b == '-';
        } else if (scan->lineCode == scan->code) {
          scan->continuation = b == '-';
        }
      }
      scan->firstLine = false;
    }
    if (scan->afterCr && b == 10) {
      scan->afterCr = false;
      if (scan->continuation)
        scan->atLineStart = true;
      else
        scan->complete = true;
      continue;
    }
    scan->afterCr = b == 13;
  }
}

Status ReadNumberedReply(const LineConversation& c, uint8_t* buffer, uint32_t capacity,
                         int32_t* code) {
  *code = 0;
  ReplyScan scan;
  for (;;) {
    if (Status s = c.stream->WaitReadable(c.callState, c.idle, c.timeout)) return s;
    uint32_t got = 0;
    if (Status s = c.stream->Receive(c.callState, c.idle, buffer, capacity, &got, nullptr,
                                     c.timeout))
      return s;
    ScanReplyBytes(&scan, buffer, got);
    bool pending = false;
    if (Status s = c.stream->HasPendingData(c.callState, nullptr, &pending)) return s;
    if (scan.complete && !pending) break;
  }
  *code = scan.code;
  return 0;
}

}  // namespace corvid
