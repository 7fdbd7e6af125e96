// The line conversation that the mail and file-transfer clients share: a command line out, a
// status line or a numbered reply back, over one stream with the caller's call state, idle
// routine and timeout. The idle routine runs in every wait; the check whether more bytes are
// waiting is an instant look that does not idle, or each exchange would sleep one idle pace.
#pragma once

#include <cstdint>

#include "plugins/corvid/net/net_stream.h"

namespace corvid {

struct LineConversation {
  NetStream* stream;
  CallState* callState;
  IdleProc idle;
  uint16_t timeout;  // each wait, and the whole of one reply (0: the longest, 65535 s)
};

// What one reply may hold before it is taken for a server that never ends its line: a line,
// and all the lines of a numbered reply together.
constexpr uint32_t kMaxReplyLine = 8192;
constexpr uint32_t kMaxReplyTotal = 65536;

// Statuses of the conversation: a reply too long or never ended, and a command argument that
// holds a byte no command line may carry.
enum : Status {
  StatusBadReply = 10032,
  StatusBadArgument = -50,
};

// True when the bytes hold CR, LF or NUL, which would end or cut a protocol line.
bool HasLineBreakOrNul(const uint8_t* bytes, uint32_t length);

// Sends `verb`, then (when `separate`) one space, then `argumentLength` bytes of `argument`
// (null: none), then CR LF. The line is built in `buffer`; one that would not fit is refused
// with the memory status, and a verb or argument holding CR, LF or NUL with StatusBadArgument,
// before anything is sent.
Status SendCommandLine(const LineConversation& c, const uint8_t* verb, uint32_t verbLength,
                       bool separate, const uint8_t* argument, uint32_t argumentLength,
                       uint8_t* buffer, uint32_t capacity);

// Receives until CR LF has come and nothing more is waiting. The first `keepCapacity` bytes go to
// `keep`; the rest is received into `scratch` and dropped. `*count` is the number kept. A line
// longer than kMaxReplyLine answers StatusBadReply; one not ended within the timeout answers
// StatusTimedOut, however the bytes trickle in.
Status ReadStatusLine(const LineConversation& c, uint8_t* keep, uint32_t keepCapacity,
                      uint8_t* scratch, uint32_t scratchCapacity, uint32_t* count);

// The scan over a numbered reply (three-digit codes, "-" after the code on every line but the
// last): fed any number of pieces, it tells when the reply is complete and its code.
struct ReplyScan {
  bool atLineStart = true;
  bool inDigits = false;
  bool afterCr = false;
  bool firstLine = true;
  bool continuation = false;
  bool complete = false;
  int32_t digitCount = 0;
  int32_t lineCode = 0;
  int32_t code = 0;  // 0 while no line had digits
  uint32_t lineLength = 0;
  uint32_t total = 0;
  bool tooLong = false;  // a line past kMaxReplyLine, or the reply past kMaxReplyTotal
};
void ScanReplyBytes(ReplyScan* scan, const uint8_t* bytes, uint32_t length);

// Receives pieces into `buffer` until a complete reply has come and nothing more is waiting;
// `*code` is its code, 0 when no line had one. The same bounds as ReadStatusLine apply.
Status ReadNumberedReply(const LineConversation& c, uint8_t* buffer, uint32_t capacity,
                         int32_t* code);

}  // namespace corvid
