// A host service entry of our own for driving the plug-ins without the host: it answers the
// calling process's number and the resource-map number, and nothing else.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace varstore::testing {

struct FakeHost {
  static inline int32_t process = 1;
  static inline int16_t processError = 0;  // the error word of service 91
  static inline int32_t calls = 0;
  // Runs inside the resource-map service, as a host that serves another process meanwhile.
  static inline void (*duringResourceMap)() = nullptr;

  static void Entry(int32_t service, ServiceBlock* b) {
    ++calls;
    switch (int16_t(service)) {
      case kServiceCurrentProcessNumber:
        b->error = processError;
        b->value1 = processError ? 0 : process;
        break;
      case kServiceGetResourceMapId:
        b->value1 = 15000;
        if (duringResourceMap) {
          auto hook = duringResourceMap;
          duringResourceMap = nullptr;
          hook();
        }
        break;
      default:
        b->error = -1;
        break;
    }
  }
};

}  // namespace varstore::testing
