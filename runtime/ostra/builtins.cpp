// The registry of added built-in functions.
#include "runtime/ostra/builtins.h"

#include <map>

namespace ostra {

namespace {

std::map<std::string, HostBuiltin>& table() {
  static auto* t = new std::map<std::string, HostBuiltin>;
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
