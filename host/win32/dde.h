// The Windows calls of message-based DDE: global atoms, window classes and hidden windows with
// window procedures, a posted-message queue, and the DDE lParam pairs; the data blocks are the
// process's global memory blocks (host/win32/global_memory.h). Conversations run between windows of this process: a "peer" window stands for a window
// of another program (a DDE server in tests), whose posted messages the layer delivers in the
// peer's own turn, while the caller's thread takes its own with PeekMessageA.
//
// Window and pair handles are 32-bit numbers of the layer's registries, never addresses.
// The queue has a Linux descriptor, readable while messages wait, for the event layer's wait.
#pragma once

#include <cstdint>

#include "host/win32/api.h"
#include "host/win32/base.h"
#include "host/win32/global_memory.h"

extern "C" {

// Every call has a symbol of its own: other Windows areas of the runtime use some of the names.
#define DDE_ENTRY(name) __asm__("w32dde_" #name) WIN32_API

typedef uint16_t ATOM;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM w, LPARAM l);

enum : UINT {
  WM_DDE_FIRST = 0x03E0,
  WM_DDE_INITIATE = 0x03E0,
  WM_DDE_TERMINATE = 0x03E1,
  WM_DDE_ADVISE = 0x03E2,
  WM_DDE_UNADVISE = 0x03E3,
  WM_DDE_ACK = 0x03E4,
  WM_DDE_DATA = 0x03E5,
  WM_DDE_REQUEST = 0x03E6,
  WM_DDE_POKE = 0x03E7,
  WM_DDE_EXECUTE = 0x03E8,
  WM_DDE_LAST = 0x03E8,
};
enum : UINT { CS_GLOBALCLASS = 0x4000, PM_NOREMOVE = 0, PM_REMOVE = 1, CF_TEXT = 1 };
enum : int32_t { GWL_HINSTANCE = -6, SW_HIDE = 0, SW_SHOWDEFAULT = 10 };
// Errors: 1400 no such window, 1407 no such class, 1410 the class exists, 1413 a bad index.
constexpr HWND HWND_BROADCAST = 0xFFFF;
// The instance every window of the host answers for GWL_HINSTANCE.
constexpr HINSTANCE kHostInstance = 0x00400000u;

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int32_t cbClsExtra;
  int32_t cbWndExtra;
  HINSTANCE hInstance;
  uint32_t hIcon;
  uint32_t hCursor;
  uint32_t hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
};

// Atoms: case-insensitive names of at most 255 characters, counted by reference; 0 on failure.
ATOM GlobalAddAtomA(const char* name) DDE_ENTRY(GlobalAddAtomA);
ATOM GlobalDeleteAtom(ATOM atom) DDE_ENTRY(GlobalDeleteAtom);   // 0 when deleted or unknown
ATOM GlobalFindAtomA(const char* name) DDE_ENTRY(GlobalFindAtomA);
UINT GlobalGetAtomNameA(ATOM atom, char* buffer, int32_t size) DDE_ENTRY(GlobalGetAtomNameA);

// Windows: a class with a procedure and extra bytes; windows of it, all top-level and hidden.
ATOM RegisterClassA(const WNDCLASSA* wc) DDE_ENTRY(RegisterClassA);
BOOL UnregisterClassA(const char* name, HINSTANCE instance) DDE_ENTRY(UnregisterClassA);
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style,
                     int32_t x, int32_t y, int32_t width, int32_t height, HWND owner,
                     uint32_t menu, HINSTANCE instance, void* param) DDE_ENTRY(CreateWindowExA);
BOOL DestroyWindow(HWND window) DDE_ENTRY(DestroyWindow);
// The extra bytes as 32-bit values at byte offsets; GWL_HINSTANCE the window's instance (the
// host's for windows of the platform layer). 0 and ERROR_INVALID_INDEX past the extra bytes.
LONG GetWindowLongA(HWND window, int32_t index) DDE_ENTRY(GetWindowLongA);
LONG SetWindowLongA(HWND window, int32_t index, LONG value) DDE_ENTRY(SetWindowLongA);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM w, LPARAM l) DDE_ENTRY(DefWindowProcA);

// Messages. SendMessageA calls the procedure at once (HWND_BROADCAST: every window of the layer,
// oldest first, and answers 0). PostMessageA queues; FALSE and ERROR_INVALID_WINDOW_HANDLE for a
// window that does not exist. PeekMessageA first lets the peers take their messages, then takes
// the oldest message for `window` (0: any window that is not a peer's) within min..max (0, 0:
// all).
LRESULT SendMessageA(HWND window, UINT message, WPARAM w, LPARAM l) DDE_ENTRY(SendMessageA);
BOOL PostMessageA(HWND window, UINT message, WPARAM w, LPARAM l) DDE_ENTRY(PostMessageA);
BOOL PeekMessageA(MSG* msg, HWND window, UINT min, UINT max, UINT remove) DDE_ENTRY(PeekMessageA);
LRESULT DispatchMessageA(const MSG* msg) DDE_ENTRY(DispatchMessageA);

// DDE lParam pairs: a pair of 32-bit values behind a 32-bit number, as 32-bit Windows has them.
LPARAM PackDDElParam(UINT message, uintptr_t low, uintptr_t high) DDE_ENTRY(PackDDElParam);
BOOL UnpackDDElParam(UINT message, LPARAM l, uintptr_t* low, uintptr_t* high) DDE_ENTRY(UnpackDDElParam);
BOOL FreeDDElParam(UINT message, LPARAM l) DDE_ENTRY(FreeDDElParam);

// --- the runtime's own
// A window of another program (tests: a DDE server), with its own procedure and extra bytes.
// Its posted messages are delivered when the caller's thread next peeks, or by DeliverPeerMessages.
HWND CreatePeerWindow(WNDPROC proc, int32_t extraBytes) DDE_ENTRY(CreatePeerWindow);
// Delivers every queued message for peer windows (also those posted meanwhile); answers how many.
int32_t DeliverPeerMessages(void) DDE_ENTRY(DeliverPeerMessages);
// Readable while the queue holds a message; for RegisterWaitDescriptor.
int DdeQueueDescriptor(void) DDE_ENTRY(DdeQueueDescriptor);
// Counts for tests: live windows, atoms, pairs and queued messages of the layer, and the global
// memory blocks of the process (host/win32/global_memory.h).
struct DdeCounts {
  int32_t windows;
  int32_t atoms;
  int32_t blocks;
  int32_t pairs;
  int32_t queued;
};
void GetDdeCounts(DdeCounts* out) DDE_ENTRY(GetDdeCounts);
// Destroys every window and class, empties the queue and frees every atom and pair, and every
// global memory block of the process.
void ResetDde(void) DDE_ENTRY(ResetDde);

}  // extern "C"
