// Varstow's entry: the selectors of the document variable store.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace varstow {

constexpr int32_t kLastSelector = 23;

void Dispatch(int32_t selector, void** params, intptr_t* data, ResultCell* result);

}  // namespace varstow
