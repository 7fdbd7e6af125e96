// Startwell's commands. Paths come as host texts, copied byte for byte (no character-set
// conversion) into 260-byte buffers; a longer path is refused rather than cut, so a command
// never acts on another file than the one named.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace startwell {

constexpr int32_t kPathCapacity = 260;

// The text as a NUL-terminated path: its length, or -1 when it does not fit.
int32_t PathFromText(const TextValue* text, char out[kPathCapacity]);

// programs.cpp: statuses 0, -50, or a Windows error.
int16_t OpenCommand(int32_t selector, const TextValue* program, const TextValue* document);
int16_t QuitProgram(const TextValue* program, const TextValue* document);
bool ProgramIsRunning(const TextValue* program, const TextValue* document);
bool HostIsFrontmost();
int16_t BringHostToFront();

// attention.cpp
// The host's top-level window (0 when the host names none).
uint32_t HostTopLevelWindow();
void NotifyUser(const uint8_t* message, bool flash, bool beep);
void StopFlashing();

}  // namespace startwell
