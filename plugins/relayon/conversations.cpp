// The conversation windows: their class, their list, their window procedure, initiation and
// termination. Each conversation is a hidden window of the plug-in's class that receives the
// server's DDE messages; all host processes share one list, newest first.
#include <cstring>
#include <vector>

#include "host/mantlet/text.h"
#include "host/mantlet/windows.h"
#include "host/win32/native_menus.h"
#include "plugins/relayon/relayon.h"

namespace relayon {

const char kConversationClass[] = "Tevel.Relayon";

namespace {

HWND hostMainWindow = 0;
HINSTANCE hostInstance = 0;
HWND newestConversation = 0;

uint32_t PackAtoms(ATOM application, ATOM topic) { return uint32_t(application) | uint32_t(topic) << 16; }

void Unlink(HWND window) {
  HWND newer = HWND(Field(window, kNewerOffset));
  HWND older = HWND(Field(window, kOlderOffset));
  if (newer)
    SetField(newer, kOlderOffset, LONG(older));
  else
    newestConversation = older;
  if (older) SetField(older, kNewerOffset, LONG(newer));
}

}  // namespace

LONG Field(HWND window, int32_t offset) { return GetWindowLongA(window, offset); }
void SetField(HWND window, int32_t offset, LONG value) { SetWindowLongA(window, offset, value); }

std::string NativeFromHost(const void* bytes, int32_t length) {
  std::string out(size_t(length > 0 ? length : 0), '\0');
  if (length > 0) ConvertTextToNativeCharset(bytes, out.data(), length, 0);
  // A zero byte would end the text early on the other side: the text ends there here too.
  out.resize(strnlen(out.c_str(), out.size()));
  return out;
}

std::string NativeFromPascal(const uint8_t* s) { return s ? NativeFromHost(s + 1, s[0]) : std::string(); }

std::string HostFromNative(const char* bytes, int32_t length) {
  std::string out(size_t(length > 0 ? length : 0), '\0');
  if (length > 0) ConvertTextToHostCharset(bytes, out.data(), length);
  return out;
}

void RegisterConversationClass() {
  // The host main window is two parent steps above the host's front window, as far as the
  // chain goes (a host without a frame window owns the conversations itself).
  HWND w = NativeHandleOfWindow(FrontmostWindow());
  for (int step = 0; step < 2 && w; ++step) {
    HWND parent = GetParent(w);
    if (!parent) break;
    w = parent;
  }
  hostMainWindow = w;
  hostInstance = HINSTANCE(GetWindowLongA(w, GWL_HINSTANCE));
  newestConversation = 0;
  WNDCLASSA wc{};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = ConversationWindowProc;
  wc.cbWndExtra = kConversationBytes;
  wc.hInstance = hostInstance;
  wc.lpszClassName = kConversationClass;
  // A class left by an earlier load of the plug-in points at code that is gone: replace it.
  UnregisterClassA(kConversationClass, hostInstance);
  RegisterClassA(&wc);  // a failure shows as conversations that cannot be made
}

void UnregisterConversationClass() { UnregisterClassA(kConversationClass, hostInstance); }

HWND ConversationOfId(int32_t id) {
  for (HWND w = newestConversation; w; w = HWND(Field(w, kOlderOffset)))
    if (w == HWND(uint32_t(id))) return w;
  return 0;
}

int32_t InitiateConversation(const uint8_t* application, const uint8_t* topic) {
  HWND window = CreateWindowExA(0, kConversationClass, kConversationClass, 0, 0, 0, 0, 0,
                                hostMainWindow, 0, hostInstance, nullptr);
  if (!window) return 0;
  if (newestConversation) SetField(newestConversation, kNewerOffset, LONG(window));
  SetField(window, kOlderOffset, LONG(newestConversation));
  newestConversation = window;

  std::string app = NativeFromPascal(application), top = NativeFromPascal(topic);
  ATOM appAtom = app.empty() ? 0 : GlobalAddAtomA(app.c_str());
  ATOM topicAtom = top.empty() ? 0 : GlobalAddAtomA(top.c_str());
  SetField(window, kAtomsOffset, LONG(PackAtoms(appAtom, topicAtom)));
  SetField(window, kPendingOffset, kInitiating);
  SendMessageA(HWND_BROADCAST, WM_DDE_INITIATE, WPARAM(window), LPARAM(PackAtoms(appAtom, topicAtom)));
  SetField(window, kPendingOffset, kNoExchange);

  int32_t result = int32_t(window);
  if (!Field(window, kServerOffset)) {
    int32_t id = int32_t(window);
    TerminateConversation(&id);
    result = 0;
  }
  if (appAtom) GlobalDeleteAtom(appAtom);
  if (topicAtom) GlobalDeleteAtom(topicAtom);
  return result;
}

int32_t TerminateConversation(int32_t* id) {
  if (!*id) return 0;
  HWND window = ConversationOfId(*id);
  if (!window) return kNoConversation;
  // What the server said meanwhile is heard first: an acknowledgement frees what it names.
  TakeConversationMessages(window);
  SetLastError(ERROR_SUCCESS);
  if (HWND server = HWND(Field(window, kServerOffset)))
    PostMessageA(server, WM_DDE_TERMINATE, WPARAM(window), 0);
  Unlink(window);
  // A block still handed to the server is the server's to release once it has it; one not yet
  // taken goes with the window's queue.
  DestroyWindow(window);
  int32_t status = int32_t(GetLastError());
  *id = 0;
  return status;
}

void TerminateAllConversations() {
  while (newestConversation) {
    int32_t id = int32_t(newestConversation);
    TerminateConversation(&id);
  }
}

void TakeConversationMessages(HWND window) {
  MSG m;
  while (ConversationOfId(int32_t(window)) &&
         PeekMessageA(&m, window, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE))
    ConversationWindowProc(m.hwnd, m.message, m.wParam, m.lParam);
}

LRESULT ConversationWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  HWND sender = HWND(w);
  switch (message) {
    case WM_DDE_TERMINATE:
      // Only the server ends the conversation; another window's termination is its answer to
      // ours, and answering that in turn would never end.
      if (!sender || sender != HWND(Field(window, kServerOffset))) return 0;
      PostMessageA(sender, WM_DDE_TERMINATE, WPARAM(window), 0);
      SetField(window, kServerOffset, 0);
      if (Field(window, kPendingOffset) == kRequesting) SetField(window, kPendingOffset, kNoExchange);
      return 0;
    case WM_DDE_ACK: {
      LONG pending = Field(window, kPendingOffset);
      uintptr_t low = 0, high = 0;
      switch (pending) {
        case kInitiating:
          if (!Field(window, kServerOffset) && uint32_t(l) == uint32_t(Field(window, kAtomsOffset)))
            SetField(window, kServerOffset, LONG(sender));
          else
            PostMessageA(sender, WM_DDE_TERMINATE, WPARAM(window), 0);
          break;
        case kRequesting:
          UnpackDDElParam(WM_DDE_ACK, l, &low, &high);
          if (!(low & 0x8000)) GlobalDeleteAtom(ATOM(high));
          FreeDDElParam(WM_DDE_ACK, l);
          break;
        case kPoking:
          UnpackDDElParam(WM_DDE_ACK, l, &low, &high);
          if (low & 0x8000)
            GlobalDeleteAtom(ATOM(high));
          else
            GlobalFree(HGLOBAL(Field(window, kDataOffset)));
          SetField(window, kDataOffset, 0);
          FreeDDElParam(WM_DDE_ACK, l);
          break;
        case kExecuting:
          GlobalFree(HGLOBAL(Field(window, kDataOffset)));
          SetField(window, kDataOffset, 0);
          FreeDDElParam(WM_DDE_ACK, l);
          break;
        default:
          break;
      }
      SetField(window, kPendingOffset, kNoExchange);
      return 0;
    }
    case WM_DDE_DATA:
      SetField(window, kDataOffset, LONG(l));
      SetField(window, kPendingOffset, kNoExchange);
      return 0;
    default:
      return DefWindowProcA(window, message, w, l);
  }
}

}  // namespace relayon
