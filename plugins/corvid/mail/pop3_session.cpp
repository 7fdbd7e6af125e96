// The POP3 session. Status lines land in the first 1024 bytes of the buffer, command lines are
// built in its last 512; the password passes through the command area and the digest input only,
// and both are wiped as soon as the line or the digest is made.
#include "plugins/corvid/mail/pop3_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/mail/md5.h"

namespace corvid {

namespace {

// Holds a POP3 conversation over one TCP stream and copies long answers into files. Pop3Connect
// comes first: it makes the stream, reads the greeting and notes where the APOP stamp lies. After
// that an exchange is Pop3Command followed by Pop3ReadStatus for a one-line reply, or by
// readToFile, which passes the bytes through FilterPop3Answer. These steps share the session's
// single buffer, so a reply must be used before the next one is read. Reading a status line also
// forgets the stamp, so an APOP login has to be the first exchange after the greeting.
constexpr int16_t kListPop3Verbs = 15016;

// The words as the resource file has them, for when the list cannot be read.
const char* const kVerbs[] = {"",     "USER", "PASS", "QUIT", "STAT", "LIST", "RETR",
                              "DELE", "NOOP", "RSET", "APOP", "TOP",  "UIDL"};

// Gives the word as a length byte followed by the characters, with no terminator: item 2 from the
// built-in table becomes 4, 'P', 'A', 'S', 'S'. The table is used when the list item comes back
// empty.
void verbText(const Pop3Session* session, int16_t item, uint8_t* out) {
  ReadListItem(session->verbList, item, out);
  if (out[0] == 0 && item >= 1 && item <= 12) {
    out[0] = uint8_t(strlen(kVerbs[item]));
    memcpy(out + 1, kVerbs[item], out[0]);
  }
}

// The status line, zero-terminated and cut at 1023 bytes, for scanning.
void statusLineC(const Pop3Session* session, uint32_t count, char* line) {
  // `line` must hold kPop3StatusArea bytes; stopping at 1023 characters leaves room for the
  // terminator.
  if (count > kPop3StatusArea - 1) count = kPop3StatusArea - 1;
  memcpy(line, session->buffer, count);
  line[count] = 0;
}

Status numberCommand(Pop3Session* session, int16_t item, uint32_t number, bool topZero) {
  char argument[32];
  // The " 0" asks TOP for zero body lines, so message 7 gives "7 0" and the answer carries the
  // headers alone.
  int n = snprintf(argument, sizeof argument, topZero ? "%lu 0" : "%lu", (unsigned long)number);
  return Pop3Command(session, item, reinterpret_cast<const uint8_t*>(argument), uint32_t(n));
}

Status simpleExchange(Pop3Session* session, int16_t item, Status error) {
  if (Status s = Pop3Command(session, item, nullptr, 0)) return s;
  return Pop3ReadStatus(session, error, nullptr);
}

// The answer ran past its bound: what follows cannot be told from later replies, so the
// session ends here.
Status cutAnswer(Pop3Session* session) {
  // With the flag cleared, the destructor will not try to send QUIT on the closed stream.
  session->loggedIn = false;
  if (session->stream) session->stream->Close();
  return StatusPop3AnswerCut;
}

// Receives until the filter sees the end of the answer, writing the unstuffed bytes to the file.
// `limit` ends an answer that is too long, while `keep` merely stops the writing.
Status readToFile(Pop3Session* session, Status error, const ToolkitFileRef& file, uint64_t limit,
                  uint64_t keep) {
  std::unique_ptr<FileRefStream> out;
  if (Status s = OpenFileRefStream(file, "wb", &out)) return s;
  LineConversation c = session->conversation();
  Pop3AnswerFilter filter;
  // A piece can release a dot and a CR held back from the piece before it, so the output may be
  // longer than the input.
  uint8_t kept[2 * kPop3StatusArea + 2];
  uint64_t answered = 0;
  uint64_t written = 0;
  Status s = 0;
  for (;;) {
    // After the closing dot, whatever has already arrived is still read and dropped; left in the
    // stream, it would be taken for the reply to the next command.
    if (filter.done) {
      bool pending = false;
      s = c.stream->HasPendingData(c.callState, nullptr, &pending);
      if (s || !pending) break;
    }
    s = c.stream->WaitReadable(c.callState, c.idle, c.timeout);
    if (s) break;
    uint32_t got = 0;
    s = c.stream->Receive(c.callState, c.idle, session->buffer, kPop3StatusArea, &got, nullptr,
                          c.timeout);
    if (s) break;
    uint32_t n = filter.done ? 0 : FilterPop3Answer(&filter, session->buffer, got, kept);
    answered += n;
    if (answered > limit) {
      s = cutAnswer(session);
      break;
    }
    // Bytes beyond `keep` are still received, so that the end of the answer is reached. With keep
    // 100, 80 written and 50 new bytes, 20 go to the file and later pieces add nothing.
    uint64_t take = written < keep ? std::min<uint64_t>(n, keep - written) : 0;
    if (take > 0 && out->Write(kept, size_t(take)) != 0) {
      s = out->error() ? out->error() : Status(StatusOpenFailed);
      break;
    }
    written += take;
  }
  // The file is closed on every way out of the loop. A transfer error is reported first, then a
  // refusal by the server, then a failure to close.
  Status closed = out->Close();
  if (s) return s;
  if (!filter.ok()) return error;
  return closed;
}

}  // namespace

void WipeBytes(void* address, size_t count) {
  volatile uint8_t* p = static_cast<volatile uint8_t*>(address);
  for (size_t i = 0; i < count; i++) p[i] = 0;
}

Pop3Session::Pop3Session(int16_t timeoutSeconds)
    : RegisteredObject(ObjectKind::Pop3Session),
      verbList(MappedResourceNumber(FourCC("STR#"), kListPop3Verbs)),
      timeout(timeoutSeconds) {
  memset(buffer, 0, sizeof buffer);
}

Pop3Session::~Pop3Session() {
  // QUIT needs both the stream and the buffer, so it goes before the delete and the wipe. Its
  // result is ignored, as a destructor has nobody to report it to.
  if (loggedIn) Pop3Quit(this);
  delete stream;
  WipeBytes(buffer, sizeof buffer);
}

// The result points at this session's stream and call state, so it must not outlive the session.
LineConversation Pop3Session::conversation() {
  return LineConversation{stream, &callState, IdleRoutine, uint16_t(timeout)};
}

// For "+OK ready <12.34@host>" the ">" is at 21 and the "<" at 10, giving offset 10 and length 12.
// When there is no match the outputs are left untouched, so a stampLength of 0 keeps meaning that
// there is no stamp.
bool FindApopStamp(const uint8_t* line, uint32_t length, uint16_t* offset, uint16_t* stampLength) {
  const void* close = memchr(line, '>', length);
  if (!close) return false;
  uint32_t end = uint32_t(static_cast<const uint8_t*>(close) - line);
  for (uint32_t i = end; i-- > 0;) {
    if (line[i] == '<') {
      *offset = uint16_t(i);
      *stampLength = uint16_t(end - i + 1);
      return true;
    }
  }
  return false;
}

Status Pop3Connect(Pop3Session* session, uint32_t address) {
  Status s;
  session->stream = NewTcpStream(&s);
  // The stream belongs to the session from here on, even if connecting fails; the destructor
  // deletes it.
  if (!session->stream) return s ? s : Status(StatusMemory);
  s = session->stream->Connect(&session->callState, IdleRoutine, address, kPop3Port,
                               uint16_t(session->timeout));
  if (s) return s;
  uint32_t count = 0;
  if ((s = Pop3ReadStatus(session, StatusPop3Greeting, &count))) return s;
  // This must follow the status read, which sets stampLength to 0. A greeting without a stamp is
  // no error, since USER and PASS can still be used.
  FindApopStamp(session->buffer, count, &session->stampOffset, &session->stampLength);
  return 0;
}

Status Pop3Command(Pop3Session* session, int16_t item, const uint8_t* argument, uint32_t length) {
  uint8_t verb[256];
  verbText(session, item, verb);
  // An empty argument that is not null still counts as present, which tells an empty password from
  // a verb sent alone.
  Status s = SendCommandLine(session->conversation(), verb + 1, verb[0],
                             length != 0 || argument != nullptr, argument, length,
                             session->commandArea(), kPop3CommandArea);
  // The line may have carried the password.
  WipeBytes(session->commandArea(), kPop3CommandArea);
  return s;
}

Status Pop3ReadLine(Pop3Session* session, uint32_t* count) {
  // The buffer is about to be overwritten: a stamp in it would be lost.
  session->stampLength = 0;
  return ReadStatusLine(session->conversation(), session->buffer, kPop3StatusArea,
                        session->commandArea(), kPop3CommandArea, count);
}

Status Pop3ReadStatus(Pop3Session* session, Status error, uint32_t* count) {
  uint32_t n = 0;
  Status s = Pop3ReadLine(session, &n);
  // Without the length test, a line shorter than three bytes could match a "+OK" left in the
  // buffer by an earlier reply.
  if (!s && !(n > 2 && memcmp(session->buffer, "+OK", 3) == 0)) s = error;
  if (count) *count = s ? 0 : n;
  return s;
}

// "+OK 3 1200" gives 3 and 1200, and a bare "+OK" succeeds with both at 0. The outputs are set
// together at the end, so an error leaves them both 0.
Status Pop3ReadNumbers(Pop3Session* session, Status error, uint32_t* first, uint32_t* second) {
  *first = 0;
  *second = 0;
  uint32_t count = 0;
  if (Status s = Pop3ReadStatus(session, error, &count)) return s;
  char line[kPop3StatusArea];
  statusLineC(session, count, line);
  // The status word, then the two numbers; a number too large for the host is no answer.
  size_t at = 0;
  while (line[at] && line[at] != ' ' && line[at] != '\t') at++;
  uint32_t a = 0, b = 0;
  // ReadPop3Number fails both when there is no number and when it is too large. In the second case
  // `at` stops on the digit that went over, so a digit there means overflow and the reply is
  // refused.
  auto digitAt = [&] { return line[at] >= '0' && line[at] <= '9'; };
  bool hasFirst = ReadPop3Number(line, &at, &a);
  if (!hasFirst && digitAt()) return error;
  if (hasFirst && !ReadPop3Number(line, &at, &b) && digitAt()) return error;
  *first = a;
  *second = b;
  return 0;
}

bool ReadPop3Number(const char* line, size_t* at, uint32_t* value) {
  size_t i = *at;
  while (line[i] == ' ' || line[i] == '\t') i++;
  if (line[i] < '0' || line[i] > '9') {
    *at = i;
    return false;
  }
  // The value is at most 0x7FFFFFFF before each multiplication, so 64 bits cannot overflow however
  // many digits the server sends.
  uint64_t v = 0;
  for (; line[i] >= '0' && line[i] <= '9'; i++) {
    v = v * 10 + uint64_t(line[i] - '0');
    if (v > 0x7FFFFFFF) {
      *at = i;
      return false;
    }
  }
  *at = i;
  *value = uint32_t(v);
  return true;
}

// A size of 1000 gives 67536. Widening before doubling keeps large 32-bit sizes from wrapping.
uint64_t Pop3MessageBound(uint32_t size) { return 2 * uint64_t(size) + 65536; }

// An instant look at the socket, without idling: every command asks it first.
bool Pop3IsConnected(Pop3Session* session) {
  int16_t state = 0;
  // A missing stream, a failed query and any state other than 8 all count as disconnected.
  // Clearing loggedIn then makes Pop3Quit return without sending.
  if (!session->stream ||
      session->stream->GetState(&session->callState, nullptr, &state) != 0 || state != 8) {
    session->loggedIn = false;
    return false;
  }
  return true;
}

// Both names are cut at 255 bytes, which the fixed argument array relies on. The session counts as
// logged in only if the last reply was accepted.
Status Pop3Login(Pop3Session* session, const char* user, const char* password, bool apop) {
  if (session->loggedIn) return StatusPop3AlreadyLoggedIn;
  Status s;
  size_t userLength = strnlen(user, 255);
  size_t passwordLength = strnlen(password, 255);
  if (apop) {
    if (session->stampLength == 0) return StatusPop3Apop;  // nothing sent: no stamp to prove with
    uint8_t* b = session->buffer;
    // The digest input is the stamp directly followed by the password, built at the start of the
    // buffer. Source and target may overlap, hence memmove. A stamp of at most 1024 bytes and a
    // password of at most 255 fit in the buffer's 1536.
    memmove(b, b + session->stampOffset, session->stampLength);
    memcpy(b + session->stampLength, password, passwordLength);
    char argument[255 + 1 + 32];
    memcpy(argument, user, userLength);
    argument[userLength] = ' ';
    ApopDigest(b, uint16_t(session->stampLength + passwordLength), argument + userLength + 1);
    WipeBytes(b, session->stampLength + passwordLength);
    // The stamp was overwritten by the wipe, so another APOP attempt on this connection is turned
    // down before anything is sent.
    session->stampLength = 0;
    s = Pop3Command(session, kPop3Apop, reinterpret_cast<const uint8_t*>(argument),
                    uint32_t(userLength + 1 + 32));
    if (!s) s = Pop3ReadStatus(session, StatusPop3Apop, nullptr);
  } else {
    s = Pop3Command(session, kPop3User, reinterpret_cast<const uint8_t*>(user),
                    uint32_t(userLength));
    if (!s) s = Pop3ReadStatus(session, StatusPop3User, nullptr);
    // The password goes out only after the server has accepted the user name.
    if (!s)
      s = Pop3Command(session, kPop3Pass, reinterpret_cast<const uint8_t*>(password),
                      uint32_t(passwordLength));
    if (!s) s = Pop3ReadStatus(session, StatusPop3Pass, nullptr);
  }
  session->loggedIn = s == 0;
  return s;
}

Status Pop3Quit(Pop3Session* session) {
  if (!session->loggedIn) return 0;
  // Cleared before the exchange, so a QUIT that fails is not repeated by the destructor. In POP3,
  // messages marked by DELE are removed when the session ends with QUIT.
  session->loggedIn = false;
  Status s = Pop3Command(session, kPop3Quit, nullptr, 0);
  if (!s) s = Pop3ReadStatus(session, StatusPop3Quit, nullptr);
  return s;
}

Status Pop3Stat(Pop3Session* session, uint32_t* count, uint32_t* size) {
  *count = 0;
  *size = 0;
  if (Status s = Pop3Command(session, kPop3Stat, nullptr, 0)) return s;
  return Pop3ReadNumbers(session, StatusPop3Stat, count, size);
}

// Either output may be null, and its command is then not sent. If LIST fails, the id is emptied
// and UIDL is skipped.
Status Pop3ListOne(Pop3Session* session, uint32_t number, uint32_t* size, char* uniqueId) {
  Status s = 0;
  if (size) {
    *size = 0;
    uint32_t listed = 0;
    s = numberCommand(session, kPop3List, number, false);
    if (!s) s = Pop3ReadNumbers(session, StatusPop3List, &listed, size);
  }
  if (uniqueId) {
    uniqueId[0] = 0;
    if (s) return s;
    uint32_t count = 0;
    s = numberCommand(session, kPop3Uidl, number, false);
    if (!s) s = Pop3ReadStatus(session, StatusPop3Uidl, &count);
    if (!s) {
      char line[kPop3StatusArea];
      statusLineC(session, count, line);
      size_t at = 0;
      while (line[at] && line[at] != ' ' && line[at] != '\t') at++;
      uint32_t listed = 0;
      // "+OK 2 ab12" gives the id "ab12". The width 255 leaves room for the terminator in the
      // caller's 256 bytes. A reply without an id yields an empty string, not an error.
      if (!ReadPop3Number(line, &at, &listed) || sscanf(line + at, "%255s", uniqueId) < 1)
        uniqueId[0] = 0;
    }
  }
  return s;
}

Status Pop3Retrieve(Pop3Session* session, bool headersOnly, uint32_t number,
                    const ToolkitFileRef& file, uint64_t limit, uint64_t keep) {
  // A refused TOP is reported with the same status as a refused RETR.
  Status s = headersOnly ? numberCommand(session, kPop3Top, number, true)
                         : numberCommand(session, kPop3Retr, number, false);
  if (s) return s;
  return readToFile(session, StatusPop3Retr, file, limit, keep);
}

Status Pop3UidList(Pop3Session* session, const ToolkitFileRef& file) {
  if (Status s = Pop3Command(session, kPop3Uidl, nullptr, 0)) return s;
  return readToFile(session, StatusPop3Uidl, file, kPop3MaxAnswer, kPop3AnyLength);
}

Status Pop3DeleteRange(Pop3Session* session, uint32_t first, uint32_t last) {
  uint32_t count = 0, size = 0;
  if (Status s = Pop3Stat(session, &count, &size)) return s;
  // With 5 messages, a range of 3 to 10 deletes 5, 4 and 3; an empty mailbox deletes nothing and
  // succeeds.
  if (count < last) last = count;
  // The `k > 0` test matters when `first` is 0: the unsigned counter would otherwise wrap below
  // zero and go on. A failure stops the loop, and messages already marked stay marked.
  for (uint32_t k = last; k >= first && k > 0; k--) {
    Status s = numberCommand(session, kPop3Dele, k, false);
    if (!s) s = Pop3ReadStatus(session, StatusPop3Dele, nullptr);
    if (s) return s;
  }
  return 0;
}

Status Pop3Reset(Pop3Session* session) { return simpleExchange(session, kPop3Rset, StatusPop3Rset); }

Status Pop3Noop(Pop3Session* session) { return simpleExchange(session, kPop3Noop, StatusPop3Noop); }

// State is kept between calls, so a piece may end anywhere. "+OK", CR LF, "..hi", CR gives ".hi"
// and CR; a next piece of LF, ".", CR LF gives the LF and sets `done`. Bytes after the end are
// ignored.
uint32_t FilterPop3Answer(Pop3AnswerFilter* f, const uint8_t* bytes, uint32_t length,
                          uint8_t* out) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < length && !f->done; i++) {
    uint8_t b = bytes[i];
    if (!f->statusLineDone) {
      if (f->headCount < 3) f->head[f->headCount++] = b;
      if (f->statusAfterCr && b == 10) {
        f->statusLineDone = true;
        f->state = Pop3AnswerFilter::LineStart;
        if (!f->ok()) f->done = true;  // an error answer is its first line only
      }
      f->statusAfterCr = b == 13;
      continue;
    }
    switch (f->state) {
      case Pop3AnswerFilter::LineStart:
        // A dot at the start of a line is held back until the next byte shows whether it is
        // stuffing, the end mark or data.
        if (b == '.') {
          f->state = Pop3AnswerFilter::AfterDot;
          continue;
        }
        break;
      case Pop3AnswerFilter::AfterDot:
        if (b == '.') {  // a stuffed dot: one of the two is the data's
          out[n++] = '.';
          f->state = Pop3AnswerFilter::InLine;
          continue;
        }
        if (b == 13) {
          f->state = Pop3AnswerFilter::AfterDotCr;
          continue;
        }
        // The held dot was plain data after all; the current byte follows it below.
        out[n++] = '.';
        break;
      case Pop3AnswerFilter::AfterDotCr:
        if (b == 10) {
          f->done = true;
          continue;
        }
        // A dot and CR without LF do not end the answer, so both are given back ahead of the
        // current byte.
        out[n++] = '.';
        out[n++] = 13;
        break;
      default:
        break;
    }
    out[n++] = b;
    // Only CR LF starts a new line. After a bare LF the state is InLine, and a dot that follows is
    // ordinary text.
    if (b == 13)
      f->state = Pop3AnswerFilter::AfterCr;
    else if (b == 10 && f->state == Pop3AnswerFilter::AfterCr)
      f->state = Pop3AnswerFilter::LineStart;
    else
      f->state = Pop3AnswerFilter::InLine;
  }
  return n;
}

}  // namespace corvid
