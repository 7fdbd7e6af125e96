// Creating and opening files by spec, through the open and save dialogs when the file spec has no
// name. The byte-file commands and the text, picture and table commands share these.
#pragma once

#include <cstdint>

#include "host/mantlet/files.h"
#include "host/ostra.h"

namespace bytewell {

// Where the dialogs open: (0, 0) means the usual place, (64, 64).
ShortPoint DialogPlace(int16_t h, int16_t v);

// The save dialog with the prompt; the chosen folder and name become the file spec. Answers whether
// a file was chosen.
bool ChooseFileToSaveWithPrompt(const uint8_t* prompt, ShortPoint where, FileSpec* spec);
// The open dialog with the prompt, showing the types of the type string (up to four four-char
// codes back to back; empty for every type).
bool ChooseFileToOpenWithPrompt(const uint8_t* prompt, const uint8_t* types, ShortPoint where,
                                FileSpec* spec);

// The open dialog's hook: on its first call (item -1) with a prompt, the dialog grows by 30
// pixels and gets a static text item holding the prompt below its other items.
int16_t OpenDialogHook(int16_t item, void* dialog);

// What the hook added to the dialog the last time it ran.
struct PromptItem {
  bool added;
  int16_t heightGrowth;  // pixels the window grew by
  int16_t itemType;      // 8, static text
  ShortRect rect;
  PascalString text;
};
const PromptItem& LastPromptItem();
void ForgetPromptItem();

// The open dialog's width, which the prompt item spans less a margin on each side.
constexpr int16_t kOpenDialogWidth = 348;

// When the file spec has no name the save dialog asks for one (cancelled: 0 and no file). Any file
// of that name is replaced: deleted, created with the type and creator, opened for writing.
LayerError CreateFileWithDialog(FileSpec* spec, FileRef* ref, FourCharCode type,
                                FourCharCode creator, const uint8_t* prompt);
// When the file spec has no name the open dialog asks for one (cancelled: 0, *ref 0); then the file
// is opened with the permission.
LayerError OpenFileWithDialog(FileSpec* spec, FileRef* ref, const uint8_t* prompt,
                              const uint8_t* types, int8_t permission);

// A four-char code from a string's first four bytes, in the layer's order (first character in
// the most significant byte); 0 when the string is shorter.
FourCharCode LayerCodeFromPascal(const uint8_t* string);

}  // namespace bytewell
