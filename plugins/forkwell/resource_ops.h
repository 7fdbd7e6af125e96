// Forkwell's shared machinery: parameters as the host passes them, type codes from strings, and
// the small resource operations that several commands reuse (find, name, rename, renumber,
// delete, create).
#pragma once

#include <cstdint>

#include "host/mantlet/resources.h"
#include "host/ostra.h"

namespace forkwell {

// Statuses the commands answer besides the platform layer's own.
constexpr int16_t kStatusParam = -50;
constexpr int16_t kStatusMemory = -108;
constexpr int16_t kStatusNoResource = -192;
constexpr int16_t kStatusTooManyFiles = -42;
constexpr int16_t kStatusBadName = -37;

// Parameters, numbered from 1 as the command table numbers them. Each accessor answers a neutral
// value (0, the empty string, null) for an omitted parameter.
class Params {
 public:
  explicit Params(void** params) : params_(params) {}
  bool Has(int n) const { return params_ && params_[n - 1]; }
  // True when parameters 1..n are all there.
  bool HasAll(int n) const;
  int16_t Integer(int n) const;
  int32_t Longint(int n) const;
  bool Boolean(int n) const;
  const uint8_t* String(int n) const;  // never null
  TextValue* Text(int n) const;
  BlockHandle* Picture(int n) const;
  HostArray* Array(int n) const;
  int16_t* IntegerOut(int n) const;
  int32_t* LongintOut(int n) const;
  uint8_t* BooleanOut(int n) const;
  uint8_t* StringOut(int n) const;

 private:
  void** params_;
};

// The type parameter as the platform layer's code: the first four characters, 0 for a shorter
// string.
FourCharCode TypeOfString(const uint8_t* type);

// Turns automatic loading off for a scope and back on after it.
class NoAutoLoad {
 public:
  NoAutoLoad() { SetResourceAutoLoad(false); }
  ~NoAutoLoad() { SetResourceAutoLoad(true); }
  NoAutoLoad(const NoAutoLoad&) = delete;
  NoAutoLoad& operator=(const NoAutoLoad&) = delete;
};

// The id of the resource of that type and name in all open files; 0 when there is none.
int16_t IdOfNamedResource(FourCharCode type, const uint8_t* name);
// The id a command works on: the id given, or for id 0 the id of the named resource.
int16_t ResolveId(FourCharCode type, int16_t id, const uint8_t* name);
// The name of (type, id) in all files; the empty string when there is none.
void NameOfResource(FourCharCode type, int16_t id, uint8_t* name);
// In the current file.
LayerError RenameResource(FourCharCode type, int16_t id, const uint8_t* name);
LayerError RenumberResource(FourCharCode type, int16_t id, int16_t newId);
// (type, id) of the current file is removed and its block freed; with a name and no id match, the
// resource of that name. -192 when neither is there.
LayerError DeleteResource(FourCharCode type, int16_t id, const uint8_t* name);
// A copy of the block in *h (the layer's DuplicateBlock, which an empty block does not take);
// *h is unchanged on failure.
LayerError CopyBlock(BlockHandle* h);
// A block holding the bytes; 0 when memory is short.
BlockHandle NewBlockFromBytes(const void* bytes, int32_t count);
// The block's contents become the bytes (the block must not be locked); -108 on failure.
LayerError ReplaceBlockWithBytes(BlockHandle block, const void* bytes, int32_t count);
// A new resource (type, id) in the current file holding the bytes, with the name (may be empty),
// its data taken at once. An existing (type, id) there is replaced only once the new block is
// made, so a failure never leaves the file with neither.
LayerError PutResourceInCurrentFile(FourCharCode type, int16_t id, const uint8_t* name,
                                    const void* bytes, int32_t count);
// An empty resource: two zero bytes for 'STR#' (no items), one for any other type.
LayerError CreateEmptyResource(FourCharCode type, int16_t id);
// Marks the resource changed and takes its data now; the first error of the two.
LayerError CommitResource(BlockHandle resource);

}  // namespace forkwell
