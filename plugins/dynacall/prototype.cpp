// Prototype strings: "result name(type, type, ...)" into a procedure descriptor. Type words come
// from the plug-in's string lists, so the words a user may write live with its resources.
#include <cstring>
#include <map>

#include "dynacall.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"

namespace dynacall {

namespace {

// Descriptor references are numbers never used twice, so a stale one cannot reach a later
// descriptor.
std::map<int32_t, ProcedureDescriptor*>& Descriptors() {
  static std::map<int32_t, ProcedureDescriptor*> descriptors;
  return descriptors;
}
// Raised before each use, so the first reference is 1 and 0 stays free to mean that ParsePrototype
// failed.
int32_t lastReference = 0;

// True when the 'STR#' list holds the word exactly (same length and bytes).
bool ListHoldsWord(int16_t id, const uint8_t* word) {
  // The list is a 16-bit count in native byte order, then strings that each start with a length
  // byte. A list that is not found or too short for its count holds no words.
  BlockHandle list = FindResourceByIdAllFiles(FourCC("STR#"), id);
  if (!list) return false;
  int32_t size = GetRelocatableBlockSize(list);
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(list));
  if (!p || size < 2) return false;
  int16_t count;
  std::memcpy(&count, p, 2);
  int32_t at = 2;
  for (int16_t i = 0; i < count && at < size; ++i) {
    int32_t length = p[at];
    // A string that claims more bytes than the block has left ends the search as a miss, so the
    // comparison stays inside the block.
    if (at + 1 + length > size) return false;
    if (length == word[0] && std::memcmp(p + at + 1, word + 1, size_t(length)) == 0) return true;
    at += 1 + length;
  }
  return false;
}

void AppendChar(uint8_t* s, uint8_t c) {
  if (s[0] < 255) s[++s[0]] = c;
}

void AddArgument(ProcedureDescriptor* d, uint8_t* word) {
  // An empty word adds nothing, so "()" gives no arguments. An unknown word still takes its place,
  // as kTypeNone.
  if (word[0] == 0) return;
  if (d->argumentCount < kMaxArguments) d->argumentTypes[d->argumentCount++] = TypeCodeOfWord(word);
  word[0] = 0;
}

}  // namespace

int16_t TypeCodeOfWord(const uint8_t* word) {
  static const struct { int16_t list; int16_t code; } kLists[] = {
      {15006, kTypeDouble}, {15005, kTypeCString}, {15004, kTypeVoid},
      {15003, kTypeInt8},   {15002, kTypeInt16},   {15001, kTypeInt32},
  };
  // The rows are tried in order, so a word found in two lists gets the code of the earlier row.
  for (const auto& l : kLists)
    if (ListHoldsWord(l.list, word)) return l.code;
  return kTypeNone;
}

// In "long dc_add(long, long)" the first space ends the result word, "dc_add" gathers in name up
// to "(", and then the comma and ")" each add one argument. The answer is 0 only when the
// descriptor cannot be allocated.
int32_t ParsePrototype(HMODULE module, const uint8_t* prototype, int16_t convention) {
  auto* d = static_cast<ProcedureDescriptor*>(AllocFixedBlock(sizeof(ProcedureDescriptor)));
  if (!d) return 0;
  std::memset(d, 0, sizeof *d);
  d->resultType = kTypeNone;
  for (int16_t& t : d->argumentTypes) t = kTypeNone;

  uint8_t word[256] = {0};
  uint8_t name[256] = {0};
  int state = 0;  // 0 start, 1 name, 2 arguments, 3 after the list
  for (int i = 1; i <= prototype[0]; ++i) {
    uint8_t c = prototype[i];
    switch (c) {
      case ' ':
        if (state == 0) {
          if (word[0]) {
            d->resultType = TypeCodeOfWord(word);
            word[0] = 0;
          }
          state = 1;
        }
        // Past the result word spaces are dropped without ending anything, so an argument written
        // "long int" is looked up as "longint".
        break;
      case '(':
        // No space came before "(", so the word gathered so far is the name and there is no result
        // type.
        if (state == 0) std::memcpy(name, word, size_t(word[0]) + 1);
        if (state == 0 || state == 1) {
          d->argumentCount = 0;
          word[0] = 0;
          state = 2;
        }
        break;
      case ')':
        if (state == 2) {
          AddArgument(d, word);
          state = 3;
        }
        break;
      case ',':
      case ':':
      case ';':
        if (state == 2) AddArgument(d, word);
        break;
      default:
        if (state == 0 || state == 2) AppendChar(word, c);
        else if (state == 1) AppendChar(name, c);
        break;
    }
  }

  d->module = module;
  d->convention = convention;
  char zname[256];
  std::memcpy(zname, name + 1, name[0]);
  zname[name[0]] = 0;
  // An empty name is not looked up. A procedure left null still gets a descriptor and a reference.
  d->procedure = zname[0] ? GetProcAddress(module, zname) : nullptr;

  int32_t reference = ++lastReference;
  Descriptors()[reference] = d;
  return reference;
}

ProcedureDescriptor* DescriptorOf(int32_t reference) {
  auto it = Descriptors().find(reference);
  return it == Descriptors().end() ? nullptr : it->second;
}

void FreeDescriptor(int32_t reference) {
  auto it = Descriptors().find(reference);
  if (it == Descriptors().end()) return;
  FreeFixedBlock(it->second);
  Descriptors().erase(it);
}

}  // namespace dynacall
