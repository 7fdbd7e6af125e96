// The FTP commands. Each checks the session's reference and connection, takes the context's
// timeout, and refuses host paths that hold CR, LF or NUL before anything is sent.
#include "plugins/corvid/ftp/ftp_commands.h"

#include <cstring>
#include <memory>
#include <string>

#include "host/mantlet/memory.h"
#include "plugins/corvid/files/encoding_commands.h"
#include "plugins/corvid/files/file_refs.h"
#include "plugins/corvid/ftp/ftp_session.h"
#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/mail/pop3_session.h"
#include "plugins/corvid/net/names.h"
#include "plugins/corvid/status_texts.h"
#include "plugins/corvid/strings.h"

namespace corvid {

namespace {

// Capacity of the buffer that takes the server's login reply in CommandFtpLogin; nothing else here
// uses it.
constexpr int32_t kMaxText = 32767;
constexpr int16_t kMacBinarySuffix = 8;  // item of the encoding suffixes

// The session of `*ref`, held for the command; 10004, or 10069 with the reference cleared.
Status checkFtpRef(int32_t* ref, ObjectUse* use, FtpSession** out) {
  *out = nullptr;
  // Both tests must pass before the cast: the number must still be registered, and the caller's
  // ObjectUse must have got an object of the kind it asked for.
  if (!IsRegistered(*ref) || !use->get()) return StatusNotAnObject;
  FtpSession* session = static_cast<FtpSession*>(use->get());
  if (!FtpIsConnected(session)) {
    // A session whose connection has gone is released here, and the caller's own variable is set
    // to zero, so host code doesn't go on with a dead reference. Every command that comes through
    // this helper can therefore change `*ref` even though it fails.
    ReleaseObject(*ref);
    *ref = 0;
    return StatusFtpLost;
  }
  *out = session;
  return 0;
}

// A missing value, a value without a handle and a length below 1 all count as empty, so code past
// this test may use the handle and a positive length.
bool emptyText(const TextValue* t) { return !t || !t->handle || t->length < 1; }

// The text as a zero-terminated host path; CR, LF and NUL refused.
Status hostPath(const TextValue* t, std::string* out) {
  out->clear();
  // Empty text succeeds with an empty path. Commands that need a path test emptyText themselves
  // first; sending and listing use the empty path to pick a default.
  if (emptyText(t)) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(BlockData(t->handle));
  if (!bytes) return StatusMemory;
  // The test runs on the counted bytes, before they become a C string. A NUL inside would
  // otherwise cut the path short without notice, and a CR or LF would end the FTP command line
  // early.
  if (FtpArgumentUnsafe(bytes, uint32_t(t->length))) return StatusFtpBadArgument;
  out->assign(reinterpret_cast<const char*>(bytes), size_t(t->length));
  return 0;
}


// Writes the raw bytes of one element at `index * size`. The listing numbers its elements from 1,
// so element 1 of a 4-byte array lies at byte 4 and the slot at 0 is left alone. The array must
// already have been resized to hold `index`.
void setElement(HostArray* array, int32_t index, const void* value, size_t size) {
  memcpy(static_cast<uint8_t*>(BlockData(array->data)) + size_t(index) * size, value, size);
}

// Host code takes sizes as signed 32-bit numbers, so larger ones stick at the top: 3,000,000,000
// becomes 2,147,483,647 instead of turning negative.
int32_t clampSize(uint64_t size) { return size > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(size); }

// With a window, when the command asks for one.
struct ShownProgress {
  ProgressWindow pw;
  bool open = false;
  ShownProgress(ToolkitContext* context, int16_t flag) {
    // The window record is initialised even when no window is wanted; `open` alone decides whether
    // the transfer gets a pointer to it and whether the destructor closes it.
    InitProgressWindow(&pw);
    if (flag != 0) {
      OpenTransferProgress(context, &pw);
      open = true;
    }
  }
  ~ShownProgress() {
    if (open) CloseProgressWindow(&pw);
  }
};

}  // namespace

// Reduces a host path to one local name. "pub/a:b.txt" gives "a_b.txt", and "pub/" leaves nothing
// after the slash and gives "download".
void SafeLocalName(const char* path, char* out) {
  const char* name = strrchr(path, '/');
  name = name ? name + 1 : path;
  std::string safe;
  for (const char* p = name; *p; p++) {
    // Taken as unsigned, so bytes from 128 up are kept; as a signed char they would be below 32
    // and become "_".
    uint8_t c = uint8_t(*p);
    safe += (c < 32 || c == '\\' || c == ':' || c == '/') ? '_' : char(c);
  }
  if (safe.size() > size_t(kMaxFileNameLength)) safe.resize(kMaxFileNameLength);
  // "." and ".." contain no character replaced above, yet they name folders, so they need this
  // test of their own.
  if (safe.empty() || safe == "." || safe == "..") safe = "download";
  // The copy includes the terminating zero: at most 31 + 1 bytes, which just fills the caller's
  // 32.
  memcpy(out, safe.c_str(), safe.size() + 1);
}

Status CommandFtpLogin(ToolkitContext* context, void** params, ResultCell*) {
  const uint8_t* host = static_cast<const uint8_t*>(params[0]);
  const uint8_t* user = static_cast<const uint8_t*>(params[1]);
  const uint8_t* password = static_cast<const uint8_t*>(params[2]);
  int32_t* ref = static_cast<int32_t*>(params[3]);
  TextValue* reply = static_cast<TextValue*>(params[4]);
  *ref = 0;
  // The reply is emptied first, so a login that fails later leaves no old text in it.
  if (Status s = SetTextBytes(reply, nullptr, 0)) return s;
  // Byte 0 of these strings is their length and the characters follow it. The check comes before
  // the host name is resolved, so a refused name or password causes no network traffic.
  if (FtpArgumentUnsafe(user + 1, user[0]) || FtpArgumentUnsafe(password + 1, password[0]))
    return StatusFtpBadArgument;
  uint32_t address = 0;
  if (Status s = ResolveHostName(host, &address)) return s;
  FtpSession* session = new (std::nothrow) FtpSession();
  if (!session) return StatusMemory;
  Status s = FtpConnect(session, address, context->timeoutSeconds);
  char userC[256], passwordC[256];
  PascalToCBounded(user, userC, 255);
  PascalToCBounded(password, passwordC, 255);
  std::unique_ptr<uint8_t[]> text(new (std::nothrow) uint8_t[kMaxText]);
  uint32_t length = 0;
  if (!s && !text) s = StatusMemory;
  if (!s) s = FtpLogin(session, userC, passwordC, text.get(), kMaxText, &length);
  // The C copy of the password is wiped before `s` is looked at, so it is cleared after a failed
  // connection or login as well as after a good one.
  WipeBytes(passwordC, sizeof passwordC);
  if (s) {
    // Until RegisterObject runs, this function owns the session, so each failure deletes it
    // directly and `*ref` stays zero.
    delete session;
    return s;
  }
  // The reply is stored before the session is registered; if storing fails, no reference has been
  // given out that would have to be withdrawn.
  if (Status t = SetTextBytes(reply, text.get(), int32_t(length))) {
    delete session;
    return t;
  }
  *ref = RegisterObject(session);
  return 0;
}

Status CommandFtpLogout(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  // Logout does not use checkFtpRef: there a lost connection is an error, while here it still ends
  // with the session released and status 0.
  FtpSession* session = static_cast<FtpSession*>(FindObject(*ref, ObjectKind::FtpSession));
  if (!session) return StatusNotAnObject;
  session->timeoutSeconds = context->timeoutSeconds;
  FtpIsConnected(session);  // a lost connection gets no QUIT
  ReleaseObject(*ref);
  *ref = 0;
  return 0;
}

Status CommandFtpReceive(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  const TextValue* remote = static_cast<const TextValue*>(params[1]);
  TextValue* local = static_cast<TextValue*>(params[2]);
  int16_t showProgress = params[3] ? *static_cast<int16_t*>(params[3]) : 0;
  ObjectUse use(*ref, ObjectKind::FtpSession);
  FtpSession* session;
  if (Status s = checkFtpRef(ref, &use, &session)) return s;
  // Tested apart from hostPath, which accepts empty text; a download has no default for the remote
  // path.
  if (emptyText(remote)) return StatusFtpNotPlainFile;
  std::string path;
  if (Status s = hostPath(remote, &path)) return s;
  const FourCharCode creator = FourCC("ZVH "), type = FourCC("TEXT");
  ToolkitFileRef file, target;
  ClearFileRef(&file);
  ClearFileRef(&target);
  bool replacing = false;  // the chosen file exists and is replaced only after success
  // Remembered now, because `local` is filled at the end when the user was asked.
  bool asked = emptyText(local);
  Status s;
  if (!asked) {
    // The result works as an existence test: 0 means the file is there and the command stops with
    // -48, -43 means the name is free and `file` is filled for creating it, and anything else is
    // passed on.
    s = FileRefFromText(nullptr, local, &file);
    if (s == 0) return -48;  // an existing file is never overwritten
    if (s != -43) return s;
    if ((s = CreateFileWithType(file, creator, type))) return s;
  } else {
    char name[64];
    SafeLocalName(path.c_str(), name);
    if (session->macBinary) {
      uint8_t suffix[256];
      ReadListItem(kListEncodingSuffixes, kMacBinarySuffix, suffix);
      // The suffix is added only if it fits whole. With a suffix of 4 bytes, a name of 27 gets it
      // and reaches 31, while a name of 28 stays as it is.
      if (strlen(name) + suffix[0] <= size_t(kMaxFileNameLength)) {
        size_t n = strlen(name);
        memcpy(name + n, suffix + 1, suffix[0]);
        name[n + suffix[0]] = 0;
      }
    }
    bool exists = false;
    // A dismissed dialog returns here, before any file has been created or anything requested from
    // the server.
    if ((s = AskFileToSave(name, &target, &exists))) return s;
    if (exists) {
      // The transfer goes to a new file beside the chosen one.
      FolderRef folder = FolderOfFileRef(target);
      replacing = true;
      if ((s = CreateUniqueFile(&file, &folder, "download.part", creator, type))) return s;
    } else {
      // The chosen name is free, so the download is written straight to it and needs no renaming
      // afterwards.
      file = target;
      if ((s = CreateFileWithType(file, creator, type))) return s;
    }
  }
  {
    // The inner block makes the progress window close as soon as the transfer ends, before any
    // file is deleted or renamed.
    ShownProgress progress(context, showProgress);
    s = FtpRetrieve(session, path.c_str(), file, context->timeoutSeconds,
                    progress.open ? &progress.pw : nullptr);
  }
  if (s) {
    DeleteFileRef(file);  // the file this command made; anything that was there before stays
    return s;
  }
  if (replacing) {
    if ((s = DeleteFileRef(target)) || (s = RenameFileRef(&file, target.name))) {
      DeleteFileRef(file);
      return s;
    }
  }
  // Only a caller that gave no local path gets one back, namely the full path of the file chosen
  // in the dialog.
  if (asked) return FileRefToText(file, false, local);
  return 0;
}

Status CommandFtpSend(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  const TextValue* local = static_cast<const TextValue*>(params[1]);
  const TextValue* remote = static_cast<const TextValue*>(params[2]);
  int16_t showProgress = params[3] ? *static_cast<int16_t*>(params[3]) : 0;
  ObjectUse use(*ref, ObjectKind::FtpSession);
  FtpSession* session;
  if (Status s = checkFtpRef(ref, &use, &session)) return s;
  std::string path;
  // The remote path is checked before the dialog opens, so the user isn't asked for a file when
  // the command would be refused anyway.
  if (Status s = hostPath(remote, &path)) return s;
  ToolkitFileRef file;
  ClearFileRef(&file);
  Status s = emptyText(local) ? AskFileToOpen(&file) : FileRefFromText(nullptr, local, &file);
  if (s) return s;
  // Without a remote path, the file is stored under its own local name, relative to wherever the
  // server's session stands.
  if (path.empty()) {
    char name[64];
    FileRefNameC(file, name, 63);
    path = name;
    // This name came from the local file and not through hostPath, so it needs the same check
    // before it goes into a command.
    if (FtpArgumentUnsafe(reinterpret_cast<const uint8_t*>(name), uint32_t(strlen(name))))
      return StatusFtpBadArgument;
  }
  ShownProgress progress(context, showProgress);
  return FtpStore(session, file, path.c_str(), context->timeoutSeconds,
                  progress.open ? &progress.pw : nullptr);
}

Status CommandFtpProgress(ToolkitContext* context, void** params, ResultCell*) {
  context->progressLeft = *static_cast<int16_t*>(params[0]);
  context->progressTop = *static_cast<int16_t*>(params[1]);
  CopyPascalBounded(static_cast<const uint8_t*>(params[2]), context->progressTitle, 127);
  CopyPascalBounded(static_cast<const uint8_t*>(params[3]), context->progressMessage, 127);
  const uint8_t* cancel = static_cast<const uint8_t*>(params[4]);
  // A lone "*" asks for the toolkit's own button text from its progress list; any other string is
  // used as given.
  if (cancel[0] == 1 && cancel[1] == '*')
    ReadListItem(kListProgress, 1, context->cancelTitle);
  else
    CopyPascalBounded(cancel, context->cancelTitle, 127);
  if (context->cancelTitle[0] > 127) context->cancelTitle[0] = 127;
  return 0;
}

Status CommandFtpFileInfo(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  const TextValue* remote = static_cast<const TextValue*>(params[1]);
  int32_t* size = static_cast<int32_t*>(params[2]);
  DateValue* date = static_cast<DateValue*>(params[3]);
  ObjectUse use(*ref, ObjectKind::FtpSession);
  FtpSession* session;
  // Failures are collected in `s` instead of returned at once, so every path reaches the end,
  // where size and date are set to zero on an error.
  Status s = checkFtpRef(ref, &use, &session);
  std::string path;
  if (!s && emptyText(remote)) s = StatusFtpNotPlainFile;
  if (!s) s = hostPath(remote, &path);
  uint64_t z = 0;
  DateValue d{0, 0, 0};
  if (!s) {
    session->begin(context->timeoutSeconds);
    s = FtpFileInfo(session, path.c_str(), context->timeoutSeconds, &z, &d, nullptr);
  }
  *size = s ? 0 : clampSize(z);
  *date = s ? DateValue{0, 0, 0} : d;
  return s;
}

Status CommandFtpList(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  TextValue* folder = static_cast<TextValue*>(params[1]);
  HostArray* names = static_cast<HostArray*>(params[2]);
  HostArray* sizes = static_cast<HostArray*>(params[3]);
  HostArray* kinds = static_cast<HostArray*>(params[4]);
  HostArray* dates = static_cast<HostArray*>(params[5]);
  ObjectUse use(*ref, ObjectKind::FtpSession);
  FtpSession* session;
  if (Status s = checkFtpRef(ref, &use, &session)) return s;
  // Types are checked before anything is emptied, so arrays of a wrong type leave the command with
  // their contents intact. Names may go into a string or a text array.
  if ((names->type != kTypeStringArray && names->type != kTypeTextArray) ||
      sizes->type != kTypeLongintArray || kinds->type != kTypeIntegerArray ||
      dates->type != kTypeDateArray)
    return StatusBadArrayType;
  std::string path;
  if (Status s = hostPath(folder, &path)) return s;
  auto emptyAll = [&] {
    ResizeHostArray(0, names);
    ResizeHostArray(0, sizes);
    ResizeHostArray(0, kinds);
    ResizeHostArray(0, dates);
  };
  emptyAll();
  session->begin(context->timeoutSeconds);
  bool filled = false;
  Status s = 0;
  // An empty folder means the server's working folder. Its path is asked for, written back to the
  // caller and then used for the listing.
  if (emptyText(folder)) {
    uint8_t answer[kFtpBufferSize];
    uint32_t n = 0;
    s = FtpWorkingFolder(session, context->timeoutSeconds, answer, sizeof answer, &n);
    if (!s) s = SetTextBytes(folder, answer, int32_t(n));
    if (s) {
      SetTextBytes(folder, nullptr, 0);
      return s;
    }
    // From here on the folder text is this command's own output, so the failure branch at the end
    // must empty it again.
    filled = true;
    path.assign(reinterpret_cast<char*>(answer), n);
    // The server's answer is checked like a host path, since it is about to be sent back as an
    // argument. A refusal skips the listing and ends in the common cleanup.
    if (FtpArgumentUnsafe(answer, n)) s = StatusFtpBadArgument;
  }
  ToolkitFileRef temp;
  ClearFileRef(&temp);
  if (!s) s = CreateTempFile(&temp);
  std::string listing;
  if (!s) s = FtpListToFile(session, path.c_str(), context->timeoutSeconds, temp);
  if (!s) s = ReadWholeFile(temp, &listing);
  // Released on success and failure alike; the reference is marked temporary, so this also removes
  // the file. The listing is already in memory by then.
  ReleaseFileRef(&temp);
  // Taken once, so all lines of a listing are read against the same day even if midnight passes
  // meanwhile.
  DateValue today = TodayDate();
  int32_t count = 0;
  for (size_t at = 0; !s && at < listing.size();) {
    size_t end = listing.find('\n', at);
    // A last line without a line feed still counts. For "a\nb", the first pass ends at 1 and goes
    // on at 2, the second ends at 3 and sets `at` to 4, which stops the loop.
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(at, end - at < kFtpBufferSize ? end - at : kFtpBufferSize);
    at = end + 1;
    char name[256];
    uint64_t z = 0;
    DateValue d{0, 0, 0};
    uint8_t kind = ParseListLine(line.c_str(), name, 255, &z, &d, today);
    // Lines that describe no entry are skipped before any array grows, so they leave no blank
    // elements.
    if (kind == kListNoEntry) continue;
    int32_t next = count + 1;
    // All four arrays grow together, so one index describes the same entry in each. If one fails
    // to grow, the cleanup below empties them all.
    if ((s = ResizeHostArray(next, names)) || (s = ResizeHostArray(next, sizes)) ||
        (s = ResizeHostArray(next, kinds)) || (s = ResizeHostArray(next, dates)))
      break;
    count = next;
    if ((s = SetArrayText(count, reinterpret_cast<const uint8_t*>(name), int32_t(strlen(name)), names)))
      break;
    int32_t zs = clampSize(z);
    int16_t k = kind;
    setElement(sizes, count, &zs, 4);
    setElement(kinds, count, &k, 2);
    setElement(dates, count, &d, 6);
  }
  // The result is all or nothing: a failure halfway through drops the entries already stored.
  if (s) {
    emptyAll();
    if (filled) SetTextBytes(folder, nullptr, 0);
  }
  return s;
}

Status CommandFtpNoop(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  ObjectUse use(*ref, ObjectKind::FtpSession);
  FtpSession* session;
  if (Status s = checkFtpRef(ref, &use, &session)) return s;
  return FtpNoop(session, context->timeoutSeconds);
}

Status CommandFtpMacBinary(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  int16_t* mode = static_cast<int16_t*>(params[1]);
  ObjectUse use(*ref, ObjectKind::FtpSession);
  FtpSession* session;
  if (Status s = checkFtpRef(ref, &use, &session)) return s;
  return FtpSetMacBinary(session, context->timeoutSeconds, mode);
}

namespace {

// Shared body of the three commands that send one path. The session is checked before the path, so
// a lost connection is reported even for an empty path; `whenEmpty` is then the answer, with
// nothing sent.
Status pathCommand(ToolkitContext* context, void** params, int16_t item, Status whenEmpty) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  const TextValue* remote = static_cast<const TextValue*>(params[1]);
  ObjectUse use(*ref, ObjectKind::FtpSession);
  FtpSession* session;
  if (Status s = checkFtpRef(ref, &use, &session)) return s;
  if (emptyText(remote)) return whenEmpty;
  std::string path;
  if (Status s = hostPath(remote, &path)) return s;
  return FtpPathCommand(session, item, path.c_str(), context->timeoutSeconds);
}

}  // namespace

// An empty path is an error here, unlike in the two folder commands below.
Status CommandFtpDelete(ToolkitContext* context, void** params, ResultCell*) {
  return pathCommand(context, params, kFtpDele, StatusFtpNotPlainFile);
}

// An empty path answers 0 without asking the server for anything.
Status CommandFtpMakeFolder(ToolkitContext* context, void** params, ResultCell*) {
  return pathCommand(context, params, kFtpMkd, 0);
}

Status CommandFtpRemoveFolder(ToolkitContext* context, void** params, ResultCell*) {
  return pathCommand(context, params, kFtpRmd, 0);
}

}  // namespace corvid
