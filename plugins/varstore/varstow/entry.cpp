// The plug-in's two exports.
#include "host/ostra.h"
#include "varstow/varstow.h"

OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  varstow::Dispatch(selector, params, data, result);
}

// The library-exit procedure: nothing to do.
OSTRA_EXPORT int32_t _WEP(int32_t) { return 1; }
