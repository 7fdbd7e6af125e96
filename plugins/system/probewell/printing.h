// The platform's printing calls, as Probewell makes them. No printer is installed on this
// machine: printing cannot be opened, and neither the page setup nor the defaults change a
// print record.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace probewell {

// The error printing reports when no printer is installed.
constexpr int16_t kNoPrinter = -4101;

int16_t OpenPrinting();
void ClosePrinting();
// True when the user confirmed the dialog; without a printer it never shows.
bool RunPageSetupDialog(BlockHandle record);
int16_t SetDefaultPrintRecord(BlockHandle record);

}  // namespace probewell
