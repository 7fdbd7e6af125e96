// The table of host globals whose address host service 159 answers. Plug-ins read the fields
// they need; the host keeps the values the pointer fields lead to. Zero until the file,
// graphics and window layers fill them in.
#pragma once

#include <cstdint>

extern "C" {

struct HostGlobalsTable {
  // The host's default folder, reached through pointers in this order.
  int16_t* defaultVolumeNumber;  // 100 or more denotes a working-folder reference
  int32_t* defaultFolderId;
  int16_t* defaultVolumeRef;
  void* currentPort;             // the host port drawing goes to
  void* patternA;                // three pen patterns of the host
  void* patternB;
  void* patternC;
  void* grayPattern;             // the host's gray pen pattern
  void* windowList;              // head of the host's window list
};

}  // extern "C"
