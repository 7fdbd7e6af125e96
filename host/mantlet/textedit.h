// Text editing of the platform layer: an edit record over a port, with a destination rectangle
// that the text is wrapped into and a view rectangle that shows it; selection, typing, clicks,
// cut, copy and paste through the clipboard ('TEXT'), a blinking caret.
//
// A record is a 32-bit number of the edit registry (0 is none); bad numbers are refused. It
// takes the font, size and style of the port that is current when it is made and draws in that
// port, clipped to the view rectangle. Offsets count characters from 0; a selection runs from
// its start to its end (equal: an insertion point). Texts are at most 32,767 bytes.
#pragma once

#include <cstdint>

#include "host/mantlet/api.h"
#include "host/mantlet/graphics.h"
#include "host/ostra.h"

extern "C" {

typedef uint32_t TextEditRef;

MANTLET_API TextEditRef NewTextEdit(const ShortRect* destination, const ShortRect* view);
MANTLET_API void DisposeTextEdit(TextEditRef te);
MANTLET_API bool IsValidTextEdit(TextEditRef te);

// The whole text; the selection becomes an insertion point at the end.
MANTLET_API LayerError SetTextEditText(TextEditRef te, const void* text, int32_t length);
MANTLET_API int32_t TextEditLength(TextEditRef te);
// Copies at most capacity bytes; answers the whole length.
MANTLET_API int32_t CopyTextEditText(TextEditRef te, void* out, int32_t capacity);
// Inserts before the selection, which moves with the text.
MANTLET_API LayerError TextEditInsert(TextEditRef te, const void* text, int32_t length);
// Replaces the selection; the insertion point follows the new text.
MANTLET_API LayerError TextEditReplaceSelection(TextEditRef te, const void* text, int32_t length);
MANTLET_API void SetTextEditSelection(TextEditRef te, int32_t start, int32_t end);
MANTLET_API void GetTextEditSelection(TextEditRef te, int32_t* start, int32_t* end);
MANTLET_API void TextEditSelectAll(TextEditRef te);

// A click at a local point: sets the insertion point there; with extend (Shift) the selection
// runs from its anchor to the point; a second click near the first within the double-click
// interval selects the word. While the button is held the selection follows the mouse.
MANTLET_API void TextEditClick(TextEditRef te, ShortPoint local, bool extend);
// A typed character: printable characters and return replace the selection, 8 (backspace)
// and 127 (forward delete) remove, 28 to 31 move the insertion point. Answers false for a
// character the record does not take (the caller may pass it on).
MANTLET_API bool TextEditKey(TextEditRef te, uint8_t character);
MANTLET_API LayerError TextEditCut(TextEditRef te);
MANTLET_API LayerError TextEditCopy(TextEditRef te);
MANTLET_API LayerError TextEditPaste(TextEditRef te);   // -102 when the clipboard has no 'TEXT'
MANTLET_API void TextEditClear(TextEditRef te);

// Blinks the caret of an active record whose selection is empty, once per blink interval.
MANTLET_API void TextEditIdle(TextEditRef te);
MANTLET_API bool TextEditCaretShown(TextEditRef te);
// Redraws the part of the view inside r (null: all of it).
MANTLET_API void TextEditUpdate(TextEditRef te, const ShortRect* r);
// An active record shows its selection and caret; an inactive one shows neither.
MANTLET_API void TextEditActivate(TextEditRef te);
MANTLET_API void TextEditDeactivate(TextEditRef te);
MANTLET_API bool TextEditIsActive(TextEditRef te);

MANTLET_API void GetTextEditRects(TextEditRef te, ShortRect* destination, ShortRect* view);
MANTLET_API void SetTextEditRects(TextEditRef te, const ShortRect* destination,
                                  const ShortRect* view);
// With automatic scrolling the destination moves so that the insertion point stays in view.
MANTLET_API void SetTextEditAutoScroll(TextEditRef te, bool on);
MANTLET_API void SetTextEditAlignment(TextEditRef te, int16_t alignment);  // 0 left, 1 centre, -1 right
MANTLET_API int32_t TextEditLineCount(TextEditRef te);
MANTLET_API int16_t TextEditLineHeight(TextEditRef te);
// The local point where the offset's character begins (its line's top).
MANTLET_API void TextEditPointOfOffset(TextEditRef te, int32_t offset, ShortPoint* p);
MANTLET_API int32_t TextEditOffsetOfPoint(TextEditRef te, ShortPoint p);

}  // extern "C"
