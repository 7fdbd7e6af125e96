// Probewell, the system-information plug-in of the Well family: the entry point and its command
// table. It keeps no state beyond the host's service entry, which the Well library holds.
#include <cstdint>

#include "host/ostra.h"
#include "plugins/system/probewell/commands.h"
#include "well/contract.h"
#include "well/entry_shell.h"
#include "well/host_entry.h"
#include "well/host_environment.h"
#include "well/memory_status.h"
#include "well/strings.h"
#include "well/text_values.h"

namespace probewell {

namespace {

// Dispatch turns away selectors above this bound and the entry shell is given the same number, so
// a command added after 57 needs both a new case and a higher value here.
constexpr int32_t kLastSelector = 57;
constexpr int16_t kServiceGetNameList = 112;
constexpr int16_t kServiceGetOtherNameList = 145;

// A string answer goes through the cell's address as a length byte and its characters; numbers and
// booleans go into the cell's value instead.
void SetString(ResultCell* result, const char* s) {
  well::PascalFromCString(s, static_cast<uint8_t*>(result->address));
}

void SetInteger(ResultCell* result, int16_t v) { result->value = v; }

void SetBoolean(ResultCell* result, bool v) { result->value = v ? 1 : 0; }

void Version(ResultCell* result) { well::VersionResult("Probewell", result); }

void DebugText(ResultCell* result) { well::DebugTextResult(result); }

// Selectors 46..55: the two operands; p2 is a longint for 46..48, a bit number for 50..55.
void BitCommand(int32_t selector, void** params, ResultCell* result) {
  const int32_t* p1 = Param<int32_t>(params, 0);
  int32_t p2 = 0;
  // Selector 49 takes a single operand, so p2 stays 0 and its parameter is not looked at.
  if (selector != 49) {
    if (selector <= 48) {
      const int32_t* v = Param<int32_t>(params, 1);
      if (!v) return;
      p2 = *v;
    } else {
      // The bit number is a 16-bit integer, so reading it as a longint would take in two bytes
      // that are not part of it. Widening keeps the sign: -1 stays -1, which BitNumber turns into
      // bit 31.
      const int16_t* v = Param<int16_t>(params, 1);
      if (!v) return;
      p2 = *v;
    }
  }
  if (!p1) return;
  int32_t answer = 0;
  // The answer is built in a local and stored only on success, so a missing operand or a refused
  // operation leaves the cell as it came.
  if (BitOperation(selector, *p1, p2, &answer)) result->value = answer;
}

}  // namespace

void Dispatch(int32_t selector, void** params, ResultCell* result) {
  // This check must come before the switch, because the default case hands on whatever is
  // unmatched: without it 58 or -3 would reach BitCommand and have its parameters read.
  if (selector < 1 || selector > kLastSelector) return;
  switch (selector) {
    case 1: Version(result); break;
    case 2:
    case 22: result->value = 1; break;
    case 3: PlatformAttributeCommand(params, result); break;
    case 4:
    case 6:
    case 8:
    case 9: SetString(result, "n/a"); break;
    case 5: OsVersionCommand(result); break;
    case 7: GraphicsVersionCommand(result); break;
    case 10: UserNameCommand(result); break;
    case 11: ComputerNameCommand(result); break;
    case 12:
    case 13: CountryCommand(result); break;
    case 14: SystemPlatformCommand(result); break;
    case 15: result->value = 0; break;
    case 16: KeyboardNameCommand(result); break;
    case 17:
    case 19: ProcessorNameCommand(result); break;
    case 18: FpuNameCommand(result); break;
    case 20: result->value = well::MemoryStatusField(2); break;
    case 21: result->value = well::MemoryStatusField(6); break;
    case 23: SetInteger(result, DefaultPrinterCommand(params)); break;
    case 24: SetInteger(result, GetPrintOptionsCommand(params)); break;
    case 25: SetInteger(result, GetPrintLayoutCommand(params)); break;
    case 26: SetInteger(result, SetPrintLayoutCommand(params)); break;
    case 27: SetInteger(result, SavePrintSettingsCommand(params)); break;
    case 28: SetInteger(result, RestorePrintSettingsCommand(params)); break;
    case 29: SetInteger(result, PageSetupCommand()); break;
    case 30: SetInteger(result, DefaultPrintSettingsCommand()); break;
    case 31: HostVersionCommand(result); break;
    case 32: SetBoolean(result, well::TestHostEnvironmentBit(1)); break;
    case 33: SetBoolean(result, well::TestHostEnvironmentBit(4)); break;
    case 34: SetBoolean(result, well::TestHostEnvironmentBit(5)); break;
    case 35: SetBoolean(result, well::TestHostEnvironmentBit(3)); break;
    case 36: SetInteger(result, well::GetHostInterfaceCode()); break;
    case 37: SetInteger(result, GetSettingCommand(params)); break;
    case 38: SetInteger(result, SetSettingCommand(params)); break;
    case 39: SetBoolean(result, TableFlaggedCommand(params)); break;
    case 40: SetBoolean(result, FieldFlaggedCommand(params)); break;
    // Selectors 41 to 45 are not given the cell, which stays as it came; they work through their
    // parameters alone.
    case 41: FieldDetailsCommand(params); break;
    case 42: StructureListCommand(params); break;
    case 43: StructureAtPointCommand(params); break;
    case 44: HostNameListCommand(kServiceGetNameList, params); break;
    case 45: HostNameListCommand(kServiceGetOtherNameList, params); break;
    case 56: SetInteger(result, OpenHelpCommand(params)); break;
    case 57: DebugText(result); break;
    // Within 1..57 only 46 to 55 have no case of their own. A case removed above would land here
    // too and have its parameters read as bit operands.
    default: BitCommand(selector, params, result); break;
  }
}

constexpr well::EntryShell kEntry{.lastSelector = kLastSelector, .dispatch = Dispatch};

}  // namespace probewell

// The host calls this one export for every command. The shell receives all four arguments together
// with the table; Dispatch sees everything but data.
OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  well::RunEntry(probewell::kEntry, selector, params, data, result);
}

