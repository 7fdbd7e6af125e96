// The client end of an SMTP conversation on port 25, for one send command: the greeting, HELO,
// commands with their accepted replies, the DATA stream dot-stuffed, and QUIT. Every exchange
// goes through the shared line conversation.
#pragma once

#include <cstdint>
#include <string>

#include "plugins/corvid/files/file_refs.h"
#include "plugins/corvid/mail/message.h"
#include "plugins/corvid/net/line_protocol.h"
#include "plugins/corvid/net/tcp_stream.h"

namespace corvid {

enum : Status {
  StatusNoSmtpHost = 10005,
  StatusNoSender = 10006,
  StatusNoRecipient = 10007,
  StatusSmtpUnexpected = 10032,
};

enum SmtpVerb : int16_t {
  kSmtpHelo = 1,
  kSmtpMail = 2,
  kSmtpRcpt = 3,
  kSmtpData = 4,
  kSmtpRset = 5,
  kSmtpQuit = 9,
  kSmtpEndOfData = 11,
};

constexpr uint16_t kSmtpPort = 25;
constexpr uint32_t kSmtpBufferSize = 1024;  // replies and command lines
// The DATA stream goes out in pieces this large: each send is a wait and a system call.
constexpr uint32_t kSmtpSendBufferSize = 16384;
// A command line, CR LF included, as the protocol bounds it; a longer one is refused, not cut.
constexpr uint32_t kSmtpMaxCommandLine = 512;

class SmtpConnection : public RegisteredObject {
 public:
  explicit SmtpConnection(int16_t timeoutSeconds)
      : RegisteredObject(ObjectKind::SmtpConnection), timeout(timeoutSeconds) {}
  ~SmtpConnection() override;

  TcpStream* stream = nullptr;
  bool greeted = false;
  uint8_t receive[kSmtpBufferSize];
  uint8_t send[kSmtpSendBufferSize];
  uint8_t fileBuffer[kSmtpSendBufferSize];
  uint32_t sendCount = 0;
  // Dot-stuffing state, across the pieces of one stuffed send.
  bool atLineStart = true;
  bool previousCr = false;
  bool lastSentLf = true;  // the DATA stream so far ends with a line end
  int16_t timeout;
  CallState callState{nullptr};

  LineConversation conversation();
};

// Makes the stream, connects to port 25 of `address` (host order) and reads the 220 greeting.
Status SmtpConnect(SmtpConnection* c, uint32_t address);
Status SmtpHello(SmtpConnection* c);
Status SmtpQuit(SmtpConnection* c);
// Ends the conversation at once, without the end-of-data line or QUIT: a server drops a
// message whose data did not end.
void SmtpAbandon(SmtpConnection* c);
// One command line (the item's text, then the argument; MAIL and RCPT put the address found in
// the argument between angle brackets) and its reply.
Status SmtpCommand(SmtpConnection* c, int16_t item, const uint8_t* argument, uint32_t length);
// DATA bytes: stuffed, every line end sent as CR LF and every line starting with "." doubled;
// unstuffed, as they are.
Status SmtpSend(SmtpConnection* c, const uint8_t* bytes, uint32_t length, bool stuff);
Status SmtpSendFile(SmtpConnection* c, const ToolkitFileRef& file);
Status SmtpReplyStatus(int32_t code);
// The address within an argument: from "<" to ">" when both are there, else the run around
// the last "@" up to blanks outside quotes and brackets. Empty when there is none.
std::string ExtractAddress(const uint8_t* argument, uint32_t length);

// Sends `message` over the greeted connection: envelope, header, body, attachments, end of data.
Status SmtpTransaction(SmtpConnection* c, MailMessage* message, bool fixLoneCr, int16_t bodyCoding,
                       int32_t codedLineLength);

// The 32 boundary characters: "ZVH_", equals signs, a number from the real clock in
// milliseconds and a count, "==".
std::string MakeBoundary(const char* prefix);
// A parameter value in double quotes (quote and backslash escaped); a name with bytes beyond
// ASCII becomes an encoded word.
std::string QuotedParameter(const std::string& hostText);

}  // namespace corvid
