// The SMTP connection: commands and replies over the shared line conversation, and the DATA
// stream, dot-stuffed with every line end made CR LF, so that no byte of a body or an
// attachment can end the data early or reach the server as a command.
#include "plugins/corvid/mail/smtp.h"

#include <cstring>

#include "plugins/corvid/codecs/codec_io.h"
#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/net/names.h"

namespace corvid {

namespace {

// Gives the text of one entry of the verb list, which SmtpCommand puts at the start of its line.
std::string verbText(int16_t item) { return MailListItem(kListSmtpVerbs, item); }

// Decides which reply code counts as success for an item. 251 also passes for a recipient, since
// the server then takes the message and forwards it; DATA needs 354, which asks for the data
// rather than reporting completion. An item outside 1 to 11 is not accepted, even with 250.
bool accepted(int16_t item, int32_t code) {
  switch (item) {
    case kSmtpRcpt:
    case 6:
      return code == 250 || code == 251;
    case kSmtpData:
      return code == 354;
    case kSmtpQuit:
      return code == 221;
    default:
      return item >= 1 && item <= 11 && code == 250;
  }
}

Status flushSendBuffer(SmtpConnection* c) {
  if (c->sendCount == 0) return 0;
  uint32_t n = c->sendCount;
  // The count is cleared before the send, so bytes of a failed send are not offered again by a
  // later flush.
  c->sendCount = 0;
  return c->stream->SendAll(&c->callState, IdleRoutine, c->send, n, uint16_t(c->timeout));
}

Status putByte(SmtpConnection* c, uint8_t b) {
  // The flush comes before the store, so a full buffer goes out when one more byte arrives, and
  // the index stays below kSmtpSendBufferSize.
  if (c->sendCount == kSmtpSendBufferSize) {
    if (Status s = flushSendBuffer(c)) return s;
  }
  c->send[c->sendCount++] = b;
  c->lastSentLf = b == 10;
  return 0;
}

// One byte of the stuffed stream. A CR goes out at once and its LF follows, whatever came
// after it; a lone LF gets its CR; "." at the start of a line is doubled.
Status stuffByte(SmtpConnection* c, uint8_t b) {
  // The owed LF goes out first. If the byte was itself that LF it is used up here; otherwise it
  // falls through and is handled as the first of a new line. So "a", CR, "." leaves as "a", CR,
  // LF, "..".
  if (c->previousCr) {
    c->previousCr = false;
    if (Status s = putByte(c, 10)) return s;
    c->atLineStart = true;
    if (b == 10) return 0;
  }
  if (b == 13) {
    c->previousCr = true;
    c->atLineStart = false;
    return putByte(c, 13);
  }
  if (b == 10) {
    if (Status s = putByte(c, 13)) return s;
    c->atLineStart = true;
    return putByte(c, 10);
  }
  if (b == '.' && c->atLineStart) {
    if (Status s = putByte(c, '.')) return s;
  }
  c->atLineStart = false;
  return putByte(c, b);
}

// Supplies the LF still owed when the input ended in CR, then sends what is left in the buffer.
// Without it the tail of a stuffed send would stay behind.
Status endStuffing(SmtpConnection* c) {
  if (c->previousCr) {
    c->previousCr = false;
    if (Status s = putByte(c, 10)) return s;
  }
  return flushSendBuffer(c);
}

}  // namespace

SmtpConnection::~SmtpConnection() {
  // QUIT needs the stream, so it comes before the delete. Its status is dropped, as a destructor
  // has nobody to report to.
  if (greeted) SmtpQuit(this);
  delete stream;
}

LineConversation SmtpConnection::conversation() {
  return LineConversation{stream, &callState, IdleRoutine, uint16_t(timeout)};
}

// Maps a refusal code to its own status, for example 550 to 10042. A code outside the table,
// including a success code that came at the wrong moment, gives StatusSmtpUnexpected.
Status SmtpReplyStatus(int32_t code) {
  static const struct {
    int32_t code;
    Status status;
  } kReplies[] = {{421, 10033}, {450, 10034}, {451, 10035}, {452, 10036}, {500, 10037},
                  {501, 10038}, {502, 10039}, {503, 10040}, {504, 10041}, {550, 10042},
                  {551, 10043}, {552, 10044}, {553, 10045}, {554, 10046}};
  for (const auto& r : kReplies)
    if (r.code == code) return r.status;
  return StatusSmtpUnexpected;
}

// On failure the stream stays in the connection, and the destructor deletes it. No QUIT is sent
// then, because `greeted` is set by SmtpHello and not here.
Status SmtpConnect(SmtpConnection* c, uint32_t address) {
  Status s;
  c->stream = NewTcpStream(&s);
  if (!c->stream) return s ? s : Status(StatusMemory);
  s = c->stream->Connect(&c->callState, IdleRoutine, address, kSmtpPort, uint16_t(c->timeout));
  if (s) return s;
  int32_t code = 0;
  if ((s = ReadNumberedReply(c->conversation(), c->receive, kSmtpBufferSize, &code))) return s;
  return code == 220 ? Status(0) : SmtpReplyStatus(code);
}

Status SmtpHello(SmtpConnection* c) {
  uint32_t own = 0;
  char dotted[16] = "127.0.0.1";
  if (LocalHostAddress(&own) == 0) AddressToDotted(own, dotted);
  std::string argument = std::string("[") + dotted + "]";
  Status s = SmtpCommand(c, kSmtpHelo, reinterpret_cast<const uint8_t*>(argument.data()),
                         uint32_t(argument.size()));
  c->greeted = s == 0;
  return s;
}

Status SmtpQuit(SmtpConnection* c) {
  if (!c->greeted) return 0;
  // Cleared before the command, so a failed QUIT is not tried again by the destructor.
  c->greeted = false;
  return SmtpCommand(c, kSmtpQuit, nullptr, 0);
}

void SmtpAbandon(SmtpConnection* c) {
  // With the flag cleared, the destructor does not send QUIT on the closed stream. The stream
  // object itself is deleted there.
  c->greeted = false;
  if (c->stream) c->stream->Close();
}

std::string ExtractAddress(const uint8_t* argument, uint32_t length) {
  const char* a = reinterpret_cast<const char*>(argument);
  std::string text(a, length);
  size_t open = text.find('<');
  if (open != std::string::npos) {
    size_t close = text.find('>', open);
    if (close != std::string::npos) return text.substr(open, close - open + 1);
  }
  size_t at = text.rfind('@');
  if (at == std::string::npos) return "";
  // Outwards from the "@" to a blank that lies outside quotes and brackets; a quote opens
  // nothing in the other direction, so the walk takes the quoted local part whole.
  auto stopsAt = [&](long from, long step) {
    bool quoted = false;
    int depth = 0;
    for (long i = from; i >= 0 && i < long(text.size()); i += step) {
      unsigned char b = static_cast<unsigned char>(text[size_t(i)]);
      if (b == '"')
        quoted = !quoted;
      else if (!quoted && (b == '(' || b == '[' || b == '{' || b == '<'))
        depth += int(step);
      else if (!quoted && (b == ')' || b == ']' || b == '}' || b == '>'))
        depth -= int(step);
      if (b <= 32 && !quoted && depth == 0) return i;
    }
    // One place beyond the text on either side, so the arithmetic below needs no special case when
    // no blank is found.
    return step < 0 ? -1L : long(text.size());
  };
  long left = stopsAt(long(at) - 1, -1);
  long right = stopsAt(long(at) + 1, 1);
  return text.substr(size_t(left + 1), size_t(right - left - 1));
}

Status SmtpCommand(SmtpConnection* c, int16_t item, const uint8_t* argument, uint32_t length) {
  std::string verb = verbText(item);
  std::string path;
  const uint8_t* arg = argument;
  uint32_t argLength = argument ? length : 0;
  // The address is reduced to one bracketed path; when none is found the path is "<>". `path` is
  // declared outside this block because `arg` points into it until the line is sent.
  if (item == kSmtpMail || item == kSmtpRcpt) {
    std::string address = argument ? ExtractAddress(argument, length) : std::string();
    if (address.empty())
      path = "<>";
    else if (address[0] == '<')
      path = address;
    else
      path = "<" + address + ">";
    arg = reinterpret_cast<const uint8_t*>(path.data());
    argLength = uint32_t(path.size());
  }
  // Too long for a command line: refused whole, never cut to another address.
  if (verb.size() + uint64_t(argLength) + 2 > kSmtpMaxCommandLine) return StatusBadArgument;
  // No space is added between verb and argument, so one has to come from the list text. The
  // receive buffer builds the line and then takes the reply, which works because the send has
  // finished by then.
  Status s =
      SendCommandLine(c->conversation(), reinterpret_cast<const uint8_t*>(verb.data()),
                      uint32_t(verb.size()), false, arg, argLength, c->receive, kSmtpBufferSize);
  if (s) return s;
  int32_t code = 0;
  if ((s = ReadNumberedReply(c->conversation(), c->receive, kSmtpBufferSize, &code))) return s;
  if (code == 0) return StatusSmtpUnexpected;
  return accepted(item, code) ? Status(0) : SmtpReplyStatus(code);
}

Status SmtpSend(SmtpConnection* c, const uint8_t* bytes, uint32_t length, bool stuff) {
  if (!stuff) {
    // These bytes bypass the send buffer, so whatever it still holds has to go first to keep the
    // stream in order.
    if (Status s = flushSendBuffer(c)) return s;
    if (length > 0) c->lastSentLf = bytes[length - 1] == 10;
    return c->stream->SendAll(&c->callState, IdleRoutine, bytes, length, uint16_t(c->timeout));
  }
  // A stuffed send is taken to begin at a line start, so a "." as its first byte is doubled.
  c->atLineStart = true;
  c->previousCr = false;
  for (uint32_t i = 0; i < length; i++)
    if (Status s = stuffByte(c, bytes[i])) return s;
  return endStuffing(c);
}

Status SmtpSendFile(SmtpConnection* c, const ToolkitFileRef& file) {
  std::unique_ptr<FileRefStream> in;
  if (Status s = OpenFileRefStream(file, "rb", &in)) return s;
  // Set once for the whole file and not per read, so a CR at the end of one piece and an LF at the
  // start of the next still make one line end.
  c->atLineStart = true;
  c->previousCr = false;
  Status s = 0;
  for (;;) {
    int64_t n = in->Read(c->fileBuffer, kSmtpSendBufferSize);
    if (n < 0) {
      s = in->error() ? in->error() : Status(StatusStreamError);
      break;
    }
    if (n == 0) break;
    for (int64_t i = 0; i < n && !s; i++) s = stuffByte(c, c->fileBuffer[i]);
    if (s) break;
  }
  if (!s) s = endStuffing(c);
  // The file is closed on the failure paths of the loop too, and an earlier error takes precedence
  // over one from closing.
  Status closed = in->Close();
  return s ? s : closed;
}

}  // namespace corvid
