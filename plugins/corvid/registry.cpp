// The registry: a list in registration order, searched linearly (host code holds few objects).
#include "plugins/corvid/registry.h"

#include <vector>

namespace corvid {

namespace {

struct Entry {
  ObjectRef ref;
  RegisteredObject* object;
  int32_t uses;
  bool released;  // the reference has ended; the object waits for its last use
};

std::vector<Entry> gRegistry;
ObjectRef gNextRef = 1;

Entry* entryOf(ObjectRef ref) {
  if (ref == 0) return nullptr;
  for (Entry& e : gRegistry)
    if (e.ref == ref) return &e;
  return nullptr;
}

void destroyEntry(ObjectRef ref) {
  for (auto it = gRegistry.begin(); it != gRegistry.end(); ++it) {
    if (it->ref != ref) continue;
    RegisteredObject* object = it->object;
    gRegistry.erase(it);
    delete object;  // may end other references; the list is consistent already
    return;
  }
}

}  // namespace

ObjectRef RegisterObject(RegisteredObject* object) {
  ObjectRef ref;
  do {
    ref = gNextRef++;
    if (gNextRef <= 0) gNextRef = 1;  // references stay positive longints
  } while (entryOf(ref));
  gRegistry.push_back({ref, object, 0, false});
  return ref;
}

bool IsRegistered(ObjectRef ref) {
  Entry* e = entryOf(ref);
  return e && !e->released;
}

RegisteredObject* FindObject(ObjectRef ref, ObjectKind kind) {
  Entry* e = entryOf(ref);
  if (!e || e->released || e->object->kind() != kind) return nullptr;
  return e->object;
}

void ReleaseObject(ObjectRef ref) {
  Entry* e = entryOf(ref);
  if (!e || e->released) return;
  if (e->uses > 0) {
    e->released = true;
    return;
  }
  destroyEntry(ref);
}

void DestroyAllObjects() {
  std::vector<Entry> all;
  all.swap(gRegistry);
  for (Entry& e : all) delete e.object;
}

int32_t RegisteredObjectCount() {
  int32_t n = 0;
  for (const Entry& e : gRegistry)
    if (!e.released) n++;
  return n;
}

ObjectUse::ObjectUse(ObjectRef ref, ObjectKind kind) : ref_(ref), object_(FindObject(ref, kind)) {
  if (object_) entryOf(ref)->uses++;
}

ObjectUse::~ObjectUse() {
  if (!object_) return;
  Entry* e = entryOf(ref_);
  if (!e) return;  // the plug-in stopped under us
  if (--e->uses == 0 && e->released) destroyEntry(ref_);
}

}  // namespace corvid
