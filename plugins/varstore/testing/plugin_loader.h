// Loads a built plug-in from OSTRA_PLUGIN_DIR and calls its entry point as the host does.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/ostra.h"
#include "testing/fake_host.h"

namespace varstore::testing {

// Check loaded() first: Start, Stop and Call go through the entry pointer without testing it. The
// library stays open until the object is destroyed, so pointers from symbol() end with it.
class LoadedPlugin {
 public:
  explicit LoadedPlugin(const std::string& name) {
    const char* dir = std::getenv("OSTRA_PLUGIN_DIR");
    std::string path = std::string(dir ? dir : ".") + "/" + name + ".so";
    // RTLD_NOW makes an unresolved symbol fail here and not in a later call; RTLD_LOCAL keeps the
    // equally named entries of several plug-ins apart.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_) entry_ = reinterpret_cast<OstraPackEntry>(dlsym(handle_, "OstraPack"));
  }
  ~LoadedPlugin() {
    if (handle_) dlclose(handle_);
  }
  bool loaded() const { return entry_ != nullptr; }
  void* symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

  void Start() {
    // The start call carries the host's service entry in the fourth parameter.
    void* params[4] = {nullptr, nullptr, nullptr, reinterpret_cast<void*>(&FakeHost::Entry)};
    ResultCell r{};
    entry_(kSelectorStart, params, &data, &r);
  }
  void Stop() {
    ResultCell r{};
    entry_(kSelectorStop, nullptr, &data, &r);
  }
  void Call(int32_t selector, std::vector<void*> params, ResultCell* result) {
    // The plug-in gets exactly four slots: missing ones are null, further ones are dropped.
    params.resize(4, nullptr);
    entry_(selector, params.data(), &data, result);
  }
  // A command whose result is a value in the cell.
  int32_t Value(int32_t selector, std::vector<void*> params = {}) {
    ResultCell r{};
    Call(selector, std::move(params), &r);
    return r.value;
  }

  intptr_t data = 0;

 private:
  void* handle_ = nullptr;
  OstraPackEntry entry_ = nullptr;
};

}  // namespace varstore::testing
