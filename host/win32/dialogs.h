// The common file dialogs (open and save) of the Windows layer. Nothing is drawn: each dialog
// takes its answer from the file-dialog reply queue of the platform layer (filedialogs.h), and
// records what it asked (title, filter, default name, template, flags). A hook is not called,
// since no dialog window exists for it to change.
#pragma once

#include <cstdint>

#include "host/win32/base.h"

extern "C" {

typedef intptr_t (*OpenFileHookProc)(HWND dialog, UINT message, uintptr_t wParam, intptr_t lParam);

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  const char* lpstrFilter;       // "Name\0*.ext\0...\0\0"
  char* lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  char* lpstrFile;               // in: the default name; out: the chosen path
  DWORD nMaxFile;
  char* lpstrFileTitle;          // out: the chosen name
  DWORD nMaxFileTitle;
  const char* lpstrInitialDir;
  const char* lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;              // out: where the name starts in lpstrFile
  WORD nFileExtension;           // out: where the extension starts, 0 for none
  const char* lpstrDefExt;
  intptr_t lCustData;
  OpenFileHookProc lpfnHook;
  const char* lpTemplateName;    // a template number (below 65536) or a name
};

constexpr DWORD OFN_READONLY = 0x1;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_NOCHANGEDIR = 0x8;
constexpr DWORD OFN_ENABLEHOOK = 0x20;
constexpr DWORD OFN_ENABLETEMPLATE = 0x40;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
constexpr DWORD OFN_SHAREAWARE = 0x4000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x10000;
constexpr DWORD OFN_EXPLORER = 0x80000;
constexpr DWORD OFN_LONGNAMES = 0x200000;

constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// TRUE with the chosen path; FALSE when cancelled (CommDlgExtendedError 0) or when the path does
// not fit (FNERR_BUFFERTOOSMALL, the needed size in the first two bytes of lpstrFile). With
// OFN_ALLOWMULTISELECT and several paths, lpstrFile receives the folder and then each name, NUL
// after each, and an empty one at the end. Unless OFN_NOCHANGEDIR, the chosen folder becomes the
// current folder.
WIN32_API BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
WIN32_API BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);
WIN32_API DWORD CommDlgExtendedError(void);

}  // extern "C"
