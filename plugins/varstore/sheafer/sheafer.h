// Sheafer's entry: the selectors of the memory bundle store.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace sheafer {

constexpr int32_t kLastSelector = 30;

void Dispatch(int32_t selector, void** params, intptr_t* data, ResultCell* result);

}  // namespace sheafer
