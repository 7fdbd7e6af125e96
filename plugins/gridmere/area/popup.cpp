#include "area/popup.h"

namespace gridmere {

bool RunPopupCommand(int32_t selector, const Params&) { return selector == 60; }

bool ShowCellPopup(int32_t, ShortPoint, const std::string&, std::string*) { return false; }

void DrawPopupArrow(const ShortRect&) {}

}  // namespace gridmere
