// The host's service entry as the Well library calls it.
//
// Every Well plug-in calls WellStart with the entry it receives at selector -1 (params[3]); the
// library keeps it in its own global, one per plug-in, since each plug-in links its own copy.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace well {

// Service numbers come from host/ostra.h (kService...). The Well names of three of them stay for
// the plug-ins that still call them so; they are the contract's numbers, not a list of their own.
constexpr int16_t kHostGetFieldProperties = kServiceGetFieldProperties;
constexpr int16_t kHostGetHostEnvironment = kServiceGetHostEnvironment;
constexpr int16_t kHostCurrentProcessNumber = kServiceCurrentProcessNumber;

// The error a call answers when no entry has been given (the plug-in was not started).
constexpr int16_t kHostNotStarted = -1;

extern HostServiceEntry gHostEntry;

void WellStart(HostServiceEntry entry);

// Calls a service with the block as the caller filled it and returns its error word.
int16_t CallHostService(int16_t service, ServiceBlock* block);

}  // namespace well
