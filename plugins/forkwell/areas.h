// The icon button, picture button and cursor areas, their property commands, and the cursor
// command.
#pragma once

#include <cstdint>

#include "host/ostra.h"
#include "plugins/forkwell/resource_ops.h"

namespace forkwell {

// Area procedures: params[0] the event, [1] the rectangle, [2] the area's name, [3] the variable
// holding the area's block.
void PictureButtonArea(void** params);
void IconButtonArea(void** params);
void CursorArea(void** params);

void PictureButtonPropertiesCommand(const Params& p);
void IconButtonPropertiesCommand(const Params& p);
// Whether the button's last click ended inside it; false for a variable without a button.
bool ButtonClickedCommand(const Params& p);
void RedrawIconButtonCommand(const Params& p);
void SetCursorByIdOrName(int16_t id, const uint8_t* name);

}  // namespace forkwell
