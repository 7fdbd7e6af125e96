// Resources as items of resource files: lists of types, ids and names, renaming, renumbering,
// attributes, deletion and copying between files.
#pragma once

#include <cstdint>

#include "plugins/forkwell/resource_ops.h"

namespace forkwell {

int16_t TypesToNamedArrayCommand(const Params& p);
int16_t TypesToArrayCommand(const Params& p);
int16_t IdsToNamedArrayCommand(const Params& p);
int16_t IdsToArrayCommand(const Params& p);
int16_t NamesToNamedArrayCommand(const Params& p);
int16_t NamesToArrayCommand(const Params& p);
void ResourceNameCommand(const Params& p, uint8_t* result);
int16_t GetAttributesCommand(const Params& p);
int16_t SetAttributesCommand(const Params& p);
int16_t CopyResourceCommand(const Params& p);

}  // namespace forkwell
