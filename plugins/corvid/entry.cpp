// The plug-in's entry point: start, stop and the commands; nothing else is answered.
#include <new>

#include "host/ostra.h"
#include "plugins/corvid/context.h"
#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/net/names.h"
#include "plugins/corvid/registry.h"

namespace corvid {

namespace {

// Answers the host's calls: start leaves a context pointer in *data, and commands 1 to 80 are
// dispatched only while that pointer is not zero, so a failed start or a stop turns them off. C++
// exceptions end in OstraPack and reach the host as a status in the result cell, if there is one.
void start(void** params, intptr_t* data) {
  KeepHostEntry(params);
  ToolkitContext* context = NewToolkitContext();
  if (!context) {
    *data = 0;
    return;
  }
  StartWinSock();
  FillContextDefaults(context);
  *data = reinterpret_cast<intptr_t>(context);
}

void stop(intptr_t* data) {
  ToolkitContext* context = reinterpret_cast<ToolkitContext*>(*data);
  if (!context) return;
  // Objects go first, while sockets and the context still exist; clearing *data last makes a
  // second stop do nothing.
  DestroyAllObjects();
  StopWinSock();
  DisposeToolkitContext(context);
  *data = 0;
}

}  // namespace

}  // namespace corvid

OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  using namespace corvid;
  if (!data) return;
  try {
    if (selector == kSelectorStart) {
      start(params, data);
    } else if (selector == kSelectorStop) {
      stop(data);
    } else if (selector >= 1 && selector <= 80 && *data) {
      DispatchCommand(reinterpret_cast<ToolkitContext*>(*data), selector, params, result);
    }
  } catch (const std::bad_alloc&) {
    if (selector >= 1 && result) result->value = StatusMemory;
  } catch (...) {
    if (selector >= 1 && result) result->value = kErrParam;
  }
}
