// Forkwell's string, string-list, text and font commands.
#include "plugins/forkwell/string_commands.h"

#include <cstring>
#include <vector>

#include "host/mantlet/graphics_text.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "well/host_arrays.h"
#include "well/text_values.h"

namespace forkwell {

namespace {

constexpr FourCharCode kStringType = FourCC("STR ");
constexpr FourCharCode kListType = FourCC("STR#");
constexpr FourCharCode kTextType = FourCC("TEXT");
constexpr int32_t kMaxTextLength = 32767;

// The items of a list block, read only as far as the block goes.
struct ListLayout {
  bool whole = false;          // every counted item lies inside the block
  int16_t count = 0;
  std::vector<int32_t> offsets;  // offset of item i at [i - 1]; offsets[count] = end of the items
};

ListLayout LayoutOfList(const uint8_t* data, int32_t size) {
  ListLayout layout;
  if (size < 2) return layout;
  int16_t count;
  memcpy(&count, data, 2);
  if (count < 0) return layout;
  layout.count = count;
  int32_t offset = 2;
  layout.offsets.reserve(size_t(count) + 1);
  for (int16_t i = 0; i < count; ++i) {
    if (offset >= size) return layout;
    layout.offsets.push_back(offset);
    offset += 1 + data[offset];
    if (offset > size) return layout;
  }
  layout.offsets.push_back(offset);
  layout.whole = true;
  return layout;
}

}  // namespace

int16_t ListCountOfBlock(BlockHandle list) {
  if (GetRelocatableBlockSize(list) < 2) return 0;
  int16_t count;
  memcpy(&count, BlockData(list), 2);
  return count < 0 ? int16_t(0) : count;
}

void GetStringCommand(const Params& p, uint8_t* result) {
  result[0] = 0;
  int16_t id = ResolveId(kStringType, p.Integer(1), p.String(2));
  if (id == 0) return;
  BlockHandle r = LoadStringResource(id);
  int32_t size = GetRelocatableBlockSize(r);
  if (!r || size < 1) return;
  const uint8_t* data = static_cast<const uint8_t*>(BlockData(r));
  // A length byte that claims more than the resource holds is read only as far as it goes.
  int32_t n = data[0];
  if (n > size - 1) n = size - 1;
  result[0] = uint8_t(n);
  memcpy(result + 1, data + 1, size_t(n));
}

int16_t SetStringCommand(const Params& p) {
  int16_t id = ResolveId(kStringType, p.Integer(1), p.String(2));
  const uint8_t* name = p.String(2);
  const uint8_t* text = p.String(3);
  if (id == 0) return kStatusParam;
  BlockHandle r = LoadStringResource(id);
  if (!r) {
    LayerError e = CreateEmptyResource(kStringType, id);
    if (e != 0) return e;
    r = LoadStringResource(id);
    if (!r) return LastResourceError() ? LastResourceError() : kStatusNoResource;
  }
  if (ReplaceBlockWithBytes(r, text, 1 + text[0]) != 0) return kStatusMemory;
  if (name[0] > 0) {
    SetResourceIdAndName(r, id, name);
    LayerError e = LastResourceError();
    if (e != 0) return e;
  }
  LayerError e = CommitResource(r);
  ReleaseResourceMemory(r);
  return e;
}

void GetListItemCommand(const Params& p, uint8_t* result) {
  result[0] = 0;
  int16_t id = ResolveId(kListType, p.Integer(1), p.String(2));
  if (id == 0) return;
  GetStringFromList(result, id, p.Integer(3));
}

LayerError SetListItem(int16_t id, int16_t index, const uint8_t* text) {
  if (id < 1) return kStatusParam;
  if (index < 1) return kStatusParam;
  BlockHandle r = FindResourceByIdAllFiles(kListType, id);
  LayerError e = LastResourceError();
  if (!r) return e ? e : kStatusNoResource;

  // The new contents are built beside the old, so a failure leaves the list as it was.
  int32_t size = GetRelocatableBlockSize(r);
  const uint8_t* data = static_cast<const uint8_t*>(BlockData(r));
  ListLayout layout = LayoutOfList(data, size);
  if (!layout.whole) return kStatusNoResource;  // a damaged list is not extended over garbage
  std::vector<uint8_t> bytes;
  int32_t end = layout.offsets[size_t(layout.count)];
  int16_t count = layout.count;
  if (index > count) {
    bytes.assign(data, data + end);
    bytes.insert(bytes.end(), size_t(index - count - 1), 0);
    bytes.insert(bytes.end(), text, text + 1 + text[0]);
    count = index;
  } else {
    int32_t at = layout.offsets[size_t(index - 1)];
    int32_t after = layout.offsets[size_t(index)];
    bytes.assign(data, data + at);
    bytes.insert(bytes.end(), text, text + 1 + text[0]);
    bytes.insert(bytes.end(), data + after, data + size);
  }
  memcpy(bytes.data(), &count, 2);
  if (ReplaceBlockWithBytes(r, bytes.data(), int32_t(bytes.size())) != 0) {
    ReleaseResourceMemory(r);
    return kStatusMemory;
  }
  e = CommitResource(r);
  ReleaseResourceMemory(r);
  return e;
}

int16_t SetListItemCommand(const Params& p) {
  const uint8_t* name = p.String(2);
  int16_t id = ResolveId(kListType, p.Integer(1), name);
  int16_t index = p.Integer(3);
  const uint8_t* text = p.String(4);
  if (id == 0) return kStatusParam;
  LayerError e = SetListItem(id, index, text);
  if (e == kStatusNoResource && index >= 1) {
    // Only a list that is missing is made anew; a damaged one is reported.
    NoAutoLoad off;
    if (!FindResourceByIdAllFiles(kListType, id)) {
      e = CreateEmptyResource(kListType, id);
      if (e == 0) e = SetListItem(id, index, text);
    }
  }
  if (e == 0 && name[0] > 0) e = RenameResource(kListType, id, name);
  return e;
}

int16_t CountListItemsCommand(const Params& p) {
  int16_t id = ResolveId(kListType, p.Integer(1), p.String(2));
  if (id == 0) return 0;
  BlockHandle r = FindResourceByIdAllFiles(kListType, id);
  if (!r) return 0;
  int16_t count = ListCountOfBlock(r);
  return count;
}

namespace {

// The list's count (step 2 of the list-to-array commands): 0 and -192 for a missing list.
int16_t ListCount(int16_t id, LayerError* status) {
  BlockHandle r = FindResourceByIdAllFiles(kListType, id);
  if (!r) {
    *status = LastResourceError() ? LastResourceError() : kStatusNoResource;
    return 0;
  }
  *status = 0;
  int16_t count = ListCountOfBlock(r);
  ReleaseResourceMemory(r);
  return count;
}

// Elements 1..count of text-array data receive the list's items.
void FillTextsFromList(BlockHandle data, int16_t id, int16_t count) {
  for (int16_t i = 1; i <= count; ++i) {
    uint8_t item[256];
    GetStringFromList(item, id, i);
    TextValue t{0, 0};
    well::TextValueFromPascal(item, &t);
    if (GetRelocatableBlockSize(data) < int32_t(sizeof(TextValue)) * (i + 1)) return;
    memcpy(static_cast<uint8_t*>(BlockData(data)) + sizeof(TextValue) * size_t(i), &t,
           sizeof t);
  }
}

}  // namespace

int16_t ListToNamedArrayCommand(const Params& p) {
  const uint8_t* name = p.String(2);
  int16_t id = ResolveId(kListType, p.Integer(1), name);
  if (id == 0) return kStatusParam;
  LayerError status = 0;
  int16_t count = ListCount(id, &status);
  const uint8_t* arrayName = p.String(3);
  int32_t arrayCount = 0;
  if (well::LookUpHostArrayByName(arrayName, &arrayCount) != kTypeTextArray || count < 1)
    return status;
  BlockHandle data = well::NewHostArrayData(kTypeTextArray, count, 0);
  if (!data) return kStatusMemory;
  FillTextsFromList(data, id, count);
  int16_t e = well::SetHostArrayByName(arrayName, kTypeTextArray, count, data);
  if (e != 0) {
    HostArray a{kTypeTextArray, 0, count, data, 0};
    well::ClearHostArray(&a);
    FreeRelocatableBlock(a.data);
  }
  return e;
}

int16_t ListToArrayCommand(const Params& p) {
  HostArray* array = p.Array(3);
  if (!array || array->type != kTypeTextArray) return kStatusParam;
  const uint8_t* name = p.String(2);
  int16_t id = ResolveId(kListType, p.Integer(1), name);
  if (id == 0) return kStatusNoResource;
  LayerError status = 0;
  int16_t count = ListCount(id, &status);
  if (status != 0) return status;
  LayerError e = well::ResizeHostArray(array, count);
  if (e != 0) return e;
  FillTextsFromList(array->data, id, count);
  return 0;
}

int16_t ArrayToListCommand(const HostArray* array, int16_t id, const uint8_t* name) {
  if (id == 0) return kStatusParam;
  if (!array || (array->type != kTypeTextArray && array->type != kTypeStringArray)) return 0;
  int32_t count = array->count < 0 ? 0 : array->count;
  if (count > 32767) return kStatusParam;  // the list's count is 16 bits
  std::vector<uint8_t> bytes(2);
  int16_t count16 = int16_t(count);
  memcpy(bytes.data(), &count16, 2);
  for (int32_t i = 1; i <= count; ++i) {
    uint8_t item[256] = {0};
    well::PascalFromArrayElement(array, i, item);
    bytes.insert(bytes.end(), item, item + 1 + item[0]);
  }
  return PutResourceInCurrentFile(kListType, id, name, bytes.data(), int32_t(bytes.size()));
}

int16_t NamedArrayToListCommand(const Params& p) {
  VariableRecord v{};
  if (well::GetHostVariableByName(p.String(1), &v) != 0) return 0;
  return ArrayToListCommand(ArrayOfVariable(&v), p.Integer(2), p.String(3));
}

void GetTextCommand(const Params& p, TextValue* result) {
  int16_t id = ResolveId(kTextType, p.Integer(1), p.String(2));
  if (id == 0) return;
  BlockHandle r = FindResourceByIdAllFiles(kTextType, id);
  if (!r) return;
  BlockHandle copy = r;
  if (CopyBlock(&copy) != 0) return;
  int32_t size = GetRelocatableBlockSize(copy);
  // A host text holds at most 32,767 characters.
  if (size > kMaxTextLength) {
    ResizeRelocatableBlock(copy, kMaxTextLength);
    size = kMaxTextLength;
  }
  // The previous block stays the host's: it frees the result's old block itself.
  result->handle = copy;
  result->length = int16_t(size);
}

int16_t SetTextCommand(const Params& p) {
  const uint8_t* name = p.String(2);
  int16_t id = ResolveId(kTextType, p.Integer(1), name);
  if (id == 0) return kStatusParam;
  const TextValue* text = p.Text(3);
  int32_t n = text ? well::TextValueUsableLength(text) : 0;
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  if (n > 0) memcpy(bytes.data(), BlockData(text->handle), size_t(n));
  return PutResourceInCurrentFile(kTextType, id, name, bytes.data(), n);
}

namespace {

// The installed fonts' names, in the layer's order.
BlockHandle FontNamesData(int16_t* count) {
  *count = InstalledFontCount();
  if (*count < 0) *count = 0;
  BlockHandle data = well::NewHostArrayData(kTypeTextArray, *count, 0);
  if (!data) return 0;
  for (int16_t i = 1; i <= *count; ++i) {
    uint8_t name[256] = {0};
    InstalledFontName(i, name);
    TextValue t{0, 0};
    well::TextValueFromPascal(name, &t);
    memcpy(static_cast<uint8_t*>(BlockData(data)) + sizeof(TextValue) * size_t(i), &t, sizeof t);
  }
  return data;
}

}  // namespace

int16_t FontsToNamedArrayCommand(const Params& p) {
  const uint8_t* arrayName = p.String(1);
  int32_t arrayCount = 0;
  if (well::LookUpHostArrayByName(arrayName, &arrayCount) != kTypeTextArray) return kStatusParam;
  int16_t count = 0;
  BlockHandle data = FontNamesData(&count);
  if (!data) return kStatusMemory;
  int16_t e = well::SetHostArrayByName(arrayName, kTypeTextArray, count, data);
  if (e != 0) {
    HostArray a{kTypeTextArray, 0, count, data, 0};
    well::ClearHostArray(&a);
    FreeRelocatableBlock(a.data);
  }
  return e;
}

int16_t FontsToArrayCommand(const Params& p) {
  HostArray* array = p.Array(1);
  if (!array || array->type != kTypeTextArray) return kStatusParam;
  int16_t count = InstalledFontCount();
  if (count < 0) count = 0;
  LayerError e = well::ResizeHostArray(array, count);
  if (e != 0) return e;
  for (int16_t i = 1; i <= count; ++i) {
    uint8_t name[256] = {0};
    InstalledFontName(i, name);
    TextValue t{0, 0};
    well::TextValueFromPascal(name, &t);
    memcpy(static_cast<uint8_t*>(BlockData(array->data)) + sizeof(TextValue) * size_t(i), &t,
           sizeof t);
  }
  return 0;
}

}  // namespace forkwell
