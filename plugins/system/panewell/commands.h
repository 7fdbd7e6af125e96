// Panewell's command table.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace panewell {

constexpr int32_t kLastSelector = 46;
constexpr int32_t kOutlineAreaSelector = 42;

// Runs command `selector` (1..46); a command missing a parameter it reads does nothing.
void Dispatch(int32_t selector, void** params, ResultCell* result);

}  // namespace panewell
