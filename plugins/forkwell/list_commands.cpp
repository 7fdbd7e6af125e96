// Forkwell's resource lists, attributes and copying.
#include "plugins/forkwell/list_commands.h"

#include <cstring>

#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "well/byte_order.h"
#include "well/host_arrays.h"
#include "well/text_values.h"

namespace forkwell {

namespace {

// For kTypes the resource type argument is ignored; kIds and kNames list the resources of that one
// type.
enum class ListKind { kTypes, kIds, kNames };

// A negative count from the layer becomes 0, so the array sizes and loops built on it are never
// negative.
int16_t CountFor(ListKind kind, FourCharCode type, bool allFiles) {
  int16_t n;
  if (kind == ListKind::kTypes)
    n = allFiles ? CountResourceTypesAllFiles() : CountResourceTypesCurrentFile();
  else
    n = allFiles ? CountResourcesAllFiles(type) : CountResourcesCurrentFile(type);
  return n < 0 ? int16_t(0) : n;
}

// The new text's handle is copied into element i, and from then on it belongs to the array data.
// Element 0 exists too, so element 3 needs room for four TextValues; when the block is too short,
// the text is freed here instead of leaking.
void StoreText(BlockHandle data, int32_t i, const uint8_t* s) {
  TextValue t{0, 0};
  well::TextValueFromPascal(s, &t);
  if (GetRelocatableBlockSize(data) < int32_t(sizeof(TextValue)) * (i + 1)) {
    FreeRelocatableBlock(t.handle);
    return;
  }
  // The data address is fetched only now, after the text was made, because allocating can move a
  // relocatable block.
  memcpy(static_cast<uint8_t*>(BlockData(data)) + sizeof(TextValue) * size_t(i), &t, sizeof t);
}

// Elements 1..count of the data (of the array type) receive the list.
void FillList(ListKind kind, FourCharCode type, bool allFiles, uint8_t arrayType,
              BlockHandle data, int16_t count) {
  // Only ids, names and types are wanted, so the lookups run with automatic loading off and don't
  // read each resource's data into memory.
  NoAutoLoad off;
  for (int16_t i = 1; i <= count; ++i) {
    if (kind == ListKind::kTypes) {
      FourCharCode t = 0;
      if (allFiles)
        GetResourceTypeByIndexAllFiles(&t, i);
      else
        GetResourceTypeByIndexCurrentFile(&t, i);
      uint8_t s[256];
      well::PascalFromFourCharCode(well::SwapBytes32(t), s);
      StoreText(data, i, s);
      continue;
    }
    BlockHandle r = allFiles ? FindResourceByIndexAllFiles(type, i)
                             : FindResourceByIndexCurrentFile(type, i);
    // A resource that can't be found leaves its element as it was; later elements keep their own
    // index.
    if (!r) continue;
    int16_t id = 0;
    uint8_t name[256] = {0};
    GetResourceIdTypeAndName(r, &id, nullptr, name);
    if (kind == ListKind::kNames) {
      StoreText(data, i, name);
    } else if (arrayType == kTypeIntegerArray) {
      // Element 0 takes space as well: writing id 3 of an integer array needs 2 * (3 + 1) = 8
      // bytes.
      if (GetRelocatableBlockSize(data) >= 2 * (i + 1))
        memcpy(static_cast<uint8_t*>(BlockData(data)) + 2 * size_t(i), &id, 2);
    } else {
      // Widened through a signed 32-bit value, so a negative id such as -5 stays -5 in a longint
      // array.
      int32_t id32 = id;
      if (GetRelocatableBlockSize(data) >= 4 * (i + 1))
        memcpy(static_cast<uint8_t*>(BlockData(data)) + 4 * size_t(i), &id32, 4);
    }
  }
}

// Builds the array data first and then hands it over under the given name. Ids go into an integer
// array, types and names into a text array. When the data can't be made, a type list answers 0 and
// the others answer kStatusParam.
int16_t ListToNamedArray(ListKind kind, FourCharCode type, const uint8_t* arrayName,
                         bool allFiles) {
  uint8_t arrayType = kind == ListKind::kIds ? kTypeIntegerArray : kTypeTextArray;
  int16_t count = CountFor(kind, type, allFiles);
  BlockHandle data = well::NewHostArrayData(arrayType, count, 0);
  if (!data) return kind == ListKind::kTypes ? 0 : kStatusParam;
  FillList(kind, type, allFiles, arrayType, data, count);
  int16_t e = well::SetHostArrayByName(arrayName, arrayType, count, data);
  // A refused handover leaves the data with this function. It is wrapped in a HostArray so that
  // ClearHostArray can deal with the elements, whose texts have blocks of their own, before the
  // data block itself is freed.
  if (e != 0) {
    HostArray a{arrayType, 0, count, data, 0};
    well::ClearHostArray(&a);
    FreeRelocatableBlock(a.data);
  }
  return e;
}

// Fills an array the caller already has. Its type is checked before the resize, so an unsuitable
// array keeps its contents, and its data handle is read only after the resize.
int16_t ListToArray(ListKind kind, FourCharCode type, HostArray* array, bool allFiles) {
  if (!array) return kStatusParam;
  // Texts go only into text arrays, ids only into integer and longint arrays.
  if (kind == ListKind::kIds) {
    if (array->type != kTypeIntegerArray && array->type != kTypeLongintArray) return kStatusParam;
  } else if (array->type != kTypeTextArray) {
    return kStatusParam;
  }
  int16_t count = CountFor(kind, type, allFiles);
  LayerError e = well::ResizeHostArray(array, count);
  if (e != 0) return e;
  FillList(kind, type, allFiles, array->type, array->data, count);
  return 0;
}

// Pascal strings carry their length in the first byte.
bool IsFourCharacters(const uint8_t* type) { return type[0] == 4; }

}  // namespace

int16_t TypesToNamedArrayCommand(const Params& p) {
  return ListToNamedArray(ListKind::kTypes, 0, p.String(1), p.Integer(2) != 0);
}

int16_t TypesToArrayCommand(const Params& p) {
  return ListToArray(ListKind::kTypes, 0, p.Array(1), p.Integer(2) != 0);
}

int16_t IdsToNamedArrayCommand(const Params& p) {
  return ListToNamedArray(ListKind::kIds, TypeOfString(p.String(1)), p.String(2),
                          p.Integer(3) != 0);
}

int16_t IdsToArrayCommand(const Params& p) {
  return ListToArray(ListKind::kIds, TypeOfString(p.String(1)), p.Array(2), p.Integer(3) != 0);
}

int16_t NamesToNamedArrayCommand(const Params& p) {
  return ListToNamedArray(ListKind::kNames, TypeOfString(p.String(1)), p.String(2),
                          p.Integer(3) != 0);
}

int16_t NamesToArrayCommand(const Params& p) {
  return ListToArray(ListKind::kNames, TypeOfString(p.String(1)), p.Array(2), p.Integer(3) != 0);
}

void ResourceNameCommand(const Params& p, uint8_t* result) {
  NameOfResource(TypeOfString(p.String(1)), p.Integer(2), result);
}

// Looks through all open files, unlike SetAttributesCommand, which touches only the current one.
// Loading stays off just for the lookup, since the attributes can be read without the data.
int16_t GetAttributesCommand(const Params& p) {
  if (!IsFourCharacters(p.String(1))) return kStatusParam;
  BlockHandle r;
  {
    NoAutoLoad off;
    r = FindResourceByIdAllFiles(TypeOfString(p.String(1)), p.Integer(2));
  }
  if (!r) return kStatusParam;
  int16_t attributes = GetResourceAttributes(r);
  LayerError e = LastResourceError();
  if (e != 0) return e;
  static const int16_t kFlags[4] = {kResPurgeable, kResLocked, kResProtected, kResPreload};
  for (int i = 0; i < 4; ++i) {
    // Parameters 3 to 6 follow the order of kFlags: purgeable, locked, protected, preload. An
    // output that was not supplied is skipped.
    uint8_t* out = p.BooleanOut(3 + i);
    if (out) *out = (attributes & kFlags[i]) ? 1 : 0;
  }
  return 0;
}

int16_t SetAttributesCommand(const Params& p) {
  if (!IsFourCharacters(p.String(1))) return kStatusParam;
  BlockHandle r;
  LayerError e;
  {
    NoAutoLoad off;
    r = FindResourceByIdCurrentFile(TypeOfString(p.String(1)), p.Integer(2));
    // Read inside the block, before loading is switched back on, so the value belongs to the
    // lookup.
    e = LastResourceError();
  }
  if (!r || e != 0) return e;
  // The flags are built up from zero, so a false parameter clears its attribute rather than
  // leaving it alone.
  int16_t flags = 0;
  if (p.Boolean(3)) flags |= kResPurgeable;
  if (p.Boolean(4)) flags |= kResLocked;
  if (p.Boolean(5)) flags |= kResProtected;
  if (p.Boolean(6)) flags |= kResPreload;
  SetResourceAttributes(r, flags);
  return LastResourceError();
}

// Works in two halves: with the source file current it finds, loads and duplicates the resource,
// then with the destination current it replaces whatever has the new id. The copy belongs to this
// function until the add succeeds, so each failure before that frees it.
int16_t CopyResourceCommand(const Params& p) {
  FourCharCode type = TypeOfString(p.String(1));
  int16_t source = p.Integer(2);
  int16_t id = p.Integer(3);
  int16_t destination = p.Integer(4);
  int16_t newId = p.Integer(5);
  const uint8_t* name = p.String(6);
  ResourceFileRef remembered = CurrentResourceFile();
  if (destination == 0) return kStatusParam;

  // The caller's current file comes back on every path out.
  struct Restore {
    ResourceFileRef file;
    ~Restore() { SelectResourceFile(file); }
  } restore{remembered};

  SelectResourceFile(source);
  LayerError e = LastResourceError();
  if (e != 0) return e;  // a source that is not open is not searched for in other files
  BlockHandle r = FindResourceByIdAllFiles(type, id);
  if (!r) return LastResourceError() ? LastResourceError() : kStatusNoResource;
  int16_t attributes = GetResourceAttributes(r);
  // The data must be in memory before the block is duplicated, as a resource handle can be empty
  // while its data is unloaded.
  EnsureResourceLoaded(r);
  // CopyBlock swaps the handle for that of a duplicate. Adding r itself would not do, because it
  // is still a resource of the file it came from.
  BlockHandle copy = r;
  e = CopyBlock(&copy);
  if (e != 0) return e;

  SelectResourceFile(destination);
  e = LastResourceError();
  if (e != 0) {
    FreeRelocatableBlock(copy);
    return e;
  }
  static const uint8_t kEmpty[1] = {0};
  // Clears the way for the add, so the destination doesn't end up with two resources of the same
  // type and id. The status is not looked at, and a destination with nothing to delete goes
  // straight on.
  DeleteResource(type, newId, kEmpty);
  AddResourceToCurrentFile(copy, type, newId, name);
  e = LastResourceError();
  if (e != 0) {
    FreeRelocatableBlock(copy);
    return e;
  }
  // The kept attributes go on before the flush, so the file on disk has them at once.
  SetResourceAttributes(copy, int16_t(attributes & (kResPurgeable | kResLocked | kResProtected |
                                                    kResPreload | kResSysHeap)));
  // Marking comes after the attributes are set, because setting them replaces the changed flag
  // too, and before the write, which only writes resources marked as changed.
  MarkResourceChanged(copy);
  WriteResourceData(copy);
  FlushResourceFile(destination);
  return LastResourceError();
}

}  // namespace forkwell
