// The registry of added built-in functions.
#include "runtime/ostra/builtins.h"

#include <map>

namespace ostra {

// The host's own groups of built-ins (their files are linked through this call, which a static
// library would otherwise leave out of the ostra program).
void RegisterFormBuiltins(std::map<std::string, HostBuiltin>& table);
void RegisterInputBuiltins(std::map<std::string, HostBuiltin>& table);

namespace {

std::map<std::string, HostBuiltin>& table() {
  static auto* t = [] {
    auto* m = new std::map<std::string, HostBuiltin>;
    RegisterFormBuiltins(*m);
    RegisterInputBuiltins(*m);
    return m;
  }();
  return *t;
}

std::string lowered(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}

}  // namespace

bool RegisterHostBuiltin(const std::string& name, HostBuiltin builtin) {
  table()[lowered(name)] = builtin;
  return true;
}

HostBuiltin FindHostBuiltin(const std::string& name) {
  auto it = table().find(lowered(name));
  return it == table().end() ? nullptr : it->second;
}

}  // namespace ostra
