// Strings ('STR '), string lists ('STR#') and their host arrays, texts ('TEXT') and the
// installed fonts.
#pragma once

#include <cstdint>

#include "host/ostra.h"
#include "plugins/forkwell/resource_ops.h"

namespace forkwell {

void GetStringCommand(const Params& p, uint8_t* result);
int16_t SetStringCommand(const Params& p);
void GetListItemCommand(const Params& p, uint8_t* result);
int16_t SetListItemCommand(const Params& p);
int16_t CountListItemsCommand(const Params& p);
int16_t ListToNamedArrayCommand(const Params& p);
int16_t ListToArrayCommand(const Params& p);
int16_t ArrayToListCommand(const HostArray* array, int16_t id, const uint8_t* name);
int16_t NamedArrayToListCommand(const Params& p);
void GetTextCommand(const Params& p, TextValue* result);
int16_t SetTextCommand(const Params& p);
int16_t FontsToNamedArrayCommand(const Params& p);
int16_t FontsToArrayCommand(const Params& p);

// Item index of list id set to the text, the list growing with empty items as needed.
LayerError SetListItem(int16_t id, int16_t index, const uint8_t* text);
// The item count of a 'STR#' block, 0 for a block too short to hold one or a negative count.
int16_t ListCountOfBlock(BlockHandle list);

}  // namespace forkwell
