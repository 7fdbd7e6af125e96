// The built-in copy of our string lists, used while the plug-in's resource file cannot be read.
#pragma once

#include <cstdint>

namespace corvid {

enum : int16_t {
  kListProgress = 15018,       // Cancel title, progress labels and messages
  kListPlatformErrors = 15020, // texts of platform error numbers
  kListStatuses = 15022,       // texts of our own codes, item = code - 9999
  kListFileNames = 15023,      // creator codes and file names
  kListWinSockErrors = 15025,  // texts of WinSock errors
};

// Item `index` (from 1) of list `list` as a PascalString; empty when the list has no such item.
void BuiltInListItem(int16_t list, int16_t index, uint8_t* out);

}  // namespace corvid
