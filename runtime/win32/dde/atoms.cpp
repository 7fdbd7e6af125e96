// The global atom table: names compared without case, each atom counted by reference, numbers
// from 0xC000 up as Windows gives string atoms.
#include <strings.h>

#include <cstring>
#include <map>
#include <string>

#include "runtime/win32/dde/internal.h"

namespace w32dde {

namespace {

struct AtomEntry {
  std::string name;
  int32_t references;
};

constexpr ATOM kFirstAtom = 0xC000;

std::map<ATOM, AtomEntry>& atoms() {
  static std::map<ATOM, AtomEntry> table;
  return table;
}

// The caller holds RegistryLock. The map is keyed by atom, so a name is found by walking it all; 0
// can mean "none" because atoms start at 0xC000.
ATOM findLocked(const char* name) {
  for (auto& [atom, entry] : atoms())
    if (strcasecmp(entry.name.c_str(), name) == 0) return atom;
  return 0;
}

}  // namespace

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

// Neither function takes RegistryLock; callers hold it around them. The mutex is not recursive, so
// locking here would deadlock ResetDde and GetDdeCounts.
void ResetAtoms() { atoms().clear(); }
int32_t AtomCount() { return int32_t(atoms().size()); }

}  // namespace w32dde

using namespace w32dde;

ATOM GlobalAddAtomA(const char* name) {
  if (!name || !*name || strlen(name) > 255) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> hold(RegistryLock());
  // A name differing only in case gets the existing atom, which keeps its first spelling.
  if (ATOM found = findLocked(name)) {
    atoms()[found].references++;
    return found;
  }
  // Takes the lowest free number, so deleted atoms are reused. The counter is 32 bits wide because
  // a 16-bit one would wrap at 0xFFFF and never end the loop.
  for (uint32_t a = kFirstAtom; a <= 0xFFFF; ++a) {
    if (atoms().count(ATOM(a))) continue;
    atoms()[ATOM(a)] = AtomEntry{name, 1};
    return ATOM(a);
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return 0;
}

// Answers 0 on success and the atom itself on failure.
ATOM GlobalDeleteAtom(ATOM atom) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  auto it = atoms().find(atom);
  if (it == atoms().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return atom;
  }
  if (--it->second.references <= 0) atoms().erase(it);
  return 0;
}

ATOM GlobalFindAtomA(const char* name) {
  if (!name) return 0;
  std::lock_guard<std::mutex> hold(RegistryLock());
  return findLocked(name);
}

UINT GlobalGetAtomNameA(ATOM atom, char* buffer, int32_t size) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  auto it = atoms().find(atom);
  if (it == atoms().end() || !buffer || size <= 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // One byte is kept for the terminator: size 4 with "System" stores "Sys" and answers 3.
  size_t n = std::min(it->second.name.size(), size_t(size - 1));
  memcpy(buffer, it->second.name.data(), n);
  buffer[n] = 0;
  return UINT(n);
}
