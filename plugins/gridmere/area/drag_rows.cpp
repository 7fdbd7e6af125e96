#include "area/drag_rows.h"

namespace gridmere {

bool RunDragCommand(int32_t selector, const Params&, ResultCell*) {
  return selector == 37 || selector == 38 || (selector >= 73 && selector <= 81);
}

}  // namespace gridmere
