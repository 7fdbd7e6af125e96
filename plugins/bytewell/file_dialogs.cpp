// The open and save dialogs with a prompt, and creating and opening files through them.
#include "plugins/bytewell/file_dialogs.h"

#include <cstring>

#include "host/mantlet/graphics.h"
#include "well/byte_order.h"
#include "well/file_specs.h"

namespace bytewell {

namespace {

constexpr int16_t kOpenDialogId = -4000;
constexpr int16_t kMaxPromptLength = 240;
constexpr int16_t kMaxDialogTypes = 4;
constexpr int16_t kStaticTextItem = 8;

// The prompt of the open dialog now showing, for its hook.
PascalString gHookPrompt = {0};
// Filled by OpenDialogHook and kept after the dialog closes, until ForgetPromptItem resets it.
PromptItem gPromptItem = {};

}  // namespace

// Takes horizontal first but builds the point vertical first. The pair 0, 0 means the default
// place, 64 by 64, so a dialog can't be put at the origin itself.
ShortPoint DialogPlace(int16_t h, int16_t v) {
  if (h == 0 && v == 0) return ShortPoint{64, 64};
  return ShortPoint{v, h};
}

FourCharCode LayerCodeFromPascal(const uint8_t* string) {
  return well::SwapBytes32(well::FourCharCodeFromPascal(string));
}

bool ChooseFileToSaveWithPrompt(const uint8_t* prompt, ShortPoint where, FileSpec* spec) {
  FileDialogReply reply{};
  const uint8_t noName[1] = {0};
  ChooseFileToSaveAtPoint(where, prompt, noName, nullptr, &reply);
  if (!reply.chosen) return false;
  LayerError e = well::FileSpecFromFolderRef(spec, reply.volume, reply.name);
  // Not found is accepted because a file about to be created need not exist yet; the open dialog
  // accepts only kNoErr.
  return e == kNoErr || e == kErrNotFound;
}

bool ChooseFileToOpenWithPrompt(const uint8_t* prompt, const uint8_t* types, ShortPoint where,
                                FileSpec* spec) {
  FourCharCode list[kMaxDialogTypes] = {0};
  // The length byte counts characters, four to a code: a length of 4 gives one type, 10 gives two
  // with the odd bytes ignored, and anything past four types is dropped.
  int16_t count = int16_t(types[0] / 4);
  if (count > kMaxDialogTypes) count = kMaxDialogTypes;
  for (int16_t i = 0; i < count; ++i) {
    // Each code in storage order, turned into the layer's order.
    const uint8_t* c = types + 1 + 4 * i;
    // The first character lands in the high byte, so 'TEXT' becomes 0x54455854.
    list[i] = (uint32_t(c[0]) << 24) | (uint32_t(c[1]) << 16) | (uint32_t(c[2]) << 8) | c[3];
  }
  uint8_t n = prompt[0] > kMaxPromptLength ? uint8_t(kMaxPromptLength) : prompt[0];
  gHookPrompt[0] = n;
  std::memcpy(gHookPrompt + 1, prompt + 1, n);
  FileDialogReply reply{};
  DrawingPort saved = GetCurrentDrawingPort();  // the dialog draws in its own port
  // An empty type list is passed as -1 rather than as a count of 0.
  ChooseFileToOpenWithDialog(where, gHookPrompt, nullptr, count == 0 ? int16_t(-1) : count, list,
                             OpenDialogHook, &reply, kOpenDialogId);
  SetCurrentDrawingPort(saved);
  // An empty prompt turns OpenDialogHook's item -1 branch off again once the dialog is done.
  gHookPrompt[0] = 0;
  if (!reply.chosen) return false;
  LayerError e = well::FileSpecFromFolderRef(spec, reply.volume, reply.name);
  return e == kNoErr;
}

int16_t OpenDialogHook(int16_t item, void* dialog) {
  (void)dialog;  // the dialog has no window to grow yet: what it would show is kept instead
  if (item == -1 && gHookPrompt[0] != 0) {
    gPromptItem.added = true;
    gPromptItem.heightGrowth = 30;
    gPromptItem.itemType = kStaticTextItem;
    gPromptItem.rect = ShortRect{191, 12, 223, int16_t(kOpenDialogWidth - 12)};
    // The extra byte is the length byte, so a 5-character prompt copies 6 bytes.
    std::memcpy(gPromptItem.text, gHookPrompt, size_t(gHookPrompt[0]) + 1);
  }
  return item;
}

const PromptItem& LastPromptItem() { return gPromptItem; }

void ForgetPromptItem() { gPromptItem = PromptItem{}; }

// A cancelled dialog returns kNoErr with *ref still 0, so callers must test the reference as well
// as the error.
LayerError CreateFileWithDialog(FileSpec* spec, FileRef* ref, FourCharCode type,
                                FourCharCode creator, const uint8_t* prompt) {
  *ref = 0;
  if (spec->name[0] == 0 && !ChooseFileToSaveWithPrompt(prompt, DialogPlace(0, 0), spec))
    return kNoErr;
  DeleteFileAt(spec->volume, spec->folderId, spec->name);  // nothing there is fine
  // The creator goes before the type here, the reverse of this function's own parameters.
  LayerError e = CreateFileFromSpec(spec, creator, type, 0);
  if (e != kNoErr) return e;
  return OpenDataForkFromSpec(spec, kPermCurrent, ref);
}

LayerError OpenFileWithDialog(FileSpec* spec, FileRef* ref, const uint8_t* prompt,
                              const uint8_t* types, int8_t permission) {
  *ref = 0;
  // A spec that already has a name skips the dialog; otherwise the choice is written into the
  // caller's spec.
  if (spec->name[0] == 0 && !ChooseFileToOpenWithPrompt(prompt, types, DialogPlace(0, 0), spec))
    return kNoErr;
  return OpenFileAt(spec->volume, spec->folderId, spec->name, permission, ref);
}

}  // namespace bytewell
