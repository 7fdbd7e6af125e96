// The FTP client: the control connection to port 21, commands and numbered replies on the shared
// line conversation, login, and the data side (active-mode data connections, RETR, LIST, STOR)
// with its listing parser. Bytes that arrive behind a complete reply are kept for the next one,
// so a server that sends two replies in one segment loses neither.
#pragma once

#include <cstdint>

#include "plugins/corvid/files/file_refs.h"
#include "plugins/corvid/net/tcp_stream.h"
#include "plugins/corvid/progress.h"
#include "plugins/corvid/registry.h"

namespace corvid {

enum : Status {
  StatusFtpAlreadyLoggedIn = 10008,
  StatusFtpUnexpected = 10032,
  StatusFtpNoListing = 10084,
  StatusFtpUnreadableListing = 10085,
  StatusFtpNotPlainFile = 10065,
  StatusFtpLost = 10069,
  StatusFtpBadArgument = -50,
};

// Items of the verb list.
enum FtpVerb : int16_t {
  kFtpUser = 1, kFtpPass = 2, kFtpCwd = 4, kFtpQuit = 7, kFtpPortVerb = 9, kFtpType = 11,
  kFtpRetr = 14, kFtpStor = 15, kFtpDele = 23, kFtpRmd = 24, kFtpMkd = 25, kFtpPwd = 26,
  kFtpList = 27, kFtpNoop = 33, kFtpMacb = 34,
};

constexpr uint16_t kFtpControlPort = 21;
constexpr uint32_t kFtpBufferSize = 2048;
// A reply longer than this is taken for a server that never ends it.
constexpr uint32_t kFtpMaxReply = 65536;

// The scan over a numbered reply, fed one byte at a time.
struct FtpReplyScan {
  bool atLineStart = true;
  bool collecting = false;
  bool afterCr = false;
  bool multiLine = false;
  bool finished = false;
  int32_t digits = 0;
  int32_t lineCode = 0;
  int32_t code = 0;
};
// Feeds one byte; true when it ended the reply.
bool ScanFtpReplyByte(FtpReplyScan* scan, uint8_t b);

class FtpSession : public RegisteredObject {
 public:
  FtpSession();
  ~FtpSession() override;

  TcpStream* control = nullptr;
  int16_t verbsId;
  bool loggedIn = false;
  bool macBinary = false;
  uint8_t* captureBuffer = nullptr;  // while set, reply bytes are copied here up to its capacity
  uint32_t captureCapacity = 0;
  uint32_t captureLength = 0;
  uint8_t buffer[kFtpBufferSize];
  uint8_t early[kFtpBufferSize];  // bytes received behind the last reply
  uint32_t earlyLength = 0;
  ProgressWindow* progress = nullptr;
  CallState callState{nullptr};
  int16_t timeoutSeconds = 0;
  uint32_t serverAddress = 0;  // the control connection's peer, host order

  // Starts an operation: its timeout, no progress window unless a transfer sets one.
  void begin(int16_t timeout);
};

// True when the bytes hold CR, LF or NUL, which would end or cut a command line.
bool FtpArgumentUnsafe(const uint8_t* bytes, uint32_t length);

// Connects to port 21 of `address` (host order) and reads the greeting.
Status FtpConnect(FtpSession* session, uint32_t address, int16_t timeout);
bool FtpIsConnected(FtpSession* session);
// Status of a reply code that is not one of the command's successes.
Status FtpReplyStatus(int32_t code);
Status FtpCheckReply(int16_t item, int32_t code);
Status FtpReadReply(FtpSession* session, int32_t* code);
// Sends item's verb (with a space and the argument when `length` > 0) and reads the reply.
Status FtpSendCommand(FtpSession* session, int16_t item, const uint8_t* argument, uint32_t length);
Status FtpSendCommandC(FtpSession* session, int16_t item, const char* argument);
// `replyText` (may be null) gets the last login reply without codes, lines ending in CR; it
// holds `capacity` bytes and `*replyLength` tells how many were written.
Status FtpLogin(FtpSession* session, const char* user, const char* password, uint8_t* replyText,
                uint32_t capacity, uint32_t* replyLength);
void FtpLogout(FtpSession* session);
Status FtpNoop(FtpSession* session, int16_t timeout);
Status FtpPathCommand(FtpSession* session, int16_t item, const char* path, int16_t timeout);
Status FtpSetMacBinary(FtpSession* session, int16_t timeout, int16_t* mode);
Status FtpWorkingFolder(FtpSession* session, int16_t timeout, uint8_t* out, uint32_t capacity,
                        uint32_t* length);
// The reply text without codes, as the login answers it.
uint32_t CopyReplyText(const uint8_t* reply, uint32_t length, uint8_t* out, uint32_t capacity);

// The data side.
Status FtpListToFile(FtpSession* session, const char* path, int16_t timeout,
                     const ToolkitFileRef& file);
Status FtpFileInfo(FtpSession* session, const char* path, int16_t timeout, uint64_t* size,
                   DateValue* date, ProgressWindow* progress);
Status FtpRetrieve(FtpSession* session, const char* path, const ToolkitFileRef& file,
                   int16_t timeout, ProgressWindow* progress);
Status FtpStore(FtpSession* session, const ToolkitFileRef& file, const char* path,
                int16_t timeout, ProgressWindow* progress);

// Kinds of listing lines: 0 file, 1 folder, 2 block device, 3 character device, 4 link, 5 pipe,
// 6 socket; 255 a line that is no entry.
constexpr uint8_t kListNoEntry = 255;
// `name` gets at most `nameMaximum` bytes and a terminating zero. `today` is the local date the
// year of a "time" entry is reckoned from.
uint8_t ParseListLine(const char* line, char* name, int32_t nameMaximum, uint64_t* size,
                      DateValue* date, const DateValue& today);
DateValue TodayDate();

}  // namespace corvid
