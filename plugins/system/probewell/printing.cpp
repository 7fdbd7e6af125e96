// Printing on a machine without a printer: every call fails the way the platform reports a
// missing printer, and no print record is touched.
#include "plugins/system/probewell/printing.h"

namespace probewell {

int16_t OpenPrinting() { return kNoPrinter; }

void ClosePrinting() {}

bool RunPageSetupDialog(BlockHandle) { return false; }

int16_t SetDefaultPrintRecord(BlockHandle) { return kNoPrinter; }

}  // namespace probewell
