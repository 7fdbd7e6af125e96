// The cell editor: a text edit record of the platform for text-like cells, one check box or two
// radio buttons for Boolean cells, the picture itself for Picture cells; the area's events and
// the host's edit menu while a cell is edited, and the one-step undo.
#pragma once

#include <cstdint>
#include <string>

#include "area/records.h"
#include "host/mantlet/menus.h"

namespace gridmere {

// The element slot of the edited column's array: element k's bytes (size bytes), null when the
// array does not reach it. Found again from the column's block at every call.
uint8_t* ElementBytes(int32_t column, int32_t k, int32_t size);
// String arrays: the element width (bytes per element, length byte included); 0 when none.
int16_t StringElementWidth(int32_t column);
bool ElementBoolean(int32_t column, int32_t k, bool* value);
bool SetElementBoolean(int32_t column, int32_t k, bool value);

// Made by Begin entry with editRect, the cell's font, style and colours already set. `hidden`
// makes a text editor for the pop-up of a cell not being edited (drawn nowhere).
void CreateEditor(bool hidden);
// Nothing when no cell is edited; never calls host code.
void DisposeEditor();

// The editor's text (text kind).
std::string EditorText();
void SetEditorText(const std::string& text);
// The whole text replaced as one change (with the undo copy): a pop-up choice.
void ReplaceEditorText(const std::string& text);
void GetEditorSelection(int32_t* start, int32_t* end);
void SetEditorSelection(int32_t start, int32_t end);
// Boolean kind: the first control's value.
int EditorBoolean();
void SetEditorBoolean(int value);

// The undo copy, taken before every change.
void TakeUndoCopy();

// Event handling while a cell is edited; each answers whether it handled the event.
bool EditorClick(const AreaEvent* event, ShortPoint local);
void EditorRedraw(int16_t kind);
void EditorIdle();
bool EditorCursor(ShortPoint local);
void EditorAreaMoved(const ShortRect& oldArea);
// Edit commands 30 to 35 (Undo, Cut, Copy, Paste, Clear, Select All).
bool EditorEditCommand(int16_t code);
bool EditorEnableMenu(MenuHandle menu);

// The picture frame's pen pattern as it stands (it moves by one row at every idle call).
Pattern EditorAntsPattern();

}  // namespace gridmere
