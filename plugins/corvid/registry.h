// Objects that host code holds by reference. A reference is a 32-bit number of our registry,
// never an address, and is checked on every use. While a command uses an object (ObjectUse), a
// nested command may end its reference; the object itself then goes when the outer use ends.
#pragma once

#include <cstdint>

namespace corvid {

enum class ObjectKind : uint8_t { TcpStream, FtpSession, Pop3Session, MailMessage, SmtpConnection };

class RegisteredObject {
 public:
  explicit RegisteredObject(ObjectKind kind) : kind_(kind) {}
  virtual ~RegisteredObject() = default;
  RegisteredObject(const RegisteredObject&) = delete;
  RegisteredObject& operator=(const RegisteredObject&) = delete;
  ObjectKind kind() const { return kind_; }

 private:
  ObjectKind kind_;
};

typedef int32_t ObjectRef;

// Appends the object (registration order is destruction order at stop); answers its reference.
ObjectRef RegisterObject(RegisteredObject* object);
bool IsRegistered(ObjectRef ref);
// The live object of that reference and kind, or null.
RegisteredObject* FindObject(ObjectRef ref, ObjectKind kind);
// Ends the reference at once and destroys the object, or defers that while it is in use.
void ReleaseObject(ObjectRef ref);
// Stop: destroys every object in registration order.
void DestroyAllObjects();
int32_t RegisteredObjectCount();

// Holds an object for the length of a command.
class ObjectUse {
 public:
  ObjectUse(ObjectRef ref, ObjectKind kind);
  ~ObjectUse();
  ObjectUse(const ObjectUse&) = delete;
  ObjectUse& operator=(const ObjectUse&) = delete;
  RegisteredObject* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  ObjectRef ref_;
  RegisteredObject* object_;
};

}  // namespace corvid
