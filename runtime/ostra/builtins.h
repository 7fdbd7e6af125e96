// Built-in functions of host code that other parts of the host add: each is called with its
// arguments already evaluated; an error text ends the statement with that error.
#pragma once

#include <string>
#include <vector>

#include "runtime/ostra/values.h"

namespace ostra {

class Host;

typedef Value (*HostBuiltin)(Host& host, const std::vector<Value>& args, std::string& error);

// Names ignore ASCII case. Registration happens at load time; the last one of a name wins.
bool RegisterHostBuiltin(const std::string& name, HostBuiltin builtin);
HostBuiltin FindHostBuiltin(const std::string& name);

// At a host's end: forgets the input its code scripted and gives the clock back.
void EndHostInput(Host& host);

}  // namespace ostra
