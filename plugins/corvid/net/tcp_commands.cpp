// Commands 3 to 8: raw TCP streams for host code. Every wait uses the idle routine and a call
// state without progress window.
#include <cstring>
#include <vector>

#include "host/mantlet/memory.h"
#include "plugins/corvid/strings.h"
#include "plugins/corvid/commands.h"
#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/net/names.h"
#include "plugins/corvid/net/tcp_stream.h"

namespace corvid {

namespace {

constexpr int32_t kMaxText = 32767;

uint16_t timeoutOf(const ToolkitContext* c) { return uint16_t(c->timeoutSeconds); }


// The downcast holds because every ObjectUse here is made for ObjectKind::TcpStream; callers must
// test the use for emptiness before they come here.
TcpStream* streamOf(const ObjectUse& use) { return static_cast<TcpStream*>(use.get()); }

}  // namespace

// The reference is zeroed before anything can fail, so host code sees 0 after each error return.
// Until RegisterObject takes the stream, this function owns it.
Status CommandTcpOpen(ToolkitContext* context, void** params, ResultCell*) {
  const uint8_t* host = static_cast<const uint8_t*>(params[0]);
  // Host code passes the port as a signed 16-bit value, so ports above 32767 arrive negative:
  // -15536 becomes 50000.
  uint16_t port = uint16_t(*static_cast<int16_t*>(params[1]));
  int32_t* ref = static_cast<int32_t*>(params[2]);
  *ref = 0;
  uint32_t address;
  if (Status s = ResolveHostName(host, &address)) return s;
  Status s;
  TcpStream* stream = NewTcpStream(&s);
  if (!stream) return s;
  CallState cs{nullptr};
  s = stream->Connect(&cs, IdleRoutine, address, port, timeoutOf(context));
  if (s) {
    // The stream is not registered yet, so nobody else holds it, and its destructor closes the
    // socket.
    delete stream;
    return s;
  }
  *ref = RegisterObject(stream);
  return 0;
}

Status CommandTcpClose(ToolkitContext*, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  TcpStream* stream = static_cast<TcpStream*>(FindObject(*ref, ObjectKind::TcpStream));
  if (!stream) return StatusNotAnObject;
  // Ends only the sending side. It also clears `connected`, so a later Close does not shut the
  // socket down a second time.
  stream->Shutdown(nullptr, nullptr, false);  // its status does not matter here
  ReleaseObject(*ref);
  *ref = 0;
  return 0;
}

Status CommandTcpSend(ToolkitContext* context, void** params, ResultCell*) {
  ObjectUse use(*static_cast<int32_t*>(params[0]), ObjectKind::TcpStream);
  if (!use) return StatusNotAnObject;
  const TextValue* text = static_cast<const TextValue*>(params[1]);
  if (text->length <= 0 || !text->handle) return 0;
  int32_t n = text->length;
  // The stated length is held to the size of the block, so the copy below cannot read beyond it.
  if (n > GetRelocatableBlockSize(text->handle)) n = GetRelocatableBlockSize(text->handle);
  // A copy: the idle routine may run host code that changes the text while we send.
  const uint8_t* bytes = static_cast<const uint8_t*>(BlockData(text->handle));
  std::vector<uint8_t> copy(bytes, bytes + n);
  CallState cs{nullptr};
  return streamOf(use)->SendAll(&cs, IdleRoutine, copy.data(), uint32_t(n), timeoutOf(context));
}

// Collects what has already arrived and does not wait for a first byte: with nothing pending the
// text becomes empty and the status is 0.
Status CommandTcpReceive(ToolkitContext* context, void** params, ResultCell*) {
  TextValue* text = static_cast<TextValue*>(params[1]);
  ObjectUse use(*static_cast<int32_t*>(params[0]), ObjectKind::TcpStream);
  if (!use) {
    text->length = 0;
    return StatusNotAnObject;
  }
  TcpStream* stream = streamOf(use);
  CallState cs{nullptr};
  bool pending = false;
  Status s = stream->HasPendingData(&cs, IdleRoutine, &pending);
  std::vector<uint8_t> buffer;
  int32_t used = 0;
  if (!s && pending) {
    int32_t capacity = 2048;
    buffer.resize(size_t(capacity));
    while (!s && pending) {
      // Keeps at least 256 bytes free by growing in steps of 2048: at 1800 used of 2048, 248 are
      // free and the capacity becomes 4096. The last step, from 30720, stops at 32767. There the
      // room may shrink below 256 but not to zero, because the loop ends once the buffer is full.
      if (capacity - used < 256) {
        capacity = capacity + 2048 > kMaxText ? kMaxText : capacity + 2048;
        buffer.resize(size_t(capacity));
      }
      uint32_t got = 0;
      bool closed = false;
      s = stream->Receive(&cs, IdleRoutine, buffer.data() + used, uint32_t(capacity - used), &got,
                          &closed, timeoutOf(context));
      // The peer's close ends the collection without an error, so bytes read in earlier rounds
      // still reach the caller.
      if (s == StatusPeerClosed && closed) {
        s = 0;
        break;
      }
      if (s) break;
      used += int32_t(got);
      if (used > kMaxText - 1) {
        used = kMaxText;
        break;
      }
      s = stream->HasPendingData(&cs, IdleRoutine, &pending);
    }
  }
  // Any other failure drops the bytes collected so far; the text is then set empty and the failure
  // is returned ahead of one from SetTextBytes.
  if (s) used = 0;
  if (Status m = SetTextBytes(text, buffer.data(), used)) {
    text->length = 0;
    return s ? s : m;
  }
  return s;
}

Status CommandTcpListen(ToolkitContext* context, void** params, ResultCell*) {
  const uint8_t* host = static_cast<const uint8_t*>(params[0]);
  uint16_t remotePort = uint16_t(*static_cast<int16_t*>(params[1]));
  int16_t* localPort = static_cast<int16_t*>(params[2]);
  int16_t timeoutParam = *static_cast<int16_t*>(params[3]);
  int32_t* ref = static_cast<int32_t*>(params[4]);
  *ref = 0;
  uint32_t remote = 0;
  // Without a host name `remote` stays 0, which Accept takes as any address.
  if (host[0] > 0) {
    if (Status s = ResolveHostName(host, &remote)) return s;
  }
  Status s;
  TcpStream* stream = NewTcpStream(&s);
  if (!stream) return s;
  int16_t entryPort = *localPort;
  // Only a negative timeout selects the toolkit's default. Zero is passed on, and Accept turns it
  // into 65535 seconds.
  uint16_t timeout = uint16_t(timeoutParam < 0 ? context->timeoutSeconds : timeoutParam);
  // The chosen port goes back to host code before the wait, so code run from the idle routine
  // can tell the peer where to connect.
  uint16_t port = uint16_t(entryPort);
  CallState cs{nullptr};
  s = stream->Listen(&cs, IdleRoutine, remote, remotePort, &port, timeout);
  if (!s) {
    *localPort = int16_t(port);
    s = stream->Accept(&cs, IdleRoutine, timeout);
  }
  if (s) {
    // A failed wait undoes everything: the stream goes, and the caller's port variable gets its
    // entry value back even if a chosen port was already published.
    stream->Shutdown(nullptr, nullptr, true);
    delete stream;
    *localPort = entryPort;
    return s;
  }
  *ref = RegisterObject(stream);
  return 0;
}

Status CommandTcpState(ToolkitContext*, void** params, ResultCell*) {
  int16_t* state = static_cast<int16_t*>(params[1]);
  ObjectUse use(*static_cast<int32_t*>(params[0]), ObjectKind::TcpStream);
  if (!use) {
    *state = -1;
    return StatusNotAnObject;
  }
  CallState cs{nullptr};
  int16_t st;
  // GetState leaves 255 in `st` on failure; host code gets -1 for that, 8 for an open stream and 0
  // for one the peer has ended.
  Status s = streamOf(use)->GetState(&cs, IdleRoutine, &st);
  *state = s ? -1 : (st == 8 ? 8 : 0);
  return s;
}

}  // namespace corvid
