// The POP3 commands. Each checks the session's reference and connection, takes the context's
// timeout and runs its exchanges through the session.
#include "plugins/corvid/mail/pop3_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "host/mantlet/memory.h"
#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/mail/message_decoder.h"
#include "plugins/corvid/mail/message_reader.h"
#include "plugins/corvid/net/names.h"
#include "plugins/corvid/mail/pop3_session.h"
#include "plugins/corvid/status_texts.h"
#include "plugins/corvid/strings.h"

namespace corvid {

namespace {

// The longest text handed back in one piece: CommandPop3MessageText cuts the requested length to
// it, and setCell cuts each header value.
constexpr int32_t kMaxText = 32767;

// The C copy of a secret, wiped before it is freed.
void freeSecret(char** c) {
  // strlen finds the extent to wipe, so this has to run while the string is intact, before the
  // free. A null pointer, left when an earlier login step failed, skips the wipe.
  if (*c) WipeBytes(*c, strlen(*c));
  FreeCString(c);
}

// The session of `*ref`, held for the command; 10004 or 10030 (reference cleared) otherwise.
Status checkPop3Ref(ToolkitContext* context, int32_t* ref, ObjectUse* use, Pop3Session** out) {
  *out = nullptr;
  // The reference is tested before the connection, so an unknown one is reported without being
  // cleared. Only a lost connection releases the object and zeroes the caller's variable.
  if (!IsRegistered(*ref) || !use->get()) return StatusNotAnObject;
  Pop3Session* session = static_cast<Pop3Session*>(use->get());
  if (!Pop3IsConnected(session)) {
    ReleaseObject(*ref);
    *ref = 0;
    return StatusPop3Lost;
  }
  // Set on each command, so a timeout changed in the context applies to a session that is already
  // open.
  session->timeout = context->timeoutSeconds;
  *out = session;
  return 0;
}

// Writes element `index` at byte offset index * 4, so element 3 starts at byte 12. Callers count
// from 1 and leave slot 0 alone. There is no bounds check: the array must be resized before this
// is called.
void setLongint(HostArray* array, int32_t index, int32_t value) {
  memcpy(static_cast<uint8_t*>(BlockData(array->data)) + index * 4, &value, 4);
}


}  // namespace

// Parameters come as Pascal strings, with the length in byte 0. The name is resolved before the
// session is created, so a failure there has nothing to undo. Until RegisterObject takes the
// session, this function owns it and deletes it on any error; the reference then stays 0.
Status CommandPop3Login(ToolkitContext* context, void** params, ResultCell*) {
  const uint8_t* host = static_cast<const uint8_t*>(params[0]);
  const uint8_t* user = static_cast<const uint8_t*>(params[1]);
  const uint8_t* password = static_cast<const uint8_t*>(params[2]);
  int16_t apop = *static_cast<int16_t*>(params[3]);
  int32_t* ref = static_cast<int32_t*>(params[4]);
  *ref = 0;
  // Both go into command lines (the password into the digest with APOP, where a zero byte
  // would cut it): refused before anything is sent.
  if (HasLineBreakOrNul(user + 1, user[0]) || HasLineBreakOrNul(password + 1, password[0]))
    return StatusBadArgument;
  uint32_t address = 0;
  if (Status s = ResolveHostName(host, &address)) return s;
  Pop3Session* session = new (std::nothrow) Pop3Session(context->timeoutSeconds);
  if (!session) return StatusMemory;
  Status s = Pop3Connect(session, address);
  char* userC = nullptr;
  char* passwordC = nullptr;
  if (!s) s = PascalToNewC(user, 0, &userC);
  if (!s) s = PascalToNewC(password, 0, &passwordC);
  if (!s) s = Pop3Login(session, userC, passwordC, apop != 0);
  // Reached whether or not the login worked, so both copies are freed on every path after the
  // connection attempt.
  FreeCString(&userC);
  freeSecret(&passwordC);
  if (s) {
    delete session;
    return s;
  }
  *ref = RegisterObject(session);
  return 0;
}

// A zero reference counts as already logged out. The connection test's answer is not used, so a
// lost connection still ends with the object released and status 0. In POP3 the server removes
// messages marked for deletion at QUIT, which is why Pop3Quit comes before the release.
Status CommandPop3Logout(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  if (*ref == 0) return 0;
  Pop3Session* session = static_cast<Pop3Session*>(FindObject(*ref, ObjectKind::Pop3Session));
  if (!session) return StatusNotAnObject;
  session->timeout = context->timeoutSeconds;
  Pop3IsConnected(session);
  Pop3Quit(session);  // whatever it answers, the session ends
  ReleaseObject(*ref);
  *ref = 0;
  return 0;
}

// Both results start at -1 and are replaced only after Pop3Stat succeeds, so -1 tells the caller
// that nothing was learned.
Status CommandPop3MailboxSize(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  int32_t* count = static_cast<int32_t*>(params[1]);
  int32_t* size = static_cast<int32_t*>(params[2]);
  *count = -1;
  *size = -1;
  ObjectUse use(*ref, ObjectKind::Pop3Session);
  Pop3Session* session;
  if (Status s = checkPop3Ref(context, ref, &use, &session)) return s;
  uint32_t c = 0, z = 0;
  if (Status s = Pop3Stat(session, &c, &z)) return s;
  *count = int32_t(c);
  *size = int32_t(z);
  return 0;
}

// A reversed range such as 5 to 3 succeeds and deletes nothing. The upper end is passed on as
// given, without the cut to the mailbox count that CommandPop3ListRange makes. POP3 only marks the
// messages until the session quits.
Status CommandPop3DeleteRange(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  int32_t first = *static_cast<int32_t*>(params[1]);
  int32_t last = *static_cast<int32_t*>(params[2]);
  ObjectUse use(*ref, ObjectKind::Pop3Session);
  Pop3Session* session;
  if (Status s = checkPop3Ref(context, ref, &use, &session)) return s;
  if (first <= 0) return StatusPop3BadNumber;
  if (last < first) return 0;
  return Pop3DeleteRange(session, uint32_t(first), uint32_t(last));
}

// In POP3 this withdraws the deletion marks set in the session, so it helps only before
// CommandPop3Logout.
Status CommandPop3Reset(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  ObjectUse use(*ref, ObjectKind::Pop3Session);
  Pop3Session* session;
  if (Status s = checkPop3Ref(context, ref, &use, &session)) return s;
  return Pop3Reset(session);
}

Status CommandPop3Noop(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  ObjectUse use(*ref, ObjectKind::Pop3Session);
  Pop3Session* session;
  if (Status s = checkPop3Ref(context, ref, &use, &session)) return s;
  return Pop3Noop(session);
}

// The unique id is emptied before the first check, while the size becomes -1 only when the listing
// itself fails. After a bad reference or number the size is left as the caller had it.
Status CommandPop3MessageInfo(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  int32_t number = *static_cast<int32_t*>(params[1]);
  int32_t* size = static_cast<int32_t*>(params[2]);
  uint8_t* uniqueId = static_cast<uint8_t*>(params[3]);
  uniqueId[0] = 0;
  ObjectUse use(*ref, ObjectKind::Pop3Session);
  Pop3Session* session;
  if (Status s = checkPop3Ref(context, ref, &use, &session)) return s;
  if (number < 1) return StatusPop3BadNumber;
  uint32_t z = 0;
  char id[kPop3MaxUniqueId + 1];
  Status s = Pop3ListOne(session, uint32_t(number), &z, id);
  if (s) {
    *size = -1;
    return s;
  }
  *size = int32_t(z);
  CToPascalBounded(id, uniqueId, kPop3MaxUniqueId);
  return 0;
}

// Fills three parallel arrays, where one index describes one message. Their types are checked
// before anything is resized, so a wrong type leaves all three unchanged; after that, any error
// empties them together.
Status CommandPop3ListRange(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  int32_t first = *static_cast<int32_t*>(params[1]);
  int32_t last = *static_cast<int32_t*>(params[2]);
  HostArray* sizes = static_cast<HostArray*>(params[3]);
  HostArray* numbers = static_cast<HostArray*>(params[4]);
  HostArray* ids = static_cast<HostArray*>(params[5]);
  ObjectUse use(*ref, ObjectKind::Pop3Session);
  Pop3Session* session;
  if (Status s = checkPop3Ref(context, ref, &use, &session)) return s;
  if (sizes->type != kTypeLongintArray || numbers->type != kTypeLongintArray ||
      ids->type != kTypeStringArray)
    return StatusBadArrayType;
  auto emptyAll = [&] {
    ResizeHostArray(0, sizes);
    ResizeHostArray(0, numbers);
    ResizeHostArray(0, ids);
  };
  if (first <= 0) {
    emptyAll();
    return StatusPop3BadNumber;
  }
  if (last < first) {
    emptyAll();
    return 0;
  }
  uint32_t count = 0, total = 0;
  Status s = Pop3Stat(session, &count, &total);
  if (!s) {
    // The range is cut to the mailbox: 3 to 10 with 5 messages becomes 3 to 5, so n is 3. A range
    // wholly above the count falls back to the last message: 8 to 10 becomes 5 to 5. With no
    // messages both ends are 0.
    if (count < uint32_t(last)) last = int32_t(count);
    if (last < first) first = last;
    // An empty mailbox lists nothing.
    int32_t n = last >= 1 ? last - first + 1 : 0;
    // Sized for the full range before the loop, because setLongint writes straight into the block.
    if (!(s = ResizeHostArray(n, sizes)) && !(s = ResizeHostArray(n, numbers))) s = ResizeHostArray(n, ids);
    int32_t filled = 0;
    // filled trails k when a message is skipped, so entries stay adjacent and numbers holds the
    // real message number. If 4 fails in 3 to 5, slots 1 and 2 hold 3 and 5.
    for (int32_t k = first; !s && k >= 1 && k <= last; k++) {
      uint32_t z = 0;
      char id[kPop3MaxUniqueId + 1];
      if (Pop3ListOne(session, uint32_t(k), &z, id) != 0) continue;  // skipped, the rest go on
      filled++;
      setLongint(sizes, filled, int32_t(z));
      setLongint(numbers, filled, k);
      s = SetArrayText(filled, reinterpret_cast<const uint8_t*>(id), int32_t(strlen(id)), ids);
    }
    // Drops the unused slots that skipped messages left at the end.
    if (!s && !(s = ResizeHostArray(filled, sizes)) && !(s = ResizeHostArray(filled, numbers)))
      s = ResizeHostArray(filled, ids);
  }
  if (s) emptyAll();
  return s;
}

// Returns a slice of the message, with offset counted from 0. The number, offset and length are
// checked before the text is emptied, so a refused argument leaves the old text in place.
Status CommandPop3MessageText(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  int32_t number = *static_cast<int32_t*>(params[1]);
  int32_t offset = *static_cast<int32_t*>(params[2]);
  int32_t length = *static_cast<int32_t*>(params[3]);
  TextValue* text = static_cast<TextValue*>(params[4]);
  ObjectUse use(*ref, ObjectKind::Pop3Session);
  Pop3Session* session;
  if (Status s = checkPop3Ref(context, ref, &use, &session)) return s;
  if (number <= 0) return StatusPop3BadNumber;
  if (offset < 0) return StatusPop3BadOffset;
  if (length <= 0) return StatusPop3BadLength;
  if (Status s = SetTextBytes(text, nullptr, 0)) return s;
  // The server's size bounds what is read; of it, no more is kept than the range needs (twice
  // over when LFs are dropped after CRs).
  uint32_t announced = 0;
  if (Status s = Pop3ListOne(session, uint32_t(number), &announced, nullptr))
    return s == StatusPop3List ? Status(StatusPop3Retr) : s;
  if (length > kMaxText) length = kMaxText;
  // Added in 64 bits because a large offset plus the length can exceed the 32-bit range. Doubling
  // is enough when LFs are dropped, since each dropped LF follows a CR that is kept: 20 raw bytes
  // leave at least 10.
  uint64_t keep = uint64_t(offset) + uint64_t(length);
  if (context->stripLinefeeds) keep *= 2;
  ToolkitFileRef file;
  Status s = CreateTempFile(&file);
  if (s) return s;
  s = Pop3Retrieve(session, false, uint32_t(number), file, Pop3MessageBound(announced), keep + 1);
  std::string message;
  if (!s) s = ReadWholeFile(file, &message);
  ReleaseFileRef(&file);
  if (s) return s;
  if (context->stripLinefeeds) {
    // Compacts in place. The look back at message[i - 1] still sees the original byte: n never
    // passes i, and slot i - 1 is written only with its own value. CR LF becomes CR, and an LF
    // without a CR before it stays.
    size_t n = 0;
    for (size_t i = 0; i < message.size(); i++)
      if (!(message[i] == 10 && i > 0 && message[i - 1] == 13)) message[n++] = message[i];
    message.resize(n);
  }
  // The offset applies to the text after LFs are dropped. One at or past the end is refused, so an
  // empty message fails even with offset 0.
  if (uint64_t(offset) >= message.size()) return StatusPop3BadOffset;
  // The slice may be shorter than asked: 100 bytes with offset 90 and length 50 give 10.
  size_t take = std::min(message.size() - size_t(offset), size_t(length));
  if (Status m = SetTextBytes(text, reinterpret_cast<const uint8_t*>(message.data()) + offset,
                              int32_t(take))) {
    SetTextBytes(text, nullptr, 0);
    return m;
  }
  return 0;
}

namespace {

// Element `column` of row `row` of a two-dimensional array of string or text rows.
Status setCell(HostArray* values, int32_t row, int32_t column, const std::string& text) {
  HostArray line;
  {
    // The outer block holds one HostArray record per row. The record is copied out under the lock,
    // and the text is set through that copy once the lock has ended.
    BlockLock lock(values->data);
    memcpy(&line, static_cast<uint8_t*>(BlockData(values->data)) + size_t(row) * sizeof line, sizeof line);
  }
  int32_t n = int32_t(std::min<size_t>(text.size(), size_t(kMaxText)));
  return SetArrayText(column, reinterpret_cast<const uint8_t*>(text.data()), n, &line);
}

// The values of the header names for one message, read from its header block.
Status headerValuesOf(Pop3Session* session, uint32_t number, const HostArray* names,
                      std::vector<std::string>* values, bool* any) {
  *any = false;
  ToolkitFileRef file;
  Status s = CreateTempFile(&file);
  if (s) return s;
  // Fetches the header only, into a temporary file that the reader then searches once per name.
  s = Pop3Retrieve(session, true, number, file);
  MessageReader reader;
  if (!s) s = reader.Open(file);
  for (int32_t i = 1; !s && i <= names->count; i++) {
    uint8_t name[256];
    GetArrayText(i, name, 64, names);
    // An empty name or an absent header leaves its slot as the caller made it, an empty string.
    // Any other error ends the loop and is returned.
    if (name[0] == 0) continue;
    std::string value;
    Status h = reader.MessageHeaderValue(std::string(reinterpret_cast<char*>(name + 1), name[0]), &value);
    if (h == StatusNoSuchHeader) continue;
    if (h) s = h;
    else {
      (*values)[size_t(i - 1)] = value;
      *any = true;
    }
  }
  // The reader is closed before its file is released, and both happen on failure too.
  reader.Close();
  ReleaseFileRef(&file);
  return s;
}

}  // namespace

// Builds a table with one row per header name and one column per message, with numbers and ids
// running along the columns. A message with none of the headers is left out, so column and message
// number can differ.
Status CommandPop3HeaderValues(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  int32_t first = *static_cast<int32_t*>(params[1]);
  int32_t last = *static_cast<int32_t*>(params[2]);
  HostArray* names = static_cast<HostArray*>(params[3]);
  HostArray* numbers = static_cast<HostArray*>(params[4]);
  HostArray* ids = static_cast<HostArray*>(params[5]);
  HostArray* values = static_cast<HostArray*>(params[6]);
  ObjectUse use(*ref, ObjectKind::Pop3Session);
  Pop3Session* session;
  if (Status s = checkPop3Ref(context, ref, &use, &session)) return s;
  uint8_t rowType = TwoDimRowType(values);
  if ((names->type != kTypeStringArray && names->type != kTypeTextArray) ||
      numbers->type != kTypeLongintArray || ids->type != kTypeStringArray ||
      (rowType != kTypeStringArray && rowType != kTypeTextArray))
    return StatusBadArrayType;
  if (first <= 0) return StatusPop3BadNumber;
  if (last < first) return ResizeTwoDimArray(0, 0, values);
  uint32_t count = 0, total = 0;
  if (Status s = Pop3Stat(session, &count, &total)) return s;
  // Cut to the mailbox count as in CommandPop3ListRange, but a range wholly above the count is an
  // error here, and so is any range in an empty mailbox.
  if (count < uint32_t(last)) last = int32_t(count);
  if (last < first) return StatusPop3BadNumber;
  int32_t n = last - first + 1;
  int32_t h = names->count;
  Status s = ResizeHostArray(n, numbers);
  if (!s) s = ResizeHostArray(n, ids);
  // Made with room for each message in the range; the columns not used are trimmed after the loop.
  if (!s) s = ResizeTwoDimArray(h, n, values);
  int32_t taken = 0;
  for (int32_t k = first; !s && k <= last; k++) {
    std::vector<std::string> found(size_t(std::max(h, 0)));
    bool any = false;
    s = headerValuesOf(session, uint32_t(k), names, &found, &any);
    if (s || !any) continue;  // a message without any of the headers takes no column
    // For messages 4 to 6 where 5 has none of the headers, columns 1 and 2 hold 4 and 6, and taken
    // ends at 2.
    taken++;
    // Every cell of the column is written, so nothing of a message skipped before remains.
    for (int32_t i = 1; !s && i <= h; i++) s = setCell(values, i, taken, found[size_t(i - 1)]);
    setLongint(numbers, taken, k);
    char id[kPop3MaxUniqueId + 1];
    // A failed listing costs only the id, which becomes empty; the column with its header values
    // stays.
    if (Pop3ListOne(session, uint32_t(k), nullptr, id) != 0) id[0] = 0;
    if (!s) s = SetArrayText(taken, reinterpret_cast<const uint8_t*>(id), int32_t(strlen(id)), ids);
  }
  if (!s) s = ResizeHostArray(taken, numbers);
  if (!s) s = ResizeHostArray(taken, ids);
  if (!s) s = ResizeTwoDimArray(h, taken, values);
  if (s) ResizeTwoDimArray(0, 0, values);
  return s;
}

// Searches the server's whole id list, fetched into a temporary file, and stops at the first
// match. An id that is not found gives number 0 with status 0, so callers must test the number.
Status CommandPop3FindUniqueId(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  const uint8_t* uniqueId = static_cast<const uint8_t*>(params[1]);
  int32_t* number = static_cast<int32_t*>(params[2]);
  *number = 0;
  ObjectUse use(*ref, ObjectKind::Pop3Session);
  Pop3Session* session;
  if (Status s = checkPop3Ref(context, ref, &use, &session)) return s;
  std::string wanted(reinterpret_cast<const char*>(uniqueId + 1), uniqueId[0]);
  ToolkitFileRef file;
  Status s = CreateTempFile(&file);
  if (s) return s;
  s = Pop3UidList(session, file);
  std::string list;
  if (!s) s = ReadWholeFile(file, &list);
  ReleaseFileRef(&file);
  if (s) return s;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find('\n', at);
    // A last line without an LF runs to the end of the list; at then moves past the size and the
    // loop ends.
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(at, std::min(end - at, size_t(2047)));
    at = end + 1;
    size_t after = 0;
    uint32_t n = 0;
    char word[512];
    // A line "12 abc" gives n = 12 and word "abc". %511s skips the blank and stops before a
    // trailing CR, and its limit leaves room for the zero byte. The comparison is exact, including
    // case.
    if (ReadPop3Number(line.c_str(), &after, &n) && sscanf(line.c_str() + after, "%511s", word) == 1 &&
        wanted == word) {
      *number = int32_t(n);
      break;
    }
  }
  return 0;
}

// Saves a message, or only its header, to a new file and writes the file's path back into `path`.
// The file is created before the server is asked, so each later server failure has to delete it.
Status CommandPop3Download(ToolkitContext* context, void** params, ResultCell*) {
  int32_t* ref = static_cast<int32_t*>(params[0]);
  int32_t number = *static_cast<int32_t*>(params[1]);
  int16_t headersOnly = *static_cast<int16_t*>(params[2]);
  TextValue* path = static_cast<TextValue*>(params[3]);
  ObjectUse use(*ref, ObjectKind::Pop3Session);
  Pop3Session* session;
  if (Status s = checkPop3Ref(context, ref, &use, &session)) return s;
  if (number <= 0) return StatusPop3BadNumber;
  FourCharCode creator = CreatorCode(2);
  FourCharCode type = FourCC("TEXT");
  ToolkitFileRef file;
  ClearFileRef(&file);
  bool hasFolderPart = false;
  Status s;
  if (path->length <= 0 || !path->handle) {
    char base[256];
    ListItemToC(kListFileNames, 1, base);
    s = CreateNumberedTextFile(&file, &context->mailFolder, base, creator, type);
  } else {
    const char* bytes = static_cast<const char*>(BlockData(path->handle));
    // Scanned now because path is overwritten at the end, where this flag decides how the result
    // is written.
    for (int32_t i = 0; i < path->length; i++)
      if (bytes[i] == '\\' || bytes[i] == ':' || bytes[i] == '/') hasFolderPart = true;
    s = FileRefFromText(&context->mailFolder, path, &file);
    // -43 is the Mac OS file-not-found error, here the good case: the name is free and the file is
    // created under it. Any other error falls through to the return below.
    if (s == -43) {
      s = CreateFileWithType(file, creator, type);
    } else if (!s) {
      // An existing file is kept: the message goes to a free variant of its name.
      char name[kMaxFileNameLength + 1];
      FileRefNameC(file, name, kMaxFileNameLength);
      FolderRef folder = FolderOfFileRef(file);
      s = CreateFittingVariant(&file, folder, name, creator, type);
    }
  }
  if (s) return s;
  uint32_t announced = 0;
  s = Pop3ListOne(session, uint32_t(number), &announced, nullptr);
  // A failed listing is reported as a failed retrieval, as in CommandPop3MessageText, since the
  // listing is only a step of this command.
  if (s == StatusPop3List) s = StatusPop3Retr;
  if (!s)
    s = Pop3Retrieve(session, headersOnly != 0, uint32_t(number), file, Pop3MessageBound(announced));
  if (s) {
    // Deletes only the file made by this call, because an existing file of the wanted name was
    // never chosen as the target.
    DeleteFileRef(file);
    return s;
  }
  return FileRefToText(file, !hasFolderPart, path);
}

}  // namespace corvid
