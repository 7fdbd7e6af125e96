// Thin wrappers over the host's table and record services, and the host-window lookup.
//
// Each fills the table (and field) number, calls the service and answers as named. The ones that
// answer a count or a field type answer whatever the host left in the block when it fails, so
// their callers check the table and field first.
#pragma once

#include <cstdint>

#include "host/ostra.h"
#include "host/win32/base.h"

namespace well {

int16_t CountHostTables();
int16_t CountHostFields(int16_t table);
int16_t GetHostFieldType(int16_t table, int16_t field);  // the error word is not consulted
int16_t CountHostSelection(int16_t table, int32_t* count);
int16_t GoToFirstHostRecord(int16_t table, uint8_t flag);
int16_t GoToNextHostRecord(int16_t table, uint8_t flag);
int16_t CreateHostRecord(int16_t table);
int16_t SaveHostRecord(int16_t table);

// The Windows window of a host window record (null for the host's main window): the owner of
// native dialogs and message boxes; 0 when the host cannot say.
HWND NativeWindowFromHostWindow(void* hostWindow);

}  // namespace well
