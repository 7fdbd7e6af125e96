// The answers of every file dialog, of the platform layer and of the Windows common dialogs.
//
// No dialog is drawn. A dialog takes the next reply of a queue that tests fill (a path, several
// paths, or cancel); when the queue is empty it asks the fallback (the ostra program sets one that
// asks on the terminal); with no fallback it answers cancel and counts a failure, so a test can
// tell an unexpected dialog from an intended cancel. Every dialog is recorded with what it asked.
#pragma once

#include <cstdint>

#include "host/mantlet/api.h"
#include "host/ostra.h"

extern "C" {

enum : int16_t {
  kDialogOpenFile = 1,
  kDialogSaveFile = 2,
  kDialogFolder = 3,
  kDialogVolume = 4,
  kDialogOpenFiles = 5,   // several files at once
};

// What a dialog asked. Texts are Windows-1252, NUL-terminated, cut to their buffers.
struct FileDialogRequest {
  int16_t kind;
  char prompt[256];
  char defaultName[260];
  char filter[256];          // a Windows filter: "Text\0*.txt\0\0" as the caller gave it, '|' for NUL
  int16_t typeCount;         // four-char types of the platform dialogs; -1 all
  FourCharCode types[8];
  int16_t templateId;        // a Windows dialog's numbered template, else 0
  uint32_t flags;            // a Windows dialog's OFN_ flags
};

// A fallback writes the chosen Windows path(s) into out ("a\0b\0\0" for several) and answers the
// count of paths (0 for cancel).
typedef int32_t (*FileDialogFallback)(const FileDialogRequest* request, char* out, int32_t capacity);

MANTLET_API void PushFileDialogReplyPath(const char* windowsPath);
// paths: NUL-separated, ended by an empty one ("C:\a\0C:\b\0\0").
MANTLET_API void PushFileDialogReplyPaths(const char* paths);
MANTLET_API void PushFileDialogReplyCancel(void);
MANTLET_API void ClearFileDialogReplies(void);  // also forgets the records and failures
MANTLET_API void SetFileDialogFallback(FileDialogFallback fallback);
MANTLET_API int32_t FileDialogCallCount(void);
MANTLET_API bool GetFileDialogCall(int32_t index, FileDialogRequest* out);  // 0 first
// Dialogs that found neither a reply nor a fallback.
MANTLET_API int32_t FileDialogFailureCount(void);

// The paths of the last reply a dialog took, NUL-separated and ended by an empty one; for dialogs
// that gather several files through their own hooks. Answers the count.
MANTLET_API int32_t LastFileDialogPaths(char* out, int32_t capacity);

// A fallback that asks on the terminal (/dev/tty, else standard input and error): the question
// names the dialog, its prompt and default name; the answer is a Windows path (UTF-8 typed, taken
// to Windows-1252), several paths one per line ended by an empty line for a several-files dialog,
// an empty line for cancel. For the ostra program: SetFileDialogFallback(AskFileDialogOnTerminal).
MANTLET_API int32_t AskFileDialogOnTerminal(const FileDialogRequest* request, char* out,
                                            int32_t capacity);

// For the dialogs themselves (the layer's and the Windows ones): records the request and answers
// the reply's path count, the paths in out as a fallback gives them.
MANTLET_API int32_t AnswerFileDialog(const FileDialogRequest* request, char* out, int32_t capacity);

}  // extern "C"
