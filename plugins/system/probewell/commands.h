// Probewell's command handlers. Each reads its parameters from the host's parameter array
// (a null entry is an omitted parameter) and answers through the result cell.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace probewell {

// Statuses.
constexpr int16_t kErrParam = -50;

// Local numbers of the plug-in's resources ('XRMP' maps them to the installed ones).
constexpr int16_t kFpuNamesList = 4;  // 'STR#': names of floating-point units

// --- system information
void PlatformAttributeCommand(void** params, ResultCell* result);       // 3
void OsVersionCommand(ResultCell* result);                              // 5
void GraphicsVersionCommand(ResultCell* result);                        // 7
void UserNameCommand(ResultCell* result);                               // 10
void ComputerNameCommand(ResultCell* result);                           // 11
void CountryCommand(ResultCell* result);                                // 12, 13
void SystemPlatformCommand(ResultCell* result);                         // 14
void KeyboardNameCommand(ResultCell* result);                           // 16
void ProcessorNameCommand(ResultCell* result);                          // 17, 19
void FpuNameCommand(ResultCell* result);                                // 18
int16_t DefaultPrinterCommand(void** params);                           // 23
int16_t OpenHelpCommand(void** params);                                 // 56

// The graphics version text of an attribute response, "X.Y.Z" (the response's low word in BCD).
void GraphicsVersionText(int32_t response, uint8_t* out);

// --- print settings
int16_t GetPrintOptionsCommand(void** params);                          // 24
int16_t GetPrintLayoutCommand(void** params);                           // 25
int16_t SetPrintLayoutCommand(void** params);                           // 26
int16_t SavePrintSettingsCommand(void** params);                        // 27
int16_t RestorePrintSettingsCommand(void** params);                     // 28
int16_t PageSetupCommand();                                             // 29
int16_t DefaultPrintSettingsCommand();                                  // 30

// --- host and structure information
void HostVersionCommand(ResultCell* result);                            // 31
int16_t GetSettingCommand(void** params);                               // 37
int16_t SetSettingCommand(void** params);                               // 38
bool TableFlaggedCommand(void** params);                                // 39
bool FieldFlaggedCommand(void** params);                                // 40
void FieldDetailsCommand(void** params);                                // 41
void StructureListCommand(void** params);                               // 42
void StructureAtPointCommand(void** params);                            // 43
void HostNameListCommand(int16_t service, void** params);               // 44, 45

// --- bit operations, selectors 46..55 (p2 a longint for 46..48, a bit number for 50..55);
// false for a selector outside them
bool BitOperation(int32_t selector, int32_t p1, int32_t p2, int32_t* answer);
// The bit number of selectors 50..55: the remainder of p2 by 31, then its low five bits.
int16_t BitNumber(int16_t p2);

// Parameter i (from 0) as a typed pointer; null when omitted.
template <typename T>
T* Param(void** params, int i) {
  return params ? static_cast<T*>(params[i]) : nullptr;
}

}  // namespace probewell
