// Stand-in for the layer's alert calls until its dialog area is in the tree: the alert is
// answered at once, as if its one button had been pressed.
#include "sheafer/alert_platform.h"

namespace sheafer::platform {

void SetAlertTexts(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*) {}
int16_t RunStopAlert(int16_t, void*) { return 1; }

}  // namespace sheafer::platform
