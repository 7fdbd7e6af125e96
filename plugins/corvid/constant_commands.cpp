// The commands that only read or write the context or answer constants, and the status texts.
#include <cstring>
#include <iterator>

#include "plugins/corvid/commands.h"
#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/net/names.h"
#include "plugins/corvid/status_texts.h"
#include "plugins/corvid/strings.h"

namespace corvid {

namespace {

// 255 is the greatest length that the length byte of a PascalString can hold.
void setPascal(uint8_t* out, const char* text) { CToPascalBounded(text, out, 255); }

// WinSock errors that have a text, in the order of their list.
const int16_t kWinSockErrorCodes[] = {
    10004, 10013, 10014, 10022, 10024, 10035, 10036, 10037, 10038, 10039, 10040, 10041, 10042,
    10043, 10044, 10045, 10046, 10047, 10048, 10049, 10050, 10051, 10052, 10053, 10054, 10055,
    10056, 10057, 10058, 10060, 10061, 10091, 10092, 10093, 11001, 11002, 11003, 11004,
};
// A code's position, counted from 1, is the number of its text in the list, so a code added or
// moved here needs the same change in the list.
static_assert(sizeof kWinSockErrorCodes / sizeof kWinSockErrorCodes[0] == 38, "38 entries");

// Position matters here as well, so the order must not be sorted: -50 and 32 stand at the end
// because their texts do.
const int16_t kPlatformErrorCodes[] = {
    -33, -34, -35, -36, -37, -38, -39, -42, -43, -44, -45, -46, -47, -48, -49, -54, -57, -59, -61,
    -108, -120, -50, 32,
};
static_assert(sizeof kPlatformErrorCodes / sizeof kPlatformErrorCodes[0] == 23, "23 entries");

}  // namespace

// Looks in the WinSock codes, then the platform codes, and last takes the plug-in's own statuses
// by arithmetic. Codes from 0 to 9999 other than 32 leave `out` empty.
void StatusText(int16_t code, uint8_t* out) {
  out[0] = 0;
  int16_t list = 0, index = 0;
  for (size_t n = 0; n < std::size(kWinSockErrorCodes) && !list; n++) {
    // WinSock errors arrive negated, which keeps them apart from the plug-in's statuses: -10054
    // matches the 25th entry and takes text 25, while 10054 falls through to the status list.
    if (-int32_t(code) == kWinSockErrorCodes[n]) {
      list = kListWinSockErrors;
      index = int16_t(n + 1);
    }
  }
  for (size_t n = 0; n < std::size(kPlatformErrorCodes) && !list; n++) {
    if (code == kPlatformErrorCodes[n]) {
      list = kListPlatformErrors;
      index = int16_t(n + 1);
    }
  }
  if (!list && code < 0) return;
  if (!list && code > 9999) {
    list = kListStatuses;
    // The list starts with the text of 10000, so 10000 gives item 1 and 10079 gives item 80.
    index = int16_t(code - 9999);
  }
  if (!list) return;
  ReadListItem(list, index, out);
}

Status CommandLocalAddress(ToolkitContext*, void** params, ResultCell*) {
  uint8_t* out = static_cast<uint8_t*>(params[0]);
  uint32_t address;
  Status s = LocalHostAddress(&address);
  char dotted[16];
  if (!s) s = AddressToDotted(address, dotted);
  if (s) {
    out[0] = 0;
    return s;
  }
  setPascal(out, dotted);
  return 0;
}

Status CommandAlwaysZero(ToolkitContext*, void** params, ResultCell*) {
  *static_cast<int16_t*>(params[0]) = 0;
  return 0;
}

Status CommandStatusText(ToolkitContext*, void** params, ResultCell* result) {
  // The text goes where the result cell points; the 0 answered below is not stored in the cell,
  // because the command table marks this command as writing its own result.
  StatusText(*static_cast<int16_t*>(params[0]), static_cast<uint8_t*>(result->address));
  return 0;
}

Status CommandGetTimeout(ToolkitContext* context, void** params, ResultCell*) {
  *static_cast<int16_t*>(params[0]) = context->timeoutSeconds;
  return 0;
}

Status CommandSetTimeout(ToolkitContext* context, void** params, ResultCell*) {
  int16_t t = *static_cast<int16_t*>(params[0]);
  // A negative time becomes 0; other values are kept without an upper limit.
  context->timeoutSeconds = t < 0 ? 0 : t;
  return 0;
}

Status CommandVersion(ToolkitContext*, void**, ResultCell* result) {
  setPascal(static_cast<uint8_t*>(result->address), "1.2");
  return 0;
}

Status CommandInterfaceLevel(ToolkitContext*, void**, ResultCell* result) {
  result->value = 2;
  return 0;
}

Status CommandNothing(ToolkitContext*, void**, ResultCell*) { return 0; }

// Not behind the network gate, so it can also report that WinSock is not started, with 0 in the
// first parameter.
Status CommandWinSockVersion(ToolkitContext*, void** params, ResultCell*) {
  *static_cast<int16_t*>(params[0]) = gWinSockStarted ? 3 : 0;
  setPascal(static_cast<uint8_t*>(params[1]), gWinSockStarted ? "1.1" : "");
  return 0;
}

}  // namespace corvid
