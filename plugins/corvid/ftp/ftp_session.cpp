// The FTP control connection: commands out through the shared line conversation, numbered
// replies in, with the whole of one reply under one deadline and one length bound.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include "plugins/corvid/ftp/ftp_session.h"

#include <cstdio>
#include <cstring>

#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/mail/pop3_session.h"
#include "plugins/corvid/net/line_protocol.h"
#include "plugins/corvid/strings.h"

namespace corvid {

namespace ws = winsock;

namespace {

// Runs one FTP command at a time on the session's control stream. FtpSendCommand checks and sends
// the line, FtpReadReply feeds the answer to ScanFtpReplyByte, and FtpCheckReply turns the code
// into 0, 331 or an error status. FtpConnect has to succeed first, because the command path uses
// session->control without testing it. A caller that wants the reply's text points captureBuffer
// at its own memory for the length of the command and clears it afterwards. The data side uses the
// same calls and reads a transfer's closing reply with FtpReadReply itself.
constexpr int16_t kListFtpVerbs = 15017;

// The verbs as the resource file has them, for when the list cannot be read.
const char* fallbackVerb(int16_t item) {
  switch (item) {
    case kFtpUser: return "USER";
    case kFtpPass: return "PASS";
    case kFtpCwd: return "CWD";
    case kFtpQuit: return "QUIT";
    case kFtpPortVerb: return "PORT";
    case kFtpType: return "TYPE";
    case kFtpRetr: return "RETR";
    case kFtpStor: return "STOR";
    case kFtpDele: return "DELE";
    case kFtpRmd: return "RMD";
    case kFtpMkd: return "MKD";
    case kFtpPwd: return "PWD";
    case kFtpList: return "LIST";
    case kFtpNoop: return "NOOP";
    case kFtpMacb: return "MACB";
    default: return "";
  }
}

// Zero or a negative timeout becomes 65535 seconds. That is 65,535,000 ms, which fits in 32 bits
// and stays far below the half range that passed() can tell apart.
uint32_t deadlineAfter(int16_t seconds) {
  uint32_t s = seconds <= 0 ? 65535u : uint32_t(seconds);
  return ClockMillis() + s * 1000u;
}

// The signed difference keeps the test right when the 32-bit clock wraps between setting the
// deadline and checking it; a plain >= would not.
bool passed(uint32_t deadline) { return int32_t(ClockMillis() - deadline) >= 0; }

uint16_t waitTimeout(const FtpSession* s) {
  return s->timeoutSeconds <= 0 ? 65535 : uint16_t(s->timeoutSeconds);
}

}  // namespace

// Example: "220-Hi", CR LF, "220 ok", CR LF. The '-' after the first 220 sets multiLine, so the
// first CR LF only starts a new line; the space after the second 220 clears it, and the next CR LF
// finishes. A finished scan takes no more bytes until a fresh FtpReplyScan is used.
bool ScanFtpReplyByte(FtpReplyScan* scan, uint8_t b) {
  if (scan->finished) return true;
  if (scan->atLineStart) {
    scan->atLineStart = false;
    scan->collecting = true;
    scan->digits = 0;
    scan->lineCode = 0;
  }
  if (scan->collecting) {
    // Seven digits at most keep lineCode within int32_t; an eighth ends the number like any other
    // character.
    if (b >= '0' && b <= '9' && scan->digits < 7) {
      scan->lineCode = scan->lineCode * 10 + (b - '0');
      scan->digits++;
      return false;
    }
    // The byte that ends the number falls through to the line-end test below, so a bare "220"
    // followed by CR LF is recognised too.
    scan->collecting = false;
    if (scan->digits > 0) {
      if (scan->code == 0) {
        scan->code = scan->lineCode;
        scan->multiLine = b == '-';
      } else if (scan->lineCode == scan->code) {
        scan->multiLine = b == '-';
      }
    }
  }
  // Only LF straight after CR ends a line. A lone LF, or a CR followed by something else, is part
  // of the text.
  if (scan->afterCr && b == 10) {
    scan->afterCr = false;
    if (scan->multiLine || scan->code == 0) {
      scan->atLineStart = true;  // a line without a code before the first one is skipped
      return false;
    }
    scan->finished = true;
    return true;
  }
  scan->afterCr = b == 13;
  return false;
}

FtpSession::FtpSession()
    : RegisteredObject(ObjectKind::FtpSession),
      verbsId(MappedResourceNumber(FourCC("STR#"), kListFtpVerbs)) {
  // The early array needs no clearing, since earlyLength starts at 0 and tells how much of it is
  // valid.
  memset(buffer, 0, sizeof buffer);
}

FtpSession::~FtpSession() {
  // QUIT needs the control stream, so it goes out before the delete. It waits for its reply, so
  // destroying a logged-in session can take as long as the timeout.
  if (loggedIn) FtpLogout(this);
  delete control;
  WipeBytes(buffer, sizeof buffer);
}

void FtpSession::begin(int16_t timeout) {
  timeoutSeconds = timeout;
  progress = nullptr;
  callState.progress = nullptr;
  // Lets the host breathe; its answer does not stop the operation. With the control socket
  // registered the call ends as soon as the connection can take a command.
  if (control)
    control->IdleStep(2, &callState, IdleRoutine);
  else
    IdleRoutine(&callState);
}

bool FtpArgumentUnsafe(const uint8_t* bytes, uint32_t length) {
  return HasLineBreakOrNul(bytes, length);
}

Status FtpConnect(FtpSession* session, uint32_t address, int16_t timeout) {
  session->timeoutSeconds = timeout;
  Status s = 0;
  // From here the session owns the stream. The error returns below leave it in place for the
  // destructor to delete.
  session->control = NewTcpStream(&s);
  if (!session->control) return s ? s : Status(StatusMemory);
  s = session->control->Connect(&session->callState, IdleRoutine, address, kFtpControlPort,
                                waitTimeout(session));
  if (s) return s;
  ws::sockaddr_in peer{};
  int length = sizeof peer;
  // The data side passes serverAddress to Listen as the peer to accept, so it is taken from the
  // live connection. If the lookup fails, the field keeps its old value.
  if (ws::getpeername(session->control->socket, reinterpret_cast<ws::sockaddr*>(&peer), &length) == 0)
    session->serverAddress = ws::ntohl(peer.sin_addr.s_addr);
  int32_t code = 0;
  if ((s = FtpReadReply(session, &code))) return s;
  if (code != 220) return FtpReplyStatus(code);
  return 0;
}

bool FtpIsConnected(FtpSession* session) {
  int16_t state = 0;
  // Bytes still waiting in early count as connected, so a kept reply can be read. In the failing
  // case loggedIn is cleared, which lets FtpLogin run again and stops the destructor from sending
  // QUIT.
  if (session->control && session->control->GetState(nullptr, nullptr, &state) == 0 &&
      (state == 8 || session->earlyLength > 0))
    return true;
  session->loggedIn = false;
  return false;
}

Status FtpReplyStatus(int32_t code) {
  // The position in this table is the status: 421 gives 10047, 500 gives 10053, 553 gives 10063.
  // Inserting or reordering entries would shift the statuses, and macBinaryMode in the transfer
  // code tests for 10053 and 10055 by number.
  static const int32_t kCodes[] = {421, 425, 426, 450, 451, 452, 500, 501, 502,
                                   503, 504, 530, 532, 550, 551, 552, 553};
  for (int i = 0; i < 17; i++)
    if (kCodes[i] == code) return Status(10047 + i);
  return StatusFtpUnexpected;
}

Status FtpCheckReply(int16_t item, int32_t code) {
  if (code == 0) return StatusFtpUnexpected;
  bool ok = false;
  switch (item) {
    case kFtpUser: ok = code == 230; break;
    case kFtpPass: ok = code == 230; break;
    case kFtpCwd: ok = code == 250; break;
    case kFtpQuit: ok = code == 221; break;
    case kFtpPortVerb: case kFtpType: case kFtpNoop: case kFtpMacb: ok = code == 200; break;
    // Success here means only that the transfer may start. The closing 226 or 250 is a separate
    // reply, read after the data connection is done.
    case kFtpRetr: case kFtpStor: case kFtpList: case 17: case 28: ok = code == 125 || code == 150; break;
    case kFtpDele: case kFtpRmd: ok = code == 250; break;
    case kFtpMkd: case kFtpPwd: ok = code == 257; break;
    default: break;
  }
  if (ok) return 0;
  // 331 is passed on as a status of its own, which FtpLogin takes as the request for a password.
  if (item == kFtpUser && code == 331) return 331;
  return FtpReplyStatus(code);
}

Status FtpReadReply(FtpSession* session, int32_t* code) {
  *code = 0;
  // Each reply overwrites the captured one before it, so after USER and PASS the capture holds the
  // answer to PASS.
  session->captureLength = 0;
  FtpReplyScan scan;
  uint32_t total = 0;
  // Set once for the whole reply and checked before each network read, so a server that trickles
  // single bytes cannot keep extending the wait.
  uint32_t deadline = deadlineAfter(session->timeoutSeconds);
  for (;;) {
    uint32_t got = 0;
    // Kept bytes are used before the network is touched. If 150 and 226 arrived together, the call
    // that returned 150 left the 226 here, and waiting for more input could time out.
    if (session->earlyLength > 0) {
      got = session->earlyLength;
      memcpy(session->buffer, session->early, got);
      session->earlyLength = 0;
    } else {
      if (passed(deadline)) return StatusTimedOut;
      Status s = session->control->WaitReadable(&session->callState, IdleRoutine,
                                                waitTimeout(session));
      if (!s)
        s = session->control->Receive(&session->callState, IdleRoutine, session->buffer,
                                      kFtpBufferSize, &got, nullptr, waitTimeout(session));
      if (s) return s;
    }
    uint32_t used = 0;
    while (used < got && !scan.finished) ScanFtpReplyByte(&scan, session->buffer[used++]);
    // A reply longer than the capture buffer is cut there, but scanning goes on to its real end so
    // the next reply starts in the right place.
    if (session->captureBuffer && session->captureLength < session->captureCapacity) {
      uint32_t n = used;
      if (n > session->captureCapacity - session->captureLength)
        n = session->captureCapacity - session->captureLength;
      memcpy(session->captureBuffer + session->captureLength, session->buffer, n);
      session->captureLength += n;
    }
    // What came behind the reply is the start of the next one: kept, never dropped.
    if (used < got) {
      // The remainder always fits, as both arrays have kFtpBufferSize bytes, and early was already
      // emptied if this block came from it.
      memcpy(session->early, session->buffer + used, got - used);
      session->earlyLength = got - used;
    }
    total += used;
    if (scan.finished) break;
    if (total > kFtpMaxReply) return StatusFtpUnexpected;
  }
  *code = scan.code;
  return 0;
}

Status FtpSendCommand(FtpSession* session, int16_t item, const uint8_t* argument, uint32_t length) {
  uint8_t verb[256];
  ReadListItem(kListFtpVerbs, item, verb);
  // List items carry their length in the first byte; the fallback is put into the same form.
  if (verb[0] == 0) {
    const char* v = fallbackVerb(item);
    verb[0] = uint8_t(strlen(v));
    memcpy(verb + 1, v, verb[0]);
  }
  // Checked before anything is sent, since a line break inside a path or password would make the
  // server see a second command.
  if (argument && FtpArgumentUnsafe(argument, length)) return StatusFtpBadArgument;
  // An argument given without bytes is one space, which keeps the line well-formed.
  static const uint8_t kSpace = ' ';
  const uint8_t* bytes = length > 0 ? (argument ? argument : &kSpace) : nullptr;
  uint32_t count = length > 0 ? (argument ? length : 1) : 0;
  // Counts the verb, a separating space, the argument and CR LF. For CWD that leaves 2048 - 3 - 1
  // - 2 = 2042 bytes of argument.
  if (verb[0] + 1 + count + 2 > kFtpBufferSize) return StatusFtpBadArgument;
  if (session->progress) SetProgressMessageItem(session->progress, 4);
  LineConversation c{session->control, &session->callState, IdleRoutine, waitTimeout(session)};
  uint8_t line[kFtpBufferSize];
  Status s = SendCommandLine(c, verb + 1, verb[0], length > 0, bytes, count, line, sizeof line);
  // Wiped before the status is looked at, so the password leaves the stack buffer even when
  // sending failed.
  if (item == kFtpPass) WipeBytes(line, sizeof line);
  if (s) return s;
  if (session->progress) SetProgressMessageItem(session->progress, 5);
  int32_t code = 0;
  if ((s = FtpReadReply(session, &code))) return s;
  return FtpCheckReply(item, code);
}

Status FtpSendCommandC(FtpSession* session, int16_t item, const char* argument) {
  // Null and "" both give length 0, which sends the bare verb without a space.
  uint32_t n = argument ? uint32_t(strlen(argument)) : 0;
  return FtpSendCommand(session, item, reinterpret_cast<const uint8_t*>(argument), n);
}

uint32_t CopyReplyText(const uint8_t* reply, uint32_t length, uint8_t* out, uint32_t capacity) {
  uint32_t n = 0;
  uint32_t i = 0;
  while (i < length) {
    uint32_t end = i;
    while (end < length && reply[end] != 10) end++;
    uint32_t lineEnd = end;  // the LF goes
    uint32_t j = i;
    // "230-Hi", CR LF, "230 Ok", CR LF becomes "Hi", CR, "Ok", CR: the number and one separator
    // go, and so does each LF. Lines without a leading digit lose only their indentation, and an
    // empty one keeps its CR.
    if (j < lineEnd && reply[j] >= '0' && reply[j] <= '9') {
      while (j < lineEnd && !(reply[j] == ' ' || reply[j] < 32 || reply[j] == '-')) j++;
      if (j < lineEnd) j++;
    } else {
      while (j < lineEnd && (reply[j] == ' ' || (reply[j] < 32 && reply[j] != 13))) j++;
    }
    for (; j < lineEnd && n < capacity; j++) out[n++] = reply[j];
    i = end < length ? end + 1 : end;
  }
  return n;
}

Status FtpLogin(FtpSession* session, const char* user, const char* password, uint8_t* replyText,
                uint32_t capacity, uint32_t* replyLength) {
  if (replyLength) *replyLength = 0;
  if (session->loggedIn) return StatusFtpAlreadyLoggedIn;
  uint8_t* capture = new (std::nothrow) uint8_t[kFtpMaxReply];
  if (!capture) return StatusMemory;
  session->captureBuffer = capture;
  session->captureCapacity = kFtpMaxReply;
  Status s = FtpSendCommand(session, kFtpUser,
                            user[0] ? reinterpret_cast<const uint8_t*>(user) : nullptr,
                            user[0] ? uint32_t(strlen(user)) : 1);
  // A server that answers USER with 230 gets no PASS, and the login is complete.
  if (s == 331)
    s = FtpSendCommand(session, kFtpPass, password[0] ? reinterpret_cast<const uint8_t*>(password) : nullptr,
                       password[0] ? uint32_t(strlen(password)) : 1);
  // Has to be cleared before the capture is freed, or the next reply would be written into
  // released memory.
  session->captureBuffer = nullptr;
  if (replyText && replyLength)
    *replyLength = CopyReplyText(capture, session->captureLength, replyText, capacity);
  WipeBytes(capture, kFtpMaxReply);
  delete[] capture;
  session->captureLength = 0;
  session->loggedIn = s == 0;
  return s;
}

void FtpLogout(FtpSession* session) {
  if (!session->loggedIn) return;
  session->progress = nullptr;
  session->callState.progress = nullptr;
  // Only a 221 reply clears the flag; after any other outcome a later logout, or the destructor,
  // sends QUIT again.
  session->loggedIn = FtpSendCommand(session, kFtpQuit, nullptr, 0) != 0;
}

Status FtpNoop(FtpSession* session, int16_t timeout) {
  session->begin(timeout);
  return FtpSendCommand(session, kFtpNoop, nullptr, 0);
}

Status FtpPathCommand(FtpSession* session, int16_t item, const char* path, int16_t timeout) {
  session->begin(timeout);
  return FtpSendCommandC(session, item, path);
}

namespace {

// The command with its reply captured into `text` (kFtpBufferSize bytes).
Status capturedCommand(FtpSession* session, int16_t item, const char* argument, uint8_t* text,
                       uint32_t* length) {
  session->captureBuffer = text;
  session->captureCapacity = kFtpBufferSize;
  Status s = FtpSendCommandC(session, item, argument);
  *length = session->captureLength;
  session->captureBuffer = nullptr;
  // Reset so that a later capture whose command fails before its reply is read reports length 0,
  // not this one's.
  session->captureLength = 0;
  return s;
}

}  // namespace

Status FtpSetMacBinary(FtpSession* session, int16_t timeout, int16_t* mode) {
  session->begin(timeout);
  uint8_t* text = new (std::nothrow) uint8_t[kFtpBufferSize];
  if (!text) return StatusMemory;
  uint32_t length = 0;
  // A negative mode asks for the current state, 0 switches off, and anything above 0 switches on.
  // Only a successful switch changes session->macBinary, which the transfers consult; a query just
  // fills in *mode.
  const char* argument = *mode < 0 ? nullptr : (*mode == 0 ? "D" : "E");
  Status s = capturedCommand(session, kFtpMacb, argument, text, &length);
  if (s == 0) {
    if (*mode >= 0) {
      session->macBinary = *mode > 0;
    } else {
      FoldTextCase(text, int32_t(length), true);
      bool enabled = false;
      // Writing the bound as i + 7 avoids the unsigned underflow of length - 7 on short replies.
      // "DISABLED" does not contain the word, so it reads as off.
      for (uint32_t i = 0; i + 7 <= length && !enabled; i++)
        enabled = memcmp(text + i, "ENABLED", 7) == 0;
      *mode = enabled ? 1 : 0;
    }
  }
  delete[] text;
  return s;
}

Status FtpWorkingFolder(FtpSession* session, int16_t timeout, uint8_t* out, uint32_t capacity,
                        uint32_t* length) {
  *length = 0;
  uint8_t* text = new (std::nothrow) uint8_t[kFtpBufferSize];
  if (!text) return StatusMemory;
  uint32_t n = 0;
  // Sets the timeout without begin(), which would drop the progress window; the transfer code
  // calls this in the middle of an operation.
  session->timeoutSeconds = timeout;
  Status s = capturedCommand(session, kFtpPwd, nullptr, text, &n);
  if (s == 0) {
    int32_t first = -1, last = -1;
    for (uint32_t i = 0; i < n; i++) {
      if (text[i] == '"') {
        if (first < 0) first = int32_t(i);
        last = int32_t(i);
      }
    }
    // In 257 "/pub/a" the quotes stand at 4 and 11, giving 11 - 4 - 1 = 6 bytes. With no quotes or
    // nothing between them the status is still 0 and *length stays 0, so callers must check both.
    // No terminating zero is written.
    if (first >= 0 && last > first + 1) {
      uint32_t count = uint32_t(last - first - 1);
      if (count > capacity) count = capacity;
      memcpy(out, text + first + 1, count);
      *length = count;
    }
  }
  delete[] text;
  return s;
}

}  // namespace corvid
