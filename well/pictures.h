// Host pictures: the picture data followed by its 6-byte trailer.
#pragma once

#include "host/ostra.h"

namespace well {

// Appends the trailer 0, 0, 1 (vertical offset, horizontal offset, display mode) that ends every
// picture a plug-in makes; the block's memory error.
LayerError AppendPictureTrailer(BlockHandle picture);

}  // namespace well
