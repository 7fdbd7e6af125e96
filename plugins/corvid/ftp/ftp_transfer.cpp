// The data side of the FTP client: active-mode data connections, RETR and LIST into a file or
// memory, STOR from a file, the size and date of one file, and the parser of ls-style listings.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/corvid/ftp/ftp_session.h"
#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/strings.h"

namespace corvid {

namespace ws = winsock;

namespace {

constexpr int16_t kListMonths = 15011;
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

uint16_t waitTimeout(const FtpSession* s) {
  return s->timeoutSeconds <= 0 ? 65535 : uint16_t(s->timeoutSeconds);
}

// The position after the last "/" of the path; 0 when there is none.
size_t namePosition(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? size_t(slash - path + 1) : 0;
}

// The folder part of a path is entered for the command and left again after it, so the
// working folder, and with it every relative path, means the same before and after.
struct FolderVisit {
  char saved[kFtpBufferSize + 1] = "";
  bool restore = false;
};

Status enterFolder(FtpSession* session, const char* path, size_t s, FolderVisit* visit) {
  if (s == 0) return 0;
  uint32_t n = 0;
  if (FtpWorkingFolder(session, session->timeoutSeconds, reinterpret_cast<uint8_t*>(visit->saved),
                       kFtpBufferSize, &n) == 0) {
    visit->saved[n] = 0;
    visit->restore = n > 0 && !FtpArgumentUnsafe(reinterpret_cast<uint8_t*>(visit->saved), n);
  }
  std::string folder(path, s);
  return FtpSendCommandC(session, kFtpCwd, folder.c_str());
}

Status leaveFolder(FtpSession* session, FolderVisit* visit, Status status) {
  if (!visit->restore) return status;
  visit->restore = false;
  Status s = FtpSendCommandC(session, kFtpCwd, visit->saved);
  return status ? status : s;
}

// The idle call between two steps of a transfer ends as soon as `stream` is ready for the next
// step (1 readable, 2 writable), so the steps never wait out the idle routine's sleep.
Status stepIdle(FtpSession* session, TcpStream* stream, int kinds) {
  if (!stream) return IdleRoutine(&session->callState);
  return stream->IdleStep(kinds, &session->callState, IdleRoutine);
}

Status macBinaryMode(FtpSession* session) {
  Status s = FtpSendCommandC(session, kFtpMacb, session->macBinary ? "E" : "D");
  // 500 and 502: the server does not know MACB, which is the same as plain transfers.
  if (s == 10053 || s == 10055) return 0;
  return s;
}

Status openDataPort(FtpSession* session, TcpStream** out) {
  *out = nullptr;
  Status s = 0;
  TcpStream* data = NewTcpStream(&s);
  if (!data) return s ? s : Status(StatusMemory);
  // Listen where the server reaches us, and take only the server itself as the peer.
  uint16_t port = 0;
  s = data->Listen(&session->callState, IdleRoutine, session->serverAddress, 0, &port,
                   waitTimeout(session));
  uint32_t own = 0;
  if (!s) {
    ws::sockaddr_in a{};
    int length = sizeof a;
    if (ws::getsockname(data->socket, reinterpret_cast<ws::sockaddr*>(&a), &length) == 0)
      own = ws::ntohl(a.sin_addr.s_addr);
    if (own == 0) {
      length = sizeof a;
      if (ws::getsockname(session->control->socket, reinterpret_cast<ws::sockaddr*>(&a),
                          &length) == 0)
        own = ws::ntohl(a.sin_addr.s_addr);
    }
    char text[64];
    snprintf(text, sizeof text, "%u,%u,%u,%u,%u,%u", unsigned(own >> 24), unsigned((own >> 16) & 255),
             unsigned((own >> 8) & 255), unsigned(own & 255), unsigned(port >> 8),
             unsigned(port & 255));
    s = FtpSendCommandC(session, kFtpPortVerb, text);
  }
  if (s) {
    delete data;
    return s;
  }
  *out = data;
  return 0;
}

void messageWithName(FtpSession* session, int16_t item, const char* path) {
  if (!session->progress) return;
  const char* name = path + namePosition(path);
  SetProgressMessageItemWith(session->progress, item, reinterpret_cast<const uint8_t*>(name),
                             int32_t(strlen(name)));
}

// Data moves in blocks larger than the control buffer: each block costs a poll, an idle call
// and a file-layer call, which at 2 KiB a block would cap a transfer well below what loopback
// and disks carry.
constexpr uint32_t kDataBlock = 256 * 1024;

uint32_t progressFigure(uint64_t n) { return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(n); }

// RETR (item 14) or LIST (item 27) into a file or a memory buffer.
Status transfer(FtpSession* session, int16_t item, const char* path, const ToolkitFileRef* file,
                uint8_t* memory, uint32_t capacity, uint64_t* total) {
  *total = 0;
  bool listing = item == kFtpList;
  size_t s = namePosition(path);
  FolderVisit visit;
  Status status = FtpSendCommandC(session, kFtpType, listing ? "A" : "L 8");
  if (status) return status;
  if (listing) {
    if ((status = enterFolder(session, path, s, &visit))) return leaveFolder(session, &visit, status);
  } else {
    if ((status = macBinaryMode(session))) return status;
    ProgressWindow* pw = session->progress;
    if (session->macBinary && pw && pw->window && pw->total != 0)
      SetProgressTotal(pw, uint32_t((uint64_t(pw->total) + 127) / 128 * 128 + 256));
  }
  if (session->progress) SetProgressMessageItem(session->progress, 2);
  TcpStream* data = nullptr;
  if ((status = openDataPort(session, &data))) return leaveFolder(session, &visit, status);
  bool accepted = false;
  status = stepIdle(session, session->control, 2);
  if (!status) status = FtpSendCommandC(session, item, listing ? path + s : path);
  if (!status) status = data->Accept(&session->callState, IdleRoutine, waitTimeout(session));
  if (!status) {
    accepted = true;
    status = stepIdle(session, data, 1);
  }
  std::unique_ptr<FileRefStream> out;
  if (!status && file) status = OpenFileRefStream(*file, "wb", &out);
  std::unique_ptr<uint8_t[]> block;
  if (!status) {
    block.reset(new (std::nothrow) uint8_t[kDataBlock]);
    if (!block) status = StatusMemory;
  }
  if (!status) {
    if (session->progress) {
      if (listing)
        SetProgressMessageItem(session->progress, 6);
      else
        messageWithName(session, 7, path);
      SetProgressDone(session->progress, 0);
    }
    uint32_t stored = 0;
    for (;;) {
      // Receive waits itself (with the idle routine) when nothing has come yet.
      uint32_t got = 0;
      bool closed = false;
      status = data->Receive(&session->callState, IdleRoutine, block.get(),
                               out ? kDataBlock : kFtpBufferSize, &got, &closed,
                               waitTimeout(session));
      if (closed) {
        status = 0;
        break;
      }
      if (status) break;
      if (out) {
        if (out->Write(block.get(), got) != 0) {
          status = StatusStreamError;
          break;
        }
        *total += got;
        if (session->progress) SetProgressDone(session->progress, progressFigure(*total));
      } else {
        *total += got;
        uint32_t room = capacity - stored;
        uint32_t n = got < room ? got : room;  // bytes beyond the capacity are dropped
        memcpy(memory + stored, block.get(), n);
        stored += n;
      }
    }
  }
  if (out) {
    Status c = out->Close();
    if (!status) status = c;
  }
  if (status) data->Shutdown(nullptr, nullptr, true);
  delete data;
  if (session->progress) SetProgressMessageItem(session->progress, 3);
  if (accepted) {
    if (session->progress) SetProgressMessageItem(session->progress, 5);
    int32_t code = 0;
    Status r = FtpReadReply(session, &code);
    if (!status) status = r ? r : (code == 226 || code == 250 ? Status(0) : FtpReplyStatus(code));
  }
  return leaveFolder(session, &visit, status);
}

void setWindow(FtpSession* session, ProgressWindow* pw) {
  session->progress = pw && pw->window ? pw : nullptr;
  session->callState.progress = session->progress;
}

bool isDigits(const std::string& t) {
  if (t.empty()) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

Status FtpListToFile(FtpSession* session, const char* path, int16_t timeout,
                     const ToolkitFileRef& file) {
  session->begin(timeout);
  uint64_t total = 0;
  return transfer(session, kFtpList, path, &file, nullptr, 0, &total);
}

Status FtpFileInfo(FtpSession* session, const char* path, int16_t timeout, uint64_t* size,
                   DateValue* date, ProgressWindow* progress) {
  *size = 0;
  *date = DateValue{0, 0, 0};
  session->timeoutSeconds = timeout;
  ProgressWindow* before = session->progress;
  setWindow(session, progress);
  stepIdle(session, session->control, 2);
  std::vector<uint8_t> memory(kFtpBufferSize);
  uint64_t total = 0;
  Status s = transfer(session, kFtpList, path, nullptr, memory.data(), kFtpBufferSize, &total);
  setWindow(session, before);
  if (s) return s;
  if (total == 0) return StatusFtpNoListing;
  size_t n = total < kFtpBufferSize - 1 ? size_t(total) : kFtpBufferSize - 1;
  std::string text(reinterpret_cast<char*>(memory.data()), n);
  size_t end = text.find_first_of("\r\n");
  bool moreLines = end != std::string::npos && text.find_first_not_of("\r\n", end) != std::string::npos;
  std::string line = text.substr(0, end);
  char name[256];
  uint64_t z = 0;
  DateValue d{0, 0, 0};
  uint8_t kind = ParseListLine(line.c_str(), name, 255, &z, &d, TodayDate());
  if (kind == kListNoEntry) return StatusFtpUnreadableListing;
  // A folder lists what it holds: an entry of another name, or more than one, is no answer
  // about the path itself.
  const char* wanted = path + namePosition(path);
  if (kind != 0 || moreLines || strcmp(name, wanted) != 0) return StatusFtpNotPlainFile;
  *size = z;
  *date = d;
  return 0;
}

Status FtpRetrieve(FtpSession* session, const char* path, const ToolkitFileRef& file,
                   int16_t timeout, ProgressWindow* progress) {
  session->begin(timeout);
  if (progress && progress->window) {
    uint64_t size = 0;
    DateValue d;
    if (FtpFileInfo(session, path, timeout, &size, &d, progress) != 0) size = 0;
    SetProgressTotal(progress, progressFigure(size));
  }
  setWindow(session, progress);
  uint64_t total = 0;
  Status s = transfer(session, kFtpRetr, path, &file, nullptr, 0, &total);
  setWindow(session, nullptr);
  return s;
}

Status FtpStore(FtpSession* session, const ToolkitFileRef& file, const char* path,
                int16_t timeout, ProgressWindow* progress) {
  session->timeoutSeconds = timeout;
  setWindow(session, progress);
  stepIdle(session, session->control, 2);
  std::unique_ptr<FileRefStream> in;
  Status status = OpenFileRefStream(file, "rb", &in);
  if (status) {
    setWindow(session, nullptr);
    return StatusOpenFailed;
  }
  uint64_t length = 0;
  FileRefLength64(file, &length);
  size_t s = namePosition(path);
  FolderVisit visit;
  TcpStream* data = nullptr;
  bool accepted = false;
  if (s > 0) {
    status = FtpSendCommandC(session, kFtpType, "A");
    if (!status) status = enterFolder(session, path, s, &visit);
  }
  if (!status) status = FtpSendCommandC(session, kFtpType, "L 8");
  if (!status) status = macBinaryMode(session);
  if (!status) {
    if (session->progress) {
      SetProgressTotal(session->progress, progressFigure(length));
      SetProgressMessageItem(session->progress, 2);
    }
    status = openDataPort(session, &data);
  }
  if (!status) status = stepIdle(session, session->control, 2);
  if (!status) status = FtpSendCommandC(session, kFtpStor, path + s);
  if (!status) status = data->Accept(&session->callState, IdleRoutine, waitTimeout(session));
  if (!status) {
    accepted = true;
    status = stepIdle(session, data, 2);
  }
  if (!status) {
    messageWithName(session, 8, path);
    if (session->progress) SetProgressDone(session->progress, 0);
    uint64_t sent = 0;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kDataBlock]);
    if (!block) status = StatusMemory;
    while (!status) {
      int64_t n = in->Read(block.get(), kDataBlock);
      if (n < 0 || in->error()) {
        status = StatusStreamError;
        break;
      }
      if (n == 0) break;
      status = data->SendAll(&session->callState, IdleRoutine, block.get(), uint32_t(n),
                             waitTimeout(session));
      if (status) break;
      sent += uint64_t(n);
      if (session->progress) SetProgressDone(session->progress, progressFigure(sent));
    }
  }
  if (data) {
    Status d = data->Shutdown(nullptr, nullptr, status != 0);
    if (!status && accepted) status = d;
  }
  if (accepted) {
    int32_t code = 0;
    Status r = FtpReadReply(session, &code);
    if (!status) status = r ? r : (code == 226 || code == 250 ? Status(0) : FtpReplyStatus(code));
  }
  delete data;
  if (session->progress) SetProgressMessageItem(session->progress, 3);
  in->Close();
  status = leaveFolder(session, &visit, status);
  setWindow(session, nullptr);
  return status;
}

DateValue TodayDate() {
  LocalDateTime now;
  GetLocalDateTime(&now);
  return DateValue{now.day, now.month, now.year};
}

uint8_t ParseListLine(const char* line, char* name, int32_t nameMaximum, uint64_t* size,
                      DateValue* date, const DateValue& today) {
  name[0] = 0;
  *size = 0;
  *date = DateValue{0, 0, 0};
  if (!line[0]) return kListNoEntry;
  // Fields at spaces and control characters, with where each starts.
  struct Field {
    size_t start;
    std::string text;
  };
  std::vector<Field> fields;
  size_t n = strlen(line);
  for (size_t i = 0; i < n;) {
    while (i < n && uint8_t(line[i]) <= ' ') i++;
    if (i >= n) break;
    size_t start = i;
    while (i < n && uint8_t(line[i]) > ' ') i++;
    fields.push_back(Field{start, std::string(line + start, i - start)});
  }
  // The month is a whole field between the size and a day of one or two digits.
  int month = 0;
  size_t at = 0;
  for (size_t f = 1; f + 2 < fields.size() && !month; f++) {
    std::string upper = fields[f].text;
    for (char& c : upper) c = char(toupper(uint8_t(c)));
    for (int m = 1; m <= 12 && !month; m++) {
      uint8_t item[256];
      ReadListItem(kListMonths, int16_t(m), item);
      std::string want = item[0] ? std::string(reinterpret_cast<char*>(item + 1), item[0])
                                 : std::string(kMonths[m - 1]);
      for (char& c : want) c = char(toupper(uint8_t(c)));
      const std::string& day = fields[f + 1].text;
      if (upper == want && isDigits(fields[f - 1].text) && isDigits(day) && day.size() <= 2) {
        month = m;
        at = f;
      }
    }
  }
  if (!month) return kListNoEntry;
  uint8_t kind = kListNoEntry;
  switch (line[0]) {
    case '-': kind = 0; break;
    case 'd': kind = 1; break;
    case 'b': kind = 2; break;
    case 'c': kind = 3; break;
    case 'l': kind = 4; break;
    case 'p': kind = 5; break;
    case 's': kind = 6; break;
    default: break;
  }
  if (at + 3 >= fields.size()) return kListNoEntry;  // no name
  // The name runs to the end of the line, spaces included; trailing control characters go.
  size_t nameStart = fields[at + 3].start;
  size_t nameEnd = n;
  while (nameEnd > nameStart && uint8_t(line[nameEnd - 1]) < ' ') nameEnd--;
  size_t count = nameEnd - nameStart;
  if (count > size_t(nameMaximum)) count = size_t(nameMaximum);
  memcpy(name, line + nameStart, count);
  name[count] = 0;
  *size = strtoull(fields[at - 1].text.c_str(), nullptr, 10);
  int16_t day = int16_t(atoi(fields[at + 1].text.c_str()));
  const std::string& third = fields[at + 2].text;
  size_t colon = third.find(':');
  int32_t year;
  if (colon != std::string::npos && colon + 1 < third.size()) {
    year = today.year;
    if (today.month < month || (today.month == month && today.day < day)) year--;
  } else {
    year = atoi(third.c_str());
    if (year < 50)
      year += 2000;
    else if (year < 100)
      year += 1900;
  }
  *date = DateValue{day, int16_t(month), int16_t(year)};
  return kind;
}

}  // namespace corvid
