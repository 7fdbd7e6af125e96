// System information: the platform's attributes, the operating system, computer, country,
// processor, keyboard, floating-point unit, the default printer and help.
#include <cstdio>
#include <cstring>

#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "host/mantlet/windows.h"
#include "host/win32/system.h"
#include "plugins/system/probewell/commands.h"
#include "plugins/system/probewell/system_attributes.h"
#include "well/byte_order.h"
#include "well/resource_map.h"
#include "well/strings.h"
#include "well/text_values.h"

namespace probewell {

namespace {

// One above kUndefinedAttribute (-5551), the error the query itself returns for a code it does not
// know.
constexpr int32_t kAttributeUnknown = -5550;

uint8_t* StringResult(ResultCell* result) { return static_cast<uint8_t*>(result->address); }

// Win32s is the one platform without computer names and processor details.
bool OnWin32s() {
  OSVERSIONINFOA v;
  std::memset(&v, 0, sizeof v);
  // GetVersionExA tells the structure's version by this size and fails if it is not set before the
  // call.
  v.dwOSVersionInfoSize = sizeof v;
  // A failed version call counts as not Win32s, so the callers go on to ask the system.
  return GetVersionExA(&v) && v.dwPlatformId == VER_PLATFORM_WIN32s;
}

const char* PlatformName(DWORD platform) {
  switch (platform) {
    case VER_PLATFORM_WIN32s: return "WIN32s";
    case VER_PLATFORM_WIN32_WINDOWS: return "Windows 95";
    case VER_PLATFORM_WIN32_NT: return "Windows NT";
    // Null tells the callers to leave the platform name out of their text.
    default: return nullptr;
  }
}

}  // namespace

// A null parameter leaves the code at 0, which matches no attribute, so the answer is -5551. For
// "fpu " the stored bytes read as 0x20757066, and swapping gives 0x66707520, the constant the
// query compares with.
void PlatformAttributeCommand(void** params, ResultCell* result) {
  result->value = kAttributeUnknown;
  const uint8_t* p1 = Param<uint8_t>(params, 0);
  FourCharCode code = 0;
  if (p1) well::StoreFourCharCode(p1, &code);
  // The string gives the code in storage order; the platform takes it first character high.
  int32_t response = kAttributeUnknown;
  int16_t error = QuerySystemAttribute(well::SwapBytes32(code), &response);
  // Response and error share one field: "fpu " yields 3, an unknown code the negative error.
  result->value = error == 0 ? response : error;
}

void OsVersionCommand(ResultCell* result) {
  uint8_t* out = StringResult(result);
  OSVERSIONINFOA v;
  std::memset(&v, 0, sizeof v);
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExA(&v)) {
    well::PascalFromCString("unknown", out);
    return;
  }
  char numbers[48];
  // Windows 95 keeps its version numbers in the build number's high word, so only the low word is
  // printed. The longest text is 27 characters, well within the buffer.
  std::snprintf(numbers, sizeof numbers, "%u.%u.%u", unsigned(v.dwMajorVersion),
                unsigned(v.dwMinorVersion), unsigned(v.dwBuildNumber & 0xFFFF));
  well::PascalFromCString(numbers, out);
  if (const char* name = PlatformName(v.dwPlatformId)) {
    well::AppendCStringToPascal(" (", out);
    well::AppendCStringToPascal(name, out);
    well::AppendCStringToPascal(")", out);
  }
  // The space is added even when there is no service pack text, so the answer may end in one, as
  // in "4.0.950 (Windows 95) ".
  well::AppendCStringToPascal(" ", out);
  v.szCSDVersion[sizeof v.szCSDVersion - 1] = 0;  // the call's text, terminated whatever it did
  well::AppendCStringToPascal(v.szCSDVersion, out);
}

// Writes six bytes to out: the length 5 and five characters, with no terminator. For 0x0100 the
// high byte gives "1" and the two low nibbles give "0" and "0", so the text is "1.0.0".
void GraphicsVersionText(int32_t response, uint8_t* out) {
  uint16_t word = uint16_t(response & 0xFFFF);
  uint8_t high = uint8_t(word >> 8);
  out[0] = 5;
  out[1] = uint8_t('0' + (high >> 4) * 10 + (high & 0x0F));
  out[2] = '.';
  out[3] = uint8_t('0' + ((word >> 4) & 0x0F));
  out[4] = '.';
  out[5] = uint8_t('0' + (word & 0x0F));
}

void GraphicsVersionCommand(ResultCell* result) {
  uint8_t* out = StringResult(result);
  out[0] = 0;
  int32_t response = 0;
  if (QuerySystemAttribute(kAttributeGraphics, &response) == 0) GraphicsVersionText(response, out);
}

void UserNameCommand(ResultCell* result) {
  char name[256];
  // Without a DefName entry the default ",,," is itself the text that is converted and returned.
  GetProfileStringA("MS User Info", "DefName", ",,,", name, sizeof name);
  well::PascalFromCStringConverted(name, StringResult(result));
}

void ComputerNameCommand(ResultCell* result) {
  uint8_t* out = StringResult(result);
  // Written first so that Win32s and a failed name call both leave "n/a" as the answer.
  well::PascalFromCString("n/a", out);
  if (OnWin32s()) return;
  char name[256];
  // Holds the buffer's capacity on the way in; the call replaces it with the name's length.
  DWORD size = sizeof name;
  if (GetComputerNameA(name, &size)) well::PascalFromCString(name, out);
}

void CountryCommand(ResultCell* result) {
  char country[256];
  // Asks for the system's abbreviated country name, ignoring the user's own changes. The call
  // returns 0 on failure, and the result string is then not written.
  if (GetLocaleInfoA(GetSystemDefaultLCID(), LOCALE_NOUSEROVERRIDE | LOCALE_SABBREVCTRYNAME,
                     country, sizeof country) > 0)
    well::PascalFromCString(country, StringResult(result));
}

void SystemPlatformCommand(ResultCell* result) {
  uint8_t* out = StringResult(result);
  well::PascalFromCString("Intel/", out);
  OSVERSIONINFOA v;
  std::memset(&v, 0, sizeof v);
  v.dwOSVersionInfoSize = sizeof v;
  // Without a version, or with a platform that has no name, the answer is just "Intel/".
  if (!GetVersionExA(&v)) return;
  if (const char* name = PlatformName(v.dwPlatformId)) well::AppendCStringToPascal(name, out);
}

void KeyboardNameCommand(ResultCell* result) {
  // In the Windows character set (0xAE is the registered sign), converted for the host.
  static const char* const kNames[] = {
      "IBM\xAE PC/XT\xAE Compatible (83-key)",
      "Olivetti\xAE ICO (102-key)",
      "IBM PC/AT\xAE Compatible (84-key)",
      "IBM Enhanced Compatible (101/102-key)",
      "Nokia\xAE 1050 Compatible",
      "Nokia 9140 Compatible",
      "Japanese keyboard",
  };
  int type = GetKeyboardType(0);
  // Keyboard types count from 1 and the table from 0, so type 4 takes kNames[3], the enhanced
  // keyboard. A failed call gives 0 and reads "Unknown", as does a type above 7. A name added to
  // the table needs the 7 raised.
  const char* name = type >= 1 && type <= 7 ? kNames[type - 1] : "Unknown";
  well::PascalFromCStringConverted(name, StringResult(result));
}

void ProcessorNameCommand(ResultCell* result) {
  uint8_t* out = StringResult(result);
  well::PascalFromCString("n/a", out);
  if (OnWin32s()) return;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const char* name;
  switch (info.dwProcessorType) {
    case PROCESSOR_INTEL_386: name = "Intel 386"; break;
    case PROCESSOR_INTEL_486: name = "Intel 486"; break;
    case PROCESSOR_INTEL_PENTIUM: name = "Intel Pentium"; break;
    case PROCESSOR_MIPS_R4000: name = "MIPS R4000"; break;
    case PROCESSOR_ALPHA_21064: name = "Alpha 21064"; break;
    // Processor types not listed, such as that of 64-bit x86 machines, end here.
    default: name = "Unknown"; break;
  }
  well::PascalFromCString(name, out);
}

void FpuNameCommand(ResultCell* result) {
  uint8_t* out = StringResult(result);
  out[0] = 0;
  int32_t response = 0;
  // A response of 0 means no unit, so it gets the same text as a failed query.
  if (QuerySystemAttribute(kAttributeFpu, &response) != 0 || response < 1) {
    well::PascalFromCString("Unavailable", out);
    return;
  }
  int16_t list = well::ResourceMapLookup(0x53545223 /* 'STR#' */, kFpuNamesList);
  // The names start at the list's second item: a response of 1 takes item 2, and the built-in
  // unit's 3 takes item 4.
  int32_t item = 1 + response;
  // The item is passed as 16 bits; without the limit 32768 would turn into -32768.
  if (item > 32767) item = 32767;
  GetStringFromList(out, list, int16_t(item));
}

// The integer result: 0 when WIN.INI names a printer, -43 when none is installed.
int16_t DefaultPrinterCommand(void** params) {
  // The driver is the first parameter although the profile text names the printer first.
  uint8_t* driver = Param<uint8_t>(params, 0);
  uint8_t* printer = Param<uint8_t>(params, 1);
  if (!driver || !printer) return kErrParam;
  printer[0] = 0;
  char device[256];
  // With no device entry the default ",,," splits into empty parts, so both strings come back
  // empty and the status is -43.
  GetProfileStringA("windows", "device", ",,,", device, sizeof device);
  // "name,driver,port": the parts that are there, nothing past the end.
  char* comma = std::strchr(device, ',');
  if (comma) *comma = 0;
  well::PascalFromCStringConverted(device, printer);
  driver[0] = 0;
  if (comma) {
    // "Laser,WINSPOOL,LPT1:" gives the printer "Laser" and the driver "WINSPOOL"; the second comma
    // is overwritten to cut off the port. Without a first comma the driver stays empty.
    char* rest = comma + 1;
    char* next = std::strchr(rest, ',');
    if (next) *next = 0;
    well::PascalFromCStringConverted(rest, driver);
  }
  return printer[0] ? 0 : -43;
}

int16_t OpenHelpCommand(void** params) {
  const TextValue* file = Param<TextValue>(params, 0);
  const int16_t* command = Param<int16_t>(params, 1);
  const TextValue* data = Param<TextValue>(params, 2);
  if (!file || !command || !data) return kErrParam;
  char* path = static_cast<char*>(AllocFixedBlock(260));
  // One byte more than the text for the terminator: length 5 takes 6 bytes, and a zero or negative
  // length takes 1, enough for an empty string.
  int32_t dataSize = (data->length > 0 ? data->length : 0) + 1;
  char* text = static_cast<char*>(AllocFixedBlock(dataSize));
  // Stays the answer when either block could not be allocated.
  int16_t status = -108;
  if (path && text) {
    well::CStringFromTextValue(file, path, 260);
    well::CStringFromTextValue(data, text, dataSize);
    HWND owner = NativeHandleOfWindow(ActiveWindow());
    // The command goes through uint16_t so that a negative one is not sign-extended: -1 becomes
    // 0xFFFF, not 0xFFFFFFFF.
    status = WinHelpA(owner, path, UINT(uint16_t(*command)), reinterpret_cast<uintptr_t>(text))
                 ? 0
                 : kErrParam;
  }
  // Each block is tested by itself, since one may have been allocated when the other was not.
  if (path) FreeFixedBlock(path);
  if (text) FreeFixedBlock(text);
  return status;
}

}  // namespace probewell
