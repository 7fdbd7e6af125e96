// Shared by the Windows layer's process sources only. It names neither the Windows window calls
// nor the platform layer's windows, whose names collide, so each source includes one of them.
#pragma once

#include <cstdint>
#include <string>

namespace win32::processes {

// Appends a request to the record.
void Record(const char* kind, const std::string& file, const std::string& parameters,
            uint32_t window, uint32_t value);

// The platform layer's windows by native handle (bridge.cpp).
uint32_t FrontWindowHandle();                 // 0 when there is none
uint32_t NextWindowHandle(uint32_t handle);   // 0 after the last
bool WindowHandleIsLive(uint32_t handle);
bool WindowHandleIsVisible(uint32_t handle);
std::string WindowHandleTitle(uint32_t handle);
uint32_t ActiveWindowHandle();
bool RaiseWindowHandle(uint32_t handle);

}  // namespace win32::processes
