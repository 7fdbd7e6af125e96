// Shared between the DDE layer's files: error numbers and the lock of its registries.
#pragma once

#include <mutex>

#include "host/win32/dde.h"

namespace w32dde {

constexpr DWORD kErrorInvalidWindowHandle = 1400;
constexpr DWORD kErrorCannotFindClass = 1407;
constexpr DWORD kErrorClassExists = 1410;
constexpr DWORD kErrorInvalidIndex = 1413;

// Atoms and pairs; window state has its own lock, released around window procedures.
std::mutex& RegistryLock();

void ResetAtoms();
void ResetPairs();
int32_t AtomCount();
int32_t PairCount();

}  // namespace w32dde
