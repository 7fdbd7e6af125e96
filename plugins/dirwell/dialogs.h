// The open, save, folder, volume and multiple-file dialogs, over the Windows common dialogs.
//
// The runtime draws no dialog windows: each common dialog takes its answer from the file-dialog
// reply queue. What the plug-in's hooks would have changed in the window (where it opens, the
// text of its default button and hidden name field) is recorded in a DialogView instead, and the
// multiple-file dialog's list of selected files is kept as a model the hook works on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/ostra.h"
#include "host/win32/base.h"

namespace dirwell {

// Templates of the plug-in's own resources.
constexpr int16_t kFolderTemplate = 1536;
constexpr int16_t kVolumeTemplate = 1537;
constexpr int16_t kMultiFileTemplate = 1999;

constexpr DWORD kOpenFlags = 0x215824;
constexpr DWORD kFolderFlags = 0x214064;
constexpr DWORD kVolumeFlags = 0x21406C;
constexpr DWORD kMultiFileFlags = 0x214064;

struct DialogPosition {
  int16_t h;
  int16_t v;
};

// What the last dialog's hook set up when it initialised.
struct DialogView {
  int16_t templateId;     // 0 for the plain open and save dialogs
  DialogPosition where;   // the screen position it was moved to
  char button[16];        // control 1's text when the hook set one, else empty
  char nameField[16];     // the hidden name field 1152 ("folder", "volume") or empty
  bool addEnabled;        // multiple files: Add (3) and Remove (4), and the default button
  bool removeEnabled;
  int16_t defaultButton;
};

const DialogView& LastDialogView();
DialogPosition RememberedDialogPosition();
// Back to 60, 60, for a fresh start.
void ResetDialogPosition();
bool UseExplorerStyle();

// The filter of the open dialogs from a types string (256 bytes, zeroed first).
void BuildOpenFilter(const uint8_t* types, char* filter);

// Each answers the length (or count) of what was chosen, 0 when cancelled or failed. path: 260
// bytes, Windows text.
int32_t OpenFileDialog(const char* title, const char* button, const char* filter, int16_t h,
                       int16_t v, char* path);
int32_t SaveFileDialog(const char* title, const char* defaultName, int16_t h, int16_t v, char* path);
int32_t FolderDialog(const char* title, const char* button, int16_t h, int16_t v, char* path);
int32_t VolumeDialog(const char* title, int16_t h, int16_t v, char* path);
int32_t MultiFileDialog(const char* title, const char* filter, int16_t h, int16_t v,
                        std::vector<std::string>* paths);

// The multiple-file dialog's Selected Files list (1002) and the state of its file list (1120).
struct MultiFileList {
  std::vector<std::string> selected;
  bool fileListFocus = false;
  bool fileListHasCaret = false;
  std::string fileListSelection;   // the name chosen in the file list, "" for none
  std::string currentFolder;       // the folder the dialog shows
  int32_t selectedIndex = -1;      // the chosen item of 1002, -1 for none
};
// The hook's answers: Add (3), Remove (4), a double click in the file list, Done (1).
bool MultiFileAdd(MultiFileList* list);
bool MultiFileRemove(MultiFileList* list);
bool MultiFileDoubleClick(MultiFileList* list);
bool MultiFileAddAllowed(const MultiFileList& list);
// After every command: the enabled buttons and the default button.
void MultiFileUpdateButtons(const MultiFileList& list, DialogView* view);
// Done: the block of paths, each NUL-terminated (sum of lengths + count + 1 bytes, zeroed).
BlockHandle MultiFileDone(const MultiFileList& list, int32_t* count);

// The commands, by selector.
void OpenDialogCommand(int32_t selector, void** params, ResultCell* result);    // 59, 60
void OpenFilesDialogCommand(void** params);                                     // 61
void SaveDialogCommand(int32_t selector, void** params, ResultCell* result);    // 62, 63
void FolderDialogCommand(int32_t selector, void** params, ResultCell* result);  // 64, 65
void VolumeDialogCommand(int32_t selector, void** params, ResultCell* result);  // 66..69

}  // namespace dirwell
