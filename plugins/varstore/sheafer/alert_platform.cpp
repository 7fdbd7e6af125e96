// Stand-in for the layer's resource and alert calls until they are in the tree: no resource is
// found, so ShowBundleAlert and FixAlertItemList find nothing to do.
#include "sheafer/alert_platform.h"

namespace sheafer::platform {

BlockHandle FindResourceByIdAllFiles(FourCharCode, int16_t) { return 0; }
void ReleaseResourceMemory(BlockHandle) {}
void MarkResourceChanged(BlockHandle) {}
void WriteResourceData(BlockHandle) {}
void SetAlertTexts(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*) {}
int16_t RunStopAlert(int16_t, void*) { return 0; }

}  // namespace sheafer::platform
