#include "area/sort_dialog.h"

#include "area/records.h"

namespace gridmere {

int16_t RunSortDialog() {
  if (!gGlobals || gGlobals->sortDialogOpen) return -1;
  return 0;
}

}  // namespace gridmere
