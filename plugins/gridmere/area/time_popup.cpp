#include "area/time_popup.h"

namespace gridmere {

bool ChooseTime(ShortPoint, int32_t, int32_t*) { return false; }

}  // namespace gridmere
