// The three exchanges of a conversation: execute and poke post and return, the server's
// acknowledgement finishing them in the window procedure; a request waits for its data.
#include <cstring>

#include "host/mantlet/clock.h"
#include "host/mantlet/events.h"
#include "host/mantlet/memory.h"
#include "plugins/relayon/relayon.h"

namespace relayon {

namespace {

// The same bit has two meanings: in an acknowledgement's status word it says accepted, in the
// first word of a data block it asks for an acknowledgement.
constexpr uint16_t kAckPositive = 0x8000;
constexpr uint16_t kAckRequested = 0x8000;
constexpr uint16_t kReleaseFlag = 0x2000;

// Low byte first, one byte at a time, so the address needs no alignment: the bytes 00 20 read as
// 0x2000.
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Write16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

int32_t LastError() { return int32_t(GetLastError()); }

// Checks the id and its server; the conversation's waiting messages are taken first, so the
// exchange starts from what the server has said so far.
int32_t OpenExchange(int32_t id, HWND* window, HWND* server) {
  // Cleared here so that an error left by earlier work is not returned as this exchange's status.
  SetLastError(ERROR_SUCCESS);
  if (!id) return kNoConversation;
  *window = ConversationOfId(id);
  if (!*window) return kNoConversation;
  // Must come before the server field is read: a waiting termination sets that field to zero.
  TakeConversationMessages(*window);
  *server = HWND(Field(*window, kServerOffset));
  // Data that came after its request gave up is refused, so that neither side keeps it.
  if (Field(*window, kPendingOffset) == kNoExchange && Field(*window, kDataOffset)) {
    // With no exchange pending, the field holds the packed parameter of a data message; during an
    // execute or poke it holds a memory block instead, which must not be unpacked.
    LPARAM l = LPARAM(uint32_t(Field(*window, kDataOffset)));
    SetField(*window, kDataOffset, 0);
    uintptr_t low = 0, high = 0;
    if (UnpackDDElParam(WM_DDE_DATA, l, &low, &high)) {
      // Frees only the packing; the block and the atom were copied out above and still need
      // handling.
      FreeDDElParam(WM_DDE_DATA, l);
      const uint8_t* data = static_cast<const uint8_t*>(GlobalLock(HGLOBAL(low)));
      uint16_t flags = data && GlobalSize(HGLOBAL(low)) >= 2 ? Read16(data) : 0;
      if (data) GlobalUnlock(HGLOBAL(low));
      // Status 0 refuses the data and leaves the block with the server. If no acknowledgement is
      // wanted, or the server is gone, the release flag decides whether it is freed here.
      if ((flags & kAckRequested) && *server)
        PostMessageA(*server, WM_DDE_ACK, WPARAM(*window), PackDDElParam(WM_DDE_ACK, 0, high));
      else if (flags & kReleaseFlag)
        GlobalFree(HGLOBAL(low));
    }
  }
  return *server ? 0 : kNoServer;
}

// Takes the conversation window's DDE messages until the request is answered, refused or
// ended, or its time runs out. The queue's descriptor wakes the wait when a message comes.
void WaitForAnswer(HWND window) {
  int fd = DdeQueueDescriptor();
  RegisterWaitDescriptor(fd, kWaitReadable);
  uint32_t start = CurrentTicks();
  MSG m;
  while (Field(window, kPendingOffset) != kNoExchange) {
    // The queue is drained before the time is checked, so an answer already waiting wins over the
    // timeout.
    if (PeekMessageA(&m, window, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE)) {
      ConversationWindowProc(m.hwnd, m.message, m.wParam, m.lParam);
      continue;
    }
    // Unsigned subtraction survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 gives 32
    // ticks.
    uint32_t elapsed = CurrentTicks() - start;
    if (elapsed >= kRequestTimeoutTicks) {
      // Data arriving after this is still stored by the window procedure; the next OpenExchange
      // refuses it.
      SetField(window, kPendingOffset, kNoExchange);
      break;
    }
    uint32_t before = CurrentTicks();
    InputEvent event;
    WaitForNextEvent(0, &event, kRequestTimeoutTicks - elapsed, 0);
    // Messages for other windows keep the descriptor ready: let time pass all the same.
    if (CurrentTicks() == before) WaitTicks(1);
  }
  UnregisterWaitDescriptor(fd);
}

}  // namespace

// Returns 0 once the command is posted, not once it has run. The block then belongs to the
// conversation until the window procedure frees it on the acknowledgement. A null or empty command
// sends a single zero byte.
int32_t ExecuteCommand(int32_t id, const TextValue* command) {
  HWND window = 0, server = 0;
  if (int32_t status = OpenExchange(id, &window, &server)) return status;
  std::string text;
  if (command && command->length > 0) {
    const void* bytes = BlockData(command->handle);
    if (!bytes) return -109;
    text = NativeFromHost(bytes, command->length);
  }
  HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, DWORD(text.size() + 1));
  if (!block) return LastError();
  char* p = static_cast<char*>(GlobalLock(block));
  if (!p) {
    int32_t status = LastError();
    GlobalFree(block);
    return status;
  }
  memcpy(p, text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  SetLastError(ERROR_SUCCESS);
  // The window procedure needs both fields to recognise the acknowledgement and find the block to
  // free.
  SetField(window, kDataOffset, LONG(block));
  SetField(window, kPendingOffset, kExecuting);
  if (!PostMessageA(server, WM_DDE_EXECUTE, WPARAM(window), LPARAM(block))) {
    // Read before the cleanup, whose calls could change the error.
    int32_t status = LastError();
    SetField(window, kPendingOffset, kNoExchange);
    SetField(window, kDataOffset, 0);
    GlobalFree(block);
    return status;
  }
  return LastError();
}

int32_t RequestItem(int32_t id, const uint8_t* item, void* variable, int32_t format) {
  HWND window = 0, server = 0;
  if (int32_t status = OpenExchange(id, &window, &server)) return status;
  std::string name = NativeFromPascal(item);
  ATOM atom = GlobalAddAtomA(name.c_str());
  if (!atom) return LastError();
  SetField(window, kPendingOffset, kRequesting);
  // Zero after the wait therefore means that no data came: the request was refused, ended or timed
  // out.
  SetField(window, kDataOffset, 0);
  if (!PostMessageA(server, WM_DDE_REQUEST, WPARAM(window), PackDDElParam(WM_DDE_REQUEST, CF_TEXT, atom))) {
    int32_t status = LastError();
    SetField(window, kPendingOffset, kNoExchange);
    GlobalDeleteAtom(atom);
    return status;
  }
  WaitForAnswer(window);
  // The conversation may have left the list during the wait; its window is not touched again until
  // the id is found.
  if (!ConversationOfId(id)) return kNoConversation;
  LPARAM l = LPARAM(uint32_t(Field(window, kDataOffset)));
  SetField(window, kDataOffset, 0);
  if (!l) return kNoData;

  uintptr_t low = 0, high = 0;
  UnpackDDElParam(WM_DDE_DATA, l, &low, &high);
  FreeDDElParam(WM_DDE_DATA, l);
  HGLOBAL block = HGLOBAL(low);
  ATOM itemAtom = ATOM(high);
  const uint8_t* data = static_cast<const uint8_t*>(GlobalLock(block));
  DWORD size = GlobalSize(block);
  // Two words, flags and format, precede the value; a shorter block is refused without reading
  // them.
  if (!data || size < 4) {
    if (data) GlobalUnlock(block);
    PostMessageA(server, WM_DDE_ACK, WPARAM(window), PackDDElParam(WM_DDE_ACK, 0, itemAtom));
    return kNoData;
  }
  uint16_t flags = Read16(data);
  // Stays 0 for a format other than text, which makes both the acknowledgement negative and the
  // result kNoData.
  uint16_t status = 0;
  if (Read16(data + 2) == CF_TEXT) {
    // The value ends at its zero byte, or at the block's end when the server left none.
    const char* value = reinterpret_cast<const char*>(data + 4);
    // A 10-byte block holding "12:30" and its zero leaves 6 bytes to search and gives length 5.
    int32_t length = int32_t(strnlen(value, size - 4));
    std::string host = HostFromNative(value, length);
    TextToValue(variable, format, host.c_str(), int32_t(host.size()));
    status = kAckPositive;
  }
  if (flags & kAckRequested)
    PostMessageA(server, WM_DDE_ACK, WPARAM(window), PackDDElParam(WM_DDE_ACK, status, itemAtom));
  GlobalUnlock(block);
  // Freed here only if the value was taken and the server gave the block away; otherwise this side
  // must not release it.
  if (status == kAckPositive && (flags & kReleaseFlag)) GlobalFree(block);
  return status == kAckPositive ? 0 : kNoData;
}

namespace {

int32_t PostPoke(int32_t id, const uint8_t* item, uint16_t clipboardFormat, const std::string& text) {
  HWND window = 0, server = 0;
  if (int32_t status = OpenExchange(id, &window, &server)) return status;
  // Four bytes of header, the text and its zero fit with two to spare: "12:30" gets 12 bytes and
  // fills 10.
  HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, DWORD(text.size() + 7));
  if (!block) return LastError();
  uint8_t* p = static_cast<uint8_t*>(GlobalLock(block));
  if (!p) {
    int32_t status = LastError();
    GlobalFree(block);
    return status;
  }
  // Hands the block to the server if it accepts; the window procedure accordingly frees it only on
  // a negative acknowledgement.
  Write16(p, kReleaseFlag);
  Write16(p + 2, clipboardFormat);
  memcpy(p + 4, text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  std::string name = NativeFromPascal(item);
  ATOM atom = GlobalAddAtomA(name.c_str());
  if (!atom) {
    int32_t status = LastError();
    GlobalFree(block);
    return status;
  }
  SetLastError(ERROR_SUCCESS);
  SetField(window, kPendingOffset, kPoking);
  SetField(window, kDataOffset, LONG(block));
  LPARAM l = PackDDElParam(WM_DDE_POKE, block, atom);
  if (!PostMessageA(server, WM_DDE_POKE, WPARAM(window), l)) {
    int32_t status = LastError();
    SetField(window, kPendingOffset, kNoExchange);
    SetField(window, kDataOffset, 0);
    // After a failed post the packing, the atom and the block are all still ours, and each is
    // released separately.
    FreeDDElParam(WM_DDE_POKE, l);
    GlobalDeleteAtom(atom);
    GlobalFree(block);
    return status;
  }
  return LastError();
}

}  // namespace

// The value is converted before the conversation is looked at, so a failed conversion leaves the
// conversation untouched and is reported even when the id is bad.
int32_t PokeItem(int32_t id, const uint8_t* item, const void* value, int32_t format) {
  std::string text;
  if (int32_t status = ValueToText(value, format, &text)) return status;
  return PostPoke(id, item, CF_TEXT, NativeFromHost(text.data(), int32_t(text.size())));
}

}  // namespace relayon
