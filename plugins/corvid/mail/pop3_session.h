// The client end of a POP3 conversation on port 110: one exchange per operation, status lines
// into the session's own buffer, multi-line answers straight into a file.
#pragma once

#include <cstdint>

#include "plugins/corvid/files/file_refs.h"
#include "plugins/corvid/net/line_protocol.h"
#include "plugins/corvid/registry.h"
#include "plugins/corvid/net/tcp_stream.h"

namespace corvid {

enum : Status {
  StatusPop3AlreadyLoggedIn = 10008,
  StatusPop3Greeting = 10009,
  StatusPop3User = 10010,
  StatusPop3Pass = 10011,
  StatusPop3Quit = 10012,
  StatusPop3Stat = 10013,
  StatusPop3List = 10014,
  StatusPop3Uidl = 10015,
  StatusPop3Dele = 10016,
  StatusPop3Rset = 10017,
  StatusPop3BadNumber = 10018,
  StatusPop3BadOffset = 10019,
  StatusPop3BadLength = 10020,
  StatusPop3Retr = 10021,
  StatusPop3AnswerCut = 10028,
  StatusPop3Noop = 10029,
  StatusPop3Lost = 10030,
  StatusPop3Apop = 10031,
};

// Items of the command-word list.
enum Pop3Verb : int16_t {
  kPop3User = 1, kPop3Pass, kPop3Quit, kPop3Stat, kPop3List, kPop3Retr, kPop3Dele, kPop3Noop,
  kPop3Rset, kPop3Apop, kPop3Top, kPop3Uidl,
};

constexpr uint16_t kPop3Port = 110;
constexpr uint32_t kPop3StatusArea = 1024;   // status lines
constexpr uint32_t kPop3CommandArea = 512;   // command lines and dropped line tails
constexpr int32_t kPop3MaxUniqueId = 255;

class Pop3Session : public RegisteredObject {
 public:
  explicit Pop3Session(int16_t timeoutSeconds);
  ~Pop3Session() override;

  TcpStream* stream = nullptr;
  int16_t verbList;
  bool loggedIn = false;
  uint16_t stampOffset = 0;
  uint16_t stampLength = 0;  // 0: no stamp
  uint8_t buffer[kPop3StatusArea + kPop3CommandArea];
  CallState callState{nullptr};
  int16_t timeout;

  uint8_t* commandArea() { return buffer + kPop3StatusArea; }
  LineConversation conversation();
};

// Reads an unsigned decimal number at `*at` after blanks; false when there is none or it does
// not fit a longint (the host's numbers), so a size of 4294967295 never reads as -1.
bool ReadPop3Number(const char* line, size_t* at, uint32_t* value);

// Makes the stream, connects it to port 110 of `address` (host order) and reads the greeting.
Status Pop3Connect(Pop3Session* session, uint32_t address);
Status Pop3Command(Pop3Session* session, int16_t item, const uint8_t* argument, uint32_t length);
Status Pop3ReadLine(Pop3Session* session, uint32_t* count);
Status Pop3ReadStatus(Pop3Session* session, Status error, uint32_t* count);
Status Pop3ReadNumbers(Pop3Session* session, Status error, uint32_t* first, uint32_t* second);
bool Pop3IsConnected(Pop3Session* session);
// The password is used for this call only and wiped from every buffer it passed through.
Status Pop3Login(Pop3Session* session, const char* user, const char* password, bool apop);
Status Pop3Quit(Pop3Session* session);
Status Pop3Stat(Pop3Session* session, uint32_t* count, uint32_t* size);
// `uniqueId` holds kPop3MaxUniqueId + 1 bytes and gets a zero-terminated id.
Status Pop3ListOne(Pop3Session* session, uint32_t number, uint32_t* size, char* uniqueId);
// An answer that runs past `limit` bytes (a server that streams without end) is cut: the
// session is closed, as the rest of the answer would be taken for later replies, and the status
// is StatusPop3AnswerCut. Of the answer, at most `keep` bytes are written to the file.
constexpr uint64_t kPop3AnyLength = UINT64_MAX;
constexpr uint64_t kPop3MaxAnswer = uint64_t(1) << 28;  // when the server announced no size
// The bound for a message the server announced as `size` bytes: room for every line end to
// grow to CR LF, and some.
uint64_t Pop3MessageBound(uint32_t size);
Status Pop3Retrieve(Pop3Session* session, bool headersOnly, uint32_t number,
                    const ToolkitFileRef& file, uint64_t limit = kPop3MaxAnswer,
                    uint64_t keep = kPop3AnyLength);
Status Pop3UidList(Pop3Session* session, const ToolkitFileRef& file);
Status Pop3DeleteRange(Pop3Session* session, uint32_t first, uint32_t last);
Status Pop3Reset(Pop3Session* session);
Status Pop3Noop(Pop3Session* session);

// Where the APOP stamp of a greeting lies: the last "<" before the first ">", through that ">".
bool FindApopStamp(const uint8_t* line, uint32_t length, uint16_t* offset, uint16_t* stampLength);

// The multi-line answer's byte filter: drops the status line, undoes dot-stuffing, ends at the
// line holding only a dot. Fed piece by piece; `out` takes at most 2 * length + 2 bytes.
struct Pop3AnswerFilter {
  enum State : uint8_t { InLine, AfterCr, LineStart, AfterDot, AfterDotCr };
  bool statusLineDone = false;
  bool statusAfterCr = false;
  uint8_t head[3] = {0, 0, 0};
  uint32_t headCount = 0;
  State state = LineStart;
  bool done = false;
  bool ok() const { return headCount >= 3 && head[0] == '+' && head[1] == 'O' && head[2] == 'K'; }
};
uint32_t FilterPop3Answer(Pop3AnswerFilter* filter, const uint8_t* bytes, uint32_t length,
                          uint8_t* out);

// Wipes memory that held a secret, in a way the compiler keeps.
void WipeBytes(void* address, size_t count);

}  // namespace corvid
