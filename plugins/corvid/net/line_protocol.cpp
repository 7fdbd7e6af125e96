// The shared line conversation. Every wait goes through the stream, so the timeout, the idle
// routine and cancellation apply to each one.
#include "plugins/corvid/net/line_protocol.h"

#include <cstring>

namespace corvid {

namespace {

// The end of one reply's time: the conversation's timeout from now.
uint32_t replyDeadline(const LineConversation& c) {
  // With a timeout of 0 this is 65,535,000 ms ahead, still well within the signed 32-bit range
  // that the comparisons below rely on.
  return ClockMillis() + uint32_t(c.timeout == 0 ? 65535 : c.timeout) * 1000;
}

// The signed difference keeps this right when the clock wraps: at 0xFFFFFFF0 with a deadline of 5
// it is -21, so the time has not passed.
bool passed(uint32_t deadline) { return int32_t(ClockMillis() - deadline) > 0; }

// The wait for the next piece: the timeout, or what is left of the reply's time when that is
// less (whole seconds, at least 1). A timeout of 0 is passed on as it is.
uint16_t waitFor(const LineConversation& c, uint32_t deadline) {
  if (c.timeout == 0) return 0;
  int32_t left = int32_t(deadline - ClockMillis());
  // At least 1, because 0 would stand for the longest wait.
  if (left <= 0) return 1;
  // Rounded up: 2500 ms left gives 3 seconds, or the timeout if that is less.
  uint32_t seconds = (uint32_t(left) + 999) / 1000;
  return uint16_t(seconds < c.timeout ? seconds : c.timeout);
}

}  // namespace

bool HasLineBreakOrNul(const uint8_t* bytes, uint32_t length) {
  for (uint32_t i = 0; i < length; i++)
    if (bytes[i] == 13 || bytes[i] == 10 || bytes[i] == 0) return true;
  return false;
}

Status SendCommandLine(const LineConversation& c, const uint8_t* verb, uint32_t verbLength,
                       bool separate, const uint8_t* argument, uint32_t argumentLength,
                       uint8_t* buffer, uint32_t capacity) {
  // Summed in 64 bits so that large lengths cannot wrap past the capacity check. The 2 is for CR
  // LF.
  uint64_t need = uint64_t(verbLength) + (separate ? 1 : 0) + (argument ? argumentLength : 0) + 2;
  if (need > capacity) return StatusMemory;
  // The line ends where we say: a break inside would start a command of someone else's.
  if (HasLineBreakOrNul(verb, verbLength)) return StatusBadArgument;
  if (argument && HasLineBreakOrNul(argument, argumentLength)) return StatusBadArgument;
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
  uint32_t lineLength = 0;
  uint64_t total = 0;
  uint32_t deadline = replyDeadline(c);
  for (;;) {
    if (lineEnded) {
      // Once the line has ended, only bytes already waiting are drained, so they are not taken for
      // the start of the next reply. The null idle routine makes this an instant look.
      bool pending = false;
      if (Status s = c.stream->HasPendingData(c.callState, nullptr, &pending)) return s;
      if (!pending) return 0;
    } else if (passed(deadline)) {
      return StatusTimedOut;
    }
    uint16_t wait = lineEnded ? c.timeout : waitFor(c, deadline);
    if (Status s = c.stream->WaitReadable(c.callState, c.idle, wait)) return s;
    // When `keep` is full, pieces land in `scratch`, each over the last. The two must be different
    // buffers, since the comparison with `scratch` below decides whether the bytes are counted as
    // kept.
    uint8_t* into = *count < keepCapacity ? keep + *count : scratch;
    uint32_t room = *count < keepCapacity ? keepCapacity - *count : scratchCapacity;
    uint32_t got = 0;
    if (Status s = c.stream->Receive(c.callState, c.idle, into, room, &got, nullptr, c.timeout))
      return s;
    for (uint32_t i = 0; i < got && !lineEnded; i++) {
      // `afterCr` outlives the piece, so a CR and LF that arrive in separate receives still end
      // the line. A lone LF does not.
      if (afterCr && into[i] == 10) lineEnded = true;
      afterCr = into[i] == 13;
      if (++lineLength > kMaxReplyLine) return StatusBadReply;
    }
    // Bytes that keep coming after the line are no reply either.
    total += got;
    if (total > kMaxReplyTotal) return StatusBadReply;
    if (into != scratch) *count += got;
  }
}

// Can be fed pieces cut anywhere, as its whole state is in `scan`. "250-a" CR LF "250 b" CR LF
// completes at the second LF with code 250. Bytes after completion are ignored.
void ScanReplyBytes(ReplyScan* scan, const uint8_t* bytes, uint32_t length) {
  for (uint32_t i = 0; i < length && !scan->complete; i++) {
    uint8_t b = bytes[i];
    if (++scan->lineLength > kMaxReplyLine || ++scan->total > kMaxReplyTotal) {
      scan->tooLong = true;
      return;
    }
    if (scan->atLineStart) {
      scan->atLineStart = false;
      scan->inDigits = true;
      scan->digitCount = 0;
      scan->lineCode = 0;
    }
    if (scan->inDigits) {
      // Seven digits at most keep the code within 32 bits; an eighth ends the number like any
      // other byte.
      if (b >= '0' && b <= '9' && scan->digitCount < 7) {
        scan->lineCode = scan->lineCode * 10 + (b - '0');
        scan->digitCount++;
        continue;
      }
      scan->inDigits = false;
      if (scan->digitCount > 0) {
        // The first line fixes the code. A later line changes `continuation` only if it repeats
        // that code, so text lines and other numbers inside a reply do not end it. A first line
        // without digits leaves code 0 and ends the reply at its CR LF.
        if (scan->firstLine) {
          scan->code = scan->lineCode;
          scan->continuation = b == '-';
        } else if (scan->lineCode == scan->code) {
          scan->continuation = b == '-';
        }
      }
      scan->firstLine = false;
    }
    // The byte that ended the digits reaches this test too, so a bare "250" CR LF is recognised.
    if (scan->afterCr && b == 10) {
      scan->afterCr = false;
      scan->lineLength = 0;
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
  uint64_t total = 0;
  uint32_t deadline = replyDeadline(c);
  for (;;) {
    // The deadline bounds the reply itself; after completion the loop just drains what is waiting,
    // with kMaxReplyTotal as its limit.
    if (!scan.complete && passed(deadline)) return StatusTimedOut;
    uint16_t wait = scan.complete ? c.timeout : waitFor(c, deadline);
    if (Status s = c.stream->WaitReadable(c.callState, c.idle, wait)) return s;
    uint32_t got = 0;
    if (Status s = c.stream->Receive(c.callState, c.idle, buffer, capacity, &got, nullptr,
                                     c.timeout))
      return s;
    // The buffer is reused for each piece, so a long reply needs no more room, but its text is not
    // preserved for the caller.
    ScanReplyBytes(&scan, buffer, got);
    total += got;
    if (scan.tooLong || total > kMaxReplyTotal) return StatusBadReply;
    bool pending = false;
    if (Status s = c.stream->HasPendingData(c.callState, nullptr, &pending)) return s;
    if (scan.complete && !pending) break;
  }
  *code = scan.code;
  return 0;
}

}  // namespace corvid
