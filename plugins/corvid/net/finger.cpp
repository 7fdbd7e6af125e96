// The finger client: one query line to port 79, then everything the server sends until it
// closes, with its CR LF line ends folded to CR.
#include "plugins/corvid/net/finger.h"

#include <cstring>
#include <vector>

#include "host/mantlet/memory.h"
#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/net/line_protocol.h"
#include "plugins/corvid/net/names.h"
#include "plugins/corvid/strings.h"
#include "plugins/corvid/net/tcp_stream.h"

namespace corvid {

namespace {

constexpr int32_t kChunk = 1024;


// The exchange itself; `answer` holds the bytes received so far.
Status fingerExchange(const ToolkitContext* context, const uint8_t* host, const uint8_t* query,
                      std::vector<uint8_t>* answer) {
  uint16_t timeout = uint16_t(context->timeoutSeconds);
  uint32_t address = 0;
  if (Status s = ResolveHostName(host, &address)) return s;
  Status s;
  TcpStream* stream = NewTcpStream(&s);
  if (!stream) return s;
  CallState cs{nullptr};
  s = stream->Connect(&cs, IdleRoutine, address, kFingerPort, timeout);
  if (!s) {
    uint8_t line[255 + 2];
    memcpy(line, query + 1, query[0]);
    line[query[0]] = 13;
    line[query[0] + 1] = 10;
    s = stream->SendAll(&cs, IdleRoutine, line, uint32_t(query[0] + 2), timeout);
  }
  int32_t used = 0;
  answer->resize(kChunk);
  while (!s && used < kFingerReadLimit) {
    s = stream->WaitReadable(&cs, IdleRoutine, timeout);
    if (s) break;
    uint32_t got = 0;
    bool closed = false;
    int32_t room = int32_t(answer->size()) - used;
    if (room > kFingerReadLimit - used) room = kFingerReadLimit - used;
    s = stream->Receive(&cs, IdleRoutine, answer->data() + used, uint32_t(room), &got, &closed,
                        timeout);
    if (s) {
      if (s == StatusPeerClosed && closed) s = 0;
      break;
    }
    used += int32_t(got);
    if (int32_t(answer->size()) - used < kChunk) answer->resize(answer->size() + kChunk);
  }
  answer->resize(size_t(used));
  stream->Shutdown(nullptr, nullptr, false);  // the answer is in; how the close goes is not
  delete stream;
  return s;
}

}  // namespace

Status CommandFinger(ToolkitContext* context, void** params, ResultCell*) {
  const uint8_t* host = static_cast<const uint8_t*>(params[0]);
  const uint8_t* query = static_cast<const uint8_t*>(params[1]);
  TextValue* text = static_cast<TextValue*>(params[2]);

  // The answer gathers in a buffer of our own: host code run from the idle routine may change
  // the text's variable while we wait.
  std::vector<uint8_t> answer;
  // The query is one line: a break or a zero byte in it would end it early.
  Status s = HasLineBreakOrNul(query + 1, query[0]) ? Status(StatusBadArgument)
                                                     : fingerExchange(context, host, query, &answer);
  int32_t length = 0;
  if (!s) {
    length = CrLfToCr(answer.data(), int32_t(answer.size()));
    if (length > kFingerTextMaximum) {
      length = kFingerTextMaximum;
      s = StatusTextTooLong;
    }
  }
  if (Status m = SetTextBytes(text, answer.data(), length)) {
    SetTextBytes(text, nullptr, 0);
    text->length = 0;
    return (s && s != StatusTextTooLong) ? s : m;
  }
  return s;
}

}  // namespace corvid
