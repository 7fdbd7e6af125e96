// File, folder, volume and multiple-file dialogs.
#include "plugins/dirwell/dialogs.h"

#include <cstring>

#include "host/mantlet/filedialogs.h"
#include "host/mantlet/memory.h"
#include "host/win32/dialogs.h"
#include "host/win32/files.h"
#include "plugins/dirwell/extensions.h"
#include "plugins/dirwell/parameters.h"
#include "plugins/dirwell/volumes.h"
#include "plugins/dirwell/win32_extras.h"
#include "well/byte_order.h"
#include "well/host_arrays.h"
#include "well/host_records.h"
#include "well/paths.h"
#include "well/strings.h"
#include "well/text_values.h"

namespace dirwell {

namespace {

constexpr UINT WM_INITDIALOG = 0x0110;
constexpr int32_t kMaxButtonTitle = 14;
constexpr int32_t kMaxDialogTypes = 4;

// Kept from one dialog to the next, so a dialog opened without a position of its own appears where
// the last placed one did.
DialogPosition gPosition = {60, 60};
char gButtonTitle[kMaxButtonTitle + 1] = {0};
// Cleared by RunDialog before each dialog, then filled by the hook. LastDialogView hands out a
// reference to it, so what a caller sees there changes with the next dialog.
DialogView gView = {};
// The hidden name field the hook of the dialog now opening fills, for its init step.
const char* gNameField = "";

// Cuts s to fit and still ends it with a NUL. The capacity must be at least 1, since capacity - 1
// would wrap around at 0.
void CopyLimited(char* out, size_t capacity, const char* s) {
  size_t n = std::strlen(s);
  if (n > capacity - 1) n = capacity - 1;
  std::memcpy(out, s, n);
  out[n] = '\0';
}

// Both coordinates must be nonzero to count: (0, 200) leaves the old position whole. Commands that
// carry no position pass 0, 0 and rely on this.
void Remember(int16_t h, int16_t v) {
  if (h != 0 && v != 0) gPosition = DialogPosition{h, v};
}

// A title over 14 characters is dropped, not cut, and leaves the button title empty, as null does.
// Clearing first keeps an earlier dialog's title from showing up in this one.
void SetButtonTitle(const char* title) {
  gButtonTitle[0] = '\0';
  if (title && std::strlen(title) <= size_t(kMaxButtonTitle)) CopyLimited(gButtonTitle, sizeof gButtonTitle, title);
}

// The hooks answer only their init step; everything else is the common dialog's. With no window
// made by the runtime, what they set is written to the view.
intptr_t DialogHook(HWND, UINT message, uintptr_t, intptr_t) {
  if (message != WM_INITDIALOG) return 0;
  gView.where = gPosition;
  CopyLimited(gView.button, sizeof gView.button, gButtonTitle);
  CopyLimited(gView.nameField, sizeof gView.nameField, gNameField);
  return 1;
}

// Runs the common init step first, then sets the buttons for an empty list: nothing to add or
// remove. Default button 1 is also what MultiFileUpdateButtons picks while Add is disabled.
intptr_t MultiFileHook(HWND dialog, UINT message, uintptr_t wParam, intptr_t lParam) {
  if (message != WM_INITDIALOG) return 0;
  DialogHook(dialog, message, wParam, lParam);
  gView.addEnabled = false;
  gView.removeEnabled = false;
  gView.defaultButton = 1;
  return 1;
}

// What sets one kind of dialog apart from another. A templateId of 0 means no template, the filter
// is a list of NUL-ended strings closed by an extra NUL, and hook must not be null because
// RunDialog calls it directly.
struct DialogSetup {
  bool save;
  DWORD flags;
  int16_t templateId;
  const char* filter;
  const char* nameField;
  OpenFileHookProc hook;
};

// Here path is both input and output: it goes in holding the proposed name, or empty, and comes
// back with the choice. It must have room for well::kPathBufferSize bytes. When the dialog is
// cancelled or fails, path is emptied and nameOffset is left untouched.
bool RunDialog(const DialogSetup& s, const char* title, char* path, WORD* nameOffset = nullptr) {
  OPENFILENAMEA ofn;
  std::memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = well::NativeWindowFromHostWindow(nullptr);
  ofn.hInstance = 0;  // the templates are the plug-in's own, named by number
  ofn.lpstrFilter = s.filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = well::kPathBufferSize;
  ofn.lpstrTitle = title;
  ofn.Flags = s.flags;
  ofn.lpfnHook = s.hook;
  // Win32 takes a template number in place of a name when it is passed as a small integer cast to
  // a pointer.
  ofn.lpTemplateName = s.templateId ? reinterpret_cast<const char*>(uintptr_t(s.templateId)) : nullptr;
  // The order matters: the view is cleared before templateId is stored, and gNameField is set
  // before the hook runs, because the hook copies it into the view.
  std::memset(&gView, 0, sizeof gView);
  gView.templateId = s.templateId;
  gNameField = s.nameField;
  s.hook(0, WM_INITDIALOG, 0, 0);  // the init step the dialog window would have run
  BOOL ok = s.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  if (!ok) {
    path[0] = '\0';
    return false;
  }
  if (nameOffset) *nameOffset = ofn.nFileOffset;
  return true;
}

DWORD PlainFlags() { return kOpenFlags | (UseExplorerStyle() ? OFN_EXPLORER : 0); }

const char kAnyFilter[] = "Any\0*.*\0";  // with the literal's own NUL, two at the end

}  // namespace

const DialogView& LastDialogView() { return gView; }
DialogPosition RememberedDialogPosition() { return gPosition; }
void ResetDialogPosition() { gPosition = DialogPosition{60, 60}; }

// True for the Windows 95 family and for NT from version 4 on; NT 3.51 gets false. If the version
// can't be read, the newer style is assumed.
bool UseExplorerStyle() {
  OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return true;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return true;
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion > 3;
}

// Turns a Pascal string of file types into a Win32 filter, pairs of description and pattern. The
// filter buffer must hold 256 bytes, all zeroed first, so whatever is written is followed by
// zeros.
void BuildOpenFilter(const uint8_t* types, char* filter) {
  std::memset(filter, 0, 256);
  uint8_t n = types[0];
  if (n == 0) {
    // The 15 bytes are 10 for the description with its NUL, 4 for the pattern with its NUL, and
    // the literal's own NUL that closes the list.
    std::memcpy(filter, "Any files\0*.*\0", 15);
    return;
  }
  if (n >= 2 && types[n] == 0 && types[n - 1] == 0) {  // a filter made ready by the caller
    // Copies 255 bytes whatever the length byte says, so types must be a full 256-byte string
    // buffer. What follows the double NUL is ignored by the dialog, and filter[255] stays zero.
    std::memcpy(filter, types + 1, 255);
    return;
  }
  // Each type takes four characters and a remainder is ignored: a length of 10 gives two types,
  // and 20 gives four because of the limit.
  int32_t count = n / 4;
  if (count > kMaxDialogTypes) count = kMaxDialogTypes;
  size_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Rebuilds one type as a Pascal string of its own; for i = 1 it takes types[5] to types[8].
    uint8_t code[5] = {4, types[1 + 4 * i], types[2 + 4 * i], types[3 + 4 * i], types[4 + 4 * i]};
    FourCharCode type = well::SwapBytes32(well::FourCharCodeFromPascal(code));
    char extension[4];
    char description[well::kDescriptionSize];
    // A type with no known extension adds no pair, and at stays put, so the list has no gap that
    // would end it early.
    if (!ExtensionFromFileType(type, extension, description)) continue;
    size_t d = std::strlen(description);
    // With the description "Text" and the extension "txt", this writes 5 bytes and then 6 for
    // "*.txt", each with its NUL, and the next pair starts at 11.
    std::memcpy(filter + at, description, d + 1);
    at += d + 1;
    std::memcpy(filter + at, "*.", 2);
    std::memcpy(filter + at + 2, extension, std::strlen(extension) + 1);
    at += 2 + std::strlen(extension) + 1;
  }
  // The zeroed buffer ends the list.
}

// Returns the length of the chosen path, or 0 with an empty path when nothing was chosen. A
// position given here is remembered even if the user cancels.
int32_t OpenFileDialog(const char* title, const char* button, const char* filter, int16_t h,
                       int16_t v, char* path) {
  Remember(h, v);
  SetButtonTitle(button);
  path[0] = '\0';
  DialogSetup s{false, PlainFlags(), 0, filter, "", DialogHook};
  if (!RunDialog(s, title, path)) return 0;
  return int32_t(std::strlen(path));
}

// The default name travels in path itself, which the dialog then overwrites with the choice. It is
// cut if longer than the buffer.
int32_t SaveFileDialog(const char* title, const char* defaultName, int16_t h, int16_t v, char* path) {
  Remember(h, v);
  SetButtonTitle(nullptr);
  CopyLimited(path, well::kPathBufferSize, defaultName);
  DialogSetup s{true, PlainFlags(), 0, " \0*.*\0", "", DialogHook};
  if (!RunDialog(s, title, path)) return 0;
  return int32_t(std::strlen(path));
}

int32_t FolderDialog(const char* title, const char* button, int16_t h, int16_t v, char* path) {
  Remember(h, v);
  SetButtonTitle(button);
  path[0] = '\0';
  DialogSetup s{true, kFolderFlags, kFolderTemplate, kAnyFilter, "folder", DialogHook};
  WORD offset = 0;
  if (!RunDialog(s, title, path, &offset)) return 0;
  // The folder shown, with its backslash: the path cut where Windows says the name starts.
  if (offset == 0 || offset > std::strlen(path) || path[offset - 1] != '\\') {
    path[0] = '\0';
    return 0;
  }
  // For "C:\Docs\folder" the name starts at offset 8, so "C:\Docs\" remains and 8 is returned.
  path[offset] = '\0';
  return int32_t(offset);
}

// Keeps just the drive letter and colon of the reply: "D:\Data\volume" becomes "D:" and the result
// is 2. A reply without a colon in second place, such as a network path, counts as no choice.
int32_t VolumeDialog(const char* title, int16_t h, int16_t v, char* path) {
  Remember(h, v);
  SetButtonTitle(nullptr);
  path[0] = '\0';
  DialogSetup s{true, kVolumeFlags, kVolumeTemplate, kAnyFilter, "volume", DialogHook};
  if (!RunDialog(s, title, path) || std::strlen(path) < 2 || path[1] != ':') {
    path[0] = '\0';
    return 0;
  }
  path[2] = '\0';
  return 2;
}

// Runs the dialog once, then replays its reply through the same list functions that the buttons
// use. The paths are cleared first, so a cancelled dialog returns 0 and an empty vector.
int32_t MultiFileDialog(const char* title, const char* filter, int16_t h, int16_t v,
                        std::vector<std::string>* paths) {
  paths->clear();
  Remember(h, v);
  SetButtonTitle(nullptr);
  char path[well::kPathBufferSize] = {0};
  DialogSetup s{false, kMultiFileFlags, kMultiFileTemplate, filter, "", MultiFileHook};
  if (!RunDialog(s, title, path)) return 0;
  // The files the user added to Selected Files before pressing Done: those of the reply, in its
  // order, each through Add, so a file listed twice is listed once.
  std::vector<char> reply(16384);
  int32_t n = LastFileDialogPaths(reply.data(), int32_t(reply.size()));
  MultiFileList list;
  list.fileListFocus = true;
  // MultiFileAddAllowed refuses everything while the file list has no caret, so without this no
  // file would be added.
  list.fileListHasCaret = true;
  char folder[well::kPathBufferSize];
  GetCurrentDirectoryA(sizeof folder, folder);
  list.currentFolder = folder;
  const char* p = reply.data();
  for (int32_t i = 0; i < n && *p; ++i, p += std::strlen(p) + 1) {
    list.fileListSelection = p;
    if (MultiFileAddAllowed(list)) MultiFileAdd(&list);
  }
  MultiFileUpdateButtons(list, &gView);
  *paths = list.selected;
  return int32_t(paths->size());
}

// --- the multiple-file hook's list

namespace {

// True when path matches the start of item, so a longer item matches too, but a shorter one
// doesn't. Case is ignored for a to z alone; other letters must be the same byte.
bool SameIgnoringCasePrefix(const std::string& item, const std::string& path) {
  if (item.size() < path.size()) return false;
  for (size_t i = 0; i < path.size(); ++i) {
    char a = item[i] >= 'a' && item[i] <= 'z' ? char(item[i] - 32) : item[i];
    char b = path[i] >= 'a' && path[i] <= 'z' ? char(path[i] - 32) : path[i];
    if (a != b) return false;
  }
  return true;
}

// The file list's selection made full against the folder the dialog shows; "" when none.
std::string SelectionFullPath(const MultiFileList& list) {
  if (list.fileListSelection.empty()) return "";
  std::string joined = list.fileListSelection;
  bool absolute = joined.size() >= 2 && joined[1] == ':';
  if (!absolute) {
    joined = list.currentFolder;
    // A root such as "C:\" already ends in a backslash, while "C:\Docs" needs one before the name
    // is joined on.
    if (joined.empty() || joined.back() != '\\') joined += '\\';
    joined += list.fileListSelection;
  }
  char full[well::kPathBufferSize];
  if (joined.size() > size_t(well::kMaxPathLength) ||
      GetFullPathNameA(joined.c_str(), sizeof full, full, nullptr) == 0)
    return "";
  return full;
}

}  // namespace

// An empty or unresolvable selection is allowed, since MultiFileAdd then does nothing. Otherwise
// the full path is checked against the files already listed.
bool MultiFileAddAllowed(const MultiFileList& list) {
  if (!list.fileListHasCaret) return false;
  std::string full = SelectionFullPath(list);
  if (full.empty()) return true;
  for (const std::string& item : list.selected)
    if (SameIgnoringCasePrefix(item, full)) return false;
  return true;
}

// Makes no check for duplicates itself; callers ask MultiFileAddAllowed first.
bool MultiFileAdd(MultiFileList* list) {
  std::string full = SelectionFullPath(*list);
  if (full.empty()) return true;  // answered, nothing to add
  list->selected.push_back(full);
  return true;
}

bool MultiFileRemove(MultiFileList* list) {
  if (list->selectedIndex < 0 || size_t(list->selectedIndex) >= list->selected.size()) return false;
  list->selected.erase(list->selected.begin() + list->selectedIndex);
  // The index would now point at the following item, so the selection is dropped and a second
  // Remove does nothing until another item is selected.
  list->selectedIndex = -1;
  return true;
}

bool MultiFileDoubleClick(MultiFileList* list) {
  if (MultiFileAddAllowed(*list)) MultiFileAdd(list);
  return true;  // a double click never ends the dialog
}

void MultiFileUpdateButtons(const MultiFileList& list, DialogView* view) {
  view->addEnabled = list.fileListFocus && MultiFileAddAllowed(list);
  view->defaultButton = view->addEnabled ? 3 : 1;
  view->removeEnabled = list.selectedIndex >= 0 && size_t(list.selectedIndex) < list.selected.size();
}

// Packs the paths one after another, each with its NUL, and one more NUL at the end: "C:\a" and
// "C:\bc" take 4 + 5 + 2 + 1 = 12 bytes. The caller frees the block. If it can't be allocated, the
// handle and the count are both 0.
BlockHandle MultiFileDone(const MultiFileList& list, int32_t* count) {
  size_t sum = 0;
  for (const std::string& s : list.selected) sum += s.size();
  *count = int32_t(list.selected.size());
  BlockHandle h = AllocZeroedRelocatableBlock(int32_t(sum + list.selected.size() + 1));
  if (!h) {
    *count = 0;
    return 0;
  }
  BlockLock lock(h);
  size_t at = 0;
  for (const std::string& s : list.selected) {
    std::memcpy(lock.bytes() + at, s.c_str(), s.size() + 1);
    at += s.size() + 1;
  }
  return h;
}

// --- commands

namespace {

void Title(void** params, int i, char* out) { well::CStringFromPascalConverted(StringParam(params, i), out); }

// With no choice the result is an empty text and the host's default folder stays as it was.
// Otherwise the text is written first, because the default folder is then set from it.
void SetChosenPath(ResultCell* result, const char* path, int32_t length) {
  TextValue* out = TextResult(result);
  if (length <= 0) {
    well::TextValueFromCString("", out);
    return;
  }
  well::TextValueFromCString(path, out);
  SetHostDefaultFolderFromText(out);
}

}  // namespace

// Selector 60 brings a position and a button title; otherwise the title is "Open" and the zero
// position leaves the remembered one in use.
void OpenDialogCommand(int32_t selector, void** params, ResultCell* result) {
  char title[256], button[256], filter[256], path[well::kPathBufferSize];
  Title(params, 0, title);
  BuildOpenFilter(StringParam(params, 1), filter);
  int16_t h = 0, v = 0;
  if (selector == 60) {
    h = IntegerParam(params, 2);
    v = IntegerParam(params, 3);
    Title(params, 4, button);
  } else {
    std::strcpy(button, "Open");
  }
  SetChosenPath(result, path, OpenFileDialog(title, button, filter, h, v, path));
}

// Leaves the array alone if it isn't a text array, or if the user chose nothing.
void OpenFilesDialogCommand(void** params) {
  HostArray* array = ArrayOfVariable(static_cast<VariableRecord*>(params[4]));
  if (array->type != kTypeTextArray) return;
  char title[256], filter[256];
  Title(params, 0, title);
  BuildOpenFilter(StringParam(params, 1), filter);
  std::vector<std::string> paths;
  int32_t count = MultiFileDialog(title, filter, IntegerParam(params, 2), IntegerParam(params, 3), &paths);
  if (count <= 0) return;
  MultiFileList chosen;
  chosen.selected = paths;
  int32_t n = 0;
  BlockHandle block = MultiFileDone(chosen, &n);
  if (n > 0 && well::ResizeHostArray(array, n) == kNoErr) {
    // Host arrays have an element 0 before the first real one, so three files need four texts, the
    // first of them empty.
    std::vector<TextValue> texts(size_t(n) + 1);
    well::TextValueFromCString("", &texts[0]);
    const char* p = block ? static_cast<const char*>(BlockData(block)) : "";
    for (int32_t i = 1; i <= n; ++i, p += std::strlen(p) + 1) well::TextValueFromCString(p, &texts[size_t(i)]);
    // The texts are all made before this, so the array's block stays locked just for the copy.
    BlockLock lock(array->data);
    std::memcpy(lock.bytes(), texts.data(), texts.size() * sizeof(TextValue));
  }
  if (block) FreeRelocatableBlock(block);
}

void SaveDialogCommand(int32_t selector, void** params, ResultCell* result) {
  char title[256], name[256], path[well::kPathBufferSize];
  Title(params, 0, title);
  Title(params, 1, name);
  int16_t h = selector == 63 ? IntegerParam(params, 2) : int16_t(0);
  int16_t v = selector == 63 ? IntegerParam(params, 3) : int16_t(0);
  SetChosenPath(result, path, SaveFileDialog(title, name, h, v, path));
}

void FolderDialogCommand(int32_t selector, void** params, ResultCell* result) {
  char title[256], path[well::kPathBufferSize];
  Title(params, 0, title);
  int16_t h = selector == 65 ? IntegerParam(params, 1) : int16_t(0);
  int16_t v = selector == 65 ? IntegerParam(params, 2) : int16_t(0);
  SetChosenPath(result, path, FolderDialog(title, "Select", h, v, path));
}

// Selectors 67 and 69 bring a position. Unlike the other dialog commands, this one answers with a
// Pascal string and leaves the host's default folder alone.
void VolumeDialogCommand(int32_t selector, void** params, ResultCell* result) {
  char title[256], path[well::kPathBufferSize];
  Title(params, 0, title);
  bool placed = selector == 67 || selector == 69;
  int16_t h = placed ? IntegerParam(params, 1) : int16_t(0);
  int16_t v = placed ? IntegerParam(params, 2) : int16_t(0);
  uint8_t* out = StringResult(result);
  // Set before the dialog runs, so a cancelled one gives an empty string.
  out[0] = 0;
  if (VolumeDialog(title, h, v, path) == 2) well::PascalFromCStringConverted(path, out);
}

}  // namespace dirwell
