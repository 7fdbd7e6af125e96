// Commands 1, 2 and 9: a host name or dotted quad to its address, an address to its name and
// dotted text, and a name or quad to the other form.
#include "plugins/corvid/net/address_commands.h"

#include "plugins/corvid/net/names.h"
#include "plugins/corvid/strings.h"

namespace corvid {

Status CommandHostAddress(ToolkitContext*, void** params, ResultCell*) {
  const uint8_t* host = static_cast<const uint8_t*>(params[0]);
  int32_t* address = static_cast<int32_t*>(params[1]);
  uint32_t a = 0;
  Status s = ResolveHostName(host, &a);
  *address = s ? 0 : int32_t(a);
  return s;
}

Status CommandAddressNames(ToolkitContext*, void** params, ResultCell*) {
  uint32_t address = uint32_t(*static_cast<int32_t*>(params[0]));
  uint8_t* name = static_cast<uint8_t*>(params[1]);
  uint8_t* dotted = static_cast<uint8_t*>(params[2]);
  AddressToText(address, false, name);  // an address without a name is not an error here
  Status s = AddressToText(address, true, dotted);
  if (s) {
    name[0] = 0;
    dotted[0] = 0;
  }
  return s;
}

Status CommandOtherHostForm(ToolkitContext*, void** params, ResultCell*) {
  const uint8_t* host = static_cast<const uint8_t*>(params[0]);
  uint8_t* other = static_cast<uint8_t*>(params[1]);
  char name[256];
  PascalToCBounded(host, name, 255);
  other[0] = 0;
  uint32_t address = 0;
  if (Status s = ResolveHost(name, &address)) return s;
  char text[256];
  Status s = IsDottedQuad(name) ? AddressToName(address, text) : AddressToDotted(address, text);
  if (s) return s;
  CToPascalBounded(text, other, 255);
  return 0;
}

}  // namespace corvid
