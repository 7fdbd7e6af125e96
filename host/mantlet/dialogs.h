// Dialogs and alerts of the platform layer, made from 'DLOG', 'DITL' and 'ALRT' resources.
//
// A dialog is a window (windows.h) with a list of items; every window call works on it. Item
// numbers count from 1. Resource payloads are in native (little-endian) order:
//   'DLOG': +0 the content rectangle (global; top, left, bottom, right), +8 window kind, +10 visible
//           (byte), +12 close box (byte), +14 reference value (32 bits), +18 'DITL' number,
//           +20 the title (Pascal string).
//   'ALRT': +0 rectangle, +8 'DITL' number, +10 stages (16 bits, kept).
//   'DITL': +0 item count - 1, then per item: 4 bytes (0), +4 rectangle (local), +12 type (+128
//           when the item is disabled), +13 data length n, +14 n data bytes (a text, or a 16-bit
//           resource number for icons and pictures), padded to an even length.
// Static texts show ^0 to ^3 replaced by the four alert texts (SetAlertTexts).
//
// Alerts draw their window and then take their answer from a reply queue that tests fill; when it
// is empty a fallback decides (the ostra program asks on the terminal); with neither they answer
// their default item and count a failure, so a test can tell an unexpected alert.
#pragma once

#include <cstdint>

#include "host/mantlet/api.h"
#include "host/mantlet/controls.h"
#include "host/mantlet/events.h"
#include "host/mantlet/textedit.h"
#include "host/mantlet/windows.h"
#include "host/ostra.h"

extern "C" {

typedef WindowRef DialogRef;

enum : int16_t {
  kItemUser = 0,
  kItemButton = 4,
  kItemCheckBox = 5,
  kItemRadioButton = 6,
  kItemResourceControl = 7,
  kItemStaticText = 8,
  kItemEditText = 16,
  kItemIcon = 32,
  kItemPicture = 64,
  kItemDisabled = 128,
};

// Draws a user item; the dialog's port is current.
typedef void (*DialogUserItemProc)(DialogRef dialog, int16_t item);

// A dialog from its 'DLOG' (and the 'DITL' it names), in front of `behind`'s place as windows.h
// has it (kWindowInFront: in front of all). Null when a resource is missing or damaged.
MANTLET_API DialogRef NewDialogFromResource(int16_t dialogId, WindowRef behind);
// A dialog from an item list alone, at a global content rectangle.
MANTLET_API DialogRef NewDialogFromItemList(const ShortRect* bounds, int16_t kind,
                                            int16_t itemListId, bool visible, WindowRef behind);
MANTLET_API void FreeDialog(DialogRef dialog);
MANTLET_API bool IsDialogWindow(WindowRef window);

MANTLET_API int16_t DialogItemCount(DialogRef dialog);
// type (with kItemDisabled), the item's control (0 for other kinds) and its rectangle.
MANTLET_API bool GetDialogItemInfo(DialogRef dialog, int16_t item, int16_t* type,
                                   ControlRef* control, ShortRect* rect);
MANTLET_API ControlRef GetDialogItemControl(DialogRef dialog, int16_t item);
MANTLET_API void SetDialogItemRect(DialogRef dialog, int16_t item, const ShortRect* rect);
// The text of a static or edit text (for controls: the title).
MANTLET_API void GetDialogItemText(DialogRef dialog, int16_t item, uint8_t* text);
MANTLET_API void SetDialogItemText(DialogRef dialog, int16_t item, const uint8_t* text);
MANTLET_API void SetDialogUserItemProc(DialogRef dialog, int16_t item, DialogUserItemProc proc);
MANTLET_API void SetDialogItemEnabled(DialogRef dialog, int16_t item, bool enabled);

// Return and Enter act as the default item, Escape and Command-period as the cancel item
// (0: none). Defaults: item 1 and none.
MANTLET_API void SetDialogDefaultItem(DialogRef dialog, int16_t item);
MANTLET_API void SetDialogCancelItem(DialogRef dialog, int16_t item);
MANTLET_API int16_t GetDialogDefaultItem(DialogRef dialog);
MANTLET_API int16_t GetDialogCancelItem(DialogRef dialog);
// Edit texts are text-editing records (textedit.h) in the dialog's port; this is an item's.
MANTLET_API TextEditRef GetDialogItemEdit(DialogRef dialog, int16_t item);
// Blinks the caret of the focused edit text.
MANTLET_API void DialogIdle(DialogRef dialog);
// The edit text that takes keys (0: none) and its selection.
MANTLET_API int16_t GetDialogFocusItem(DialogRef dialog);
MANTLET_API void SelectDialogItemText(DialogRef dialog, int16_t item, int16_t start, int16_t end);

// Draws every item (and the dialog's controls).
MANTLET_API void DrawDialog(DialogRef dialog);
// Serves one event for the dialog: an update redraws it; a mouse-down in it tracks the item
// under the point (controls answer when released inside them, check boxes and radio buttons are
// left to the caller to change); keys go to the focused edit text, Return or Enter answer the
// default item and Escape or Command-period the cancel item. Answers true and *item when an
// enabled item was hit.
MANTLET_API bool HandleDialogEvent(DialogRef dialog, const InputEvent* event, int16_t* item);

// Alerts.
MANTLET_API void SetAlertTexts(const uint8_t* a, const uint8_t* b, const uint8_t* c,
                               const uint8_t* d);
// Each shows the alert of that 'ALRT' number and answers the item chosen (-1 when the alert
// cannot be made). filter is accepted for callers and not used.
MANTLET_API int16_t RunStopAlert(int16_t alertId, void* filter);
MANTLET_API int16_t RunNoteAlert(int16_t alertId, void* filter);
MANTLET_API int16_t RunCautionAlert(int16_t alertId, void* filter);
MANTLET_API int16_t RunPlainAlert(int16_t alertId, void* filter);

typedef int16_t (*AlertFallback)(int16_t alertId, const char* message);  // message in UTF-8
MANTLET_API void PushAlertReply(int16_t item);
MANTLET_API void ClearAlertReplies(void);   // also forgets the records and failures
MANTLET_API void SetAlertFallback(AlertFallback fallback);
MANTLET_API int32_t AlertCallCount(void);
// The alert's number and its static texts as shown (host characters, items joined by a return).
MANTLET_API bool GetAlertCall(int32_t index, int16_t* alertId, uint8_t* text);
MANTLET_API int32_t AlertFailureCount(void);

}  // extern "C"
