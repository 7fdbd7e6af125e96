// TestProbe: a plug-in that shows the host's side of the contract to its tests. Each command
// does one visible thing with its parameters, results or a host service.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/mantlet/dialogs.h"
#include "host/mantlet/filedialogs.h"
#include "host/mantlet/files.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "host/mantlet/text.h"
#include "host/ostra.h"

namespace {

// Implements a plug-in whose start call stores the host's service entry and whose later calls
// reach one switch of numbered commands. A command reads its arguments through the untyped
// pointers in p and answers through the result cell or by changing a parameter in place. Commands
// that need the host fill a ServiceBlock, call gService and read the answer from the same block.
// Small helpers move strings between std::string, length-prefixed bytes and text blocks. Start
// must come first, because no command is dispatched while gService is null.
HostServiceEntry gService = nullptr;
// Remembers whether the start call had the expected parameters, so that command 17 can report it
// later.
bool gStartOk = false;

// The first byte is the length and no ending zero is needed: the bytes 2, 'h', 'i' give "hi".
std::string pascal(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
// Cuts at 255 characters, the most a one-byte length can hold. The target needs room for the
// length byte as well.
void setPascal(uint8_t* p, const std::string& s) {
  size_t n = s.size() > 255 ? 255 : s.size();
  p[0] = uint8_t(n);
  memcpy(p + 1, s.data(), n);
}
// Returns a copy, so the result outlives the block. A missing handle or a length of zero or less
// reads as empty text.
std::string textOf(const TextValue* t) {
  if (!t->handle || t->length <= 0) return "";
  return std::string(static_cast<const char*>(BlockData(t->handle)), size_t(t->length));
}
// Overwrites the handle without freeing the old block, so a caller that must release it saves it
// first, as command 4 does. If no block can be had, t stays as it was.
void setText(TextValue* t, const std::string& s) {
  // A new block for the result; the host's preset block is the host's to free.
  BlockHandle h = AllocRelocatableBlock(int32_t(s.size()));
  if (!h) return;
  if (!s.empty()) memcpy(BlockData(h), s.data(), s.size());
  t->handle = h;
  t->length = int16_t(s.size());
}
// The 'STR ' resource of that id as the chain finds it from the current file.
std::string resourceString(int16_t id) {
  BlockHandle h = LoadStringResource(id);
  // A block of no bytes lacks even the length byte that pascal reads, so it counts as not found.
  if (!h || GetRelocatableBlockSize(h) < 1) return "(none)";
  return pascal(static_cast<const uint8_t*>(BlockData(h)));
}
// Host code carries no ending zero; its length is the size of the block. The caller frees the
// block.
BlockHandle codeBlock(const std::string& s) {
  BlockHandle h = AllocRelocatableBlock(int32_t(s.size()));
  if (h && !s.empty()) memcpy(BlockData(h), s.data(), s.size());
  return h;
}

void command(int32_t selector, void** p, ResultCell* r) {
  // Cleared for each command, so fields that a case does not set reach the service as zero.
  ServiceBlock b{};
  switch (selector) {
    case 1: r->value = *static_cast<int32_t*>(p[0]); break;
    case 2: r->value = int16_t(-43); break;
    case 3: {
      int32_t* a = static_cast<int32_t*>(p[0]);
      int32_t* c = static_cast<int32_t*>(p[1]);
      int32_t t = *a;
      *a = *c;
      *c = t;
      break;
    }
    case 4: {
      TextValue* t = static_cast<TextValue*>(p[0]);
      std::string s = textOf(t) + pascal(static_cast<uint8_t*>(p[1]));
      // Kept because setText replaces the handle; the block is freed only after its text has been
      // copied into s.
      BlockHandle old = t->handle;
      setText(t, s);
      FreeRelocatableBlock(old);
      break;
    }
    case 5: r->value = static_cast<VariableRecord*>(p[0])->type; break;
    case 6: {
      // New data for a longint array: n + 1 elements, element i = 10 i.
      HostArray* a = static_cast<HostArray*>(p[0]);
      int32_t n = *static_cast<int32_t*>(p[1]);
      // An array of another type is left untouched.
      if (a->type != kTypeLongintArray) break;
      // Element 0 has a slot too: n = 3 takes 16 bytes and holds 0, 10, 20, 30.
      BlockHandle data = AllocZeroedRelocatableBlock(4 * (n + 1));
      for (int32_t i = 0; i <= n; i++) {
        int32_t v = 10 * i;
        memcpy(static_cast<uint8_t*>(BlockData(data)) + 4 * i, &v, 4);
      }
      FreeRelocatableBlock(a->data);
      a->data = data;
      a->count = n;
      a->current = 0;
      break;
    }
    case 7: *static_cast<double*>(r->address) = 2 * *static_cast<double*>(p[0]); break;
    case 8: {
      DateValue d = *static_cast<DateValue*>(p[0]);
      d.day++;
      *static_cast<DateValue*>(r->address) = d;
      break;
    }
    case 9: {
      std::string s = textOf(static_cast<TextValue*>(p[0]));
      // A null second pointer adds "(none)" while an empty text adds nothing, so the host's tests
      // can tell the two apart.
      s += p[1] ? textOf(static_cast<TextValue*>(p[1])) : std::string("(none)");
      setText(static_cast<TextValue*>(r->address), s);
      break;
    }
    case 10: r->value = *static_cast<uint8_t*>(p[0]) ? 0 : 1; break;
    case 11: {
      // The handle travels through the pointer field as a number and is turned back after the call
      // to free the block.
      b.pointer = reinterpret_cast<void*>(uintptr_t(codeBlock(textOf(static_cast<TextValue*>(p[0])))));
      gService(kServiceExecuteCode, &b);
      FreeRelocatableBlock(BlockHandle(reinterpret_cast<uintptr_t>(b.pointer)));
      r->value = b.error;
      break;
    }
    case 12: {
      VariableRecord v{};
      v.type = kTypeLongint;
      BlockHandle h = codeBlock(textOf(static_cast<TextValue*>(p[0])));
      b.pointer = reinterpret_cast<void*>(uintptr_t(h));
      b.result = &v;
      gService(kServiceEvaluate, &b);
      FreeRelocatableBlock(h);
      // An error answers -1, the same as code whose value is -1.
      r->value = b.error ? -1 : v.value.longint;
      break;
    }
    case 13:
      gService(kServiceCurrentProcessNumber, &b);
      r->value = b.value1;
      break;
    case 14:
      gService(kServiceGetResourceMapId, &b);
      r->value = int16_t(b.value1 & 0xFFFF);
      break;
    case 15: {
      VariableRecord v{};
      // Copies the full 256 bytes, the length byte and up to 255 characters, whatever the length
      // of the name.
      memcpy(b.name, p[0], 256);
      b.pointer = &v;
      gService(kServiceGetVariable, &b);
      char buf[300];
      if (v.type == kTypeLongint) snprintf(buf, sizeof buf, "longint %d", v.value.longint);
      else if (v.type == kTypeText) snprintf(buf, sizeof buf, "text %s", textOf(&v.value.text).c_str());
      else if (v.type == kTypeLongintArray || v.type == kTypeTextArray)
        snprintf(buf, sizeof buf, "array %d of %d", v.type, v.value.array.count);
      else snprintf(buf, sizeof buf, "type %d", v.type);
      setText(static_cast<TextValue*>(r->address), buf);
      break;
    }
    case 16: {
      VariableRecord v{};
      v.type = kTypeLongint;
      v.value.longint = *static_cast<int32_t*>(p[1]);
      memcpy(b.name, p[0], 256);
      b.pointer = &v;
      b.setFlag = 1;
      gService(kServiceSetVariable, &b);
      r->value = b.error;
      break;
    }
    case 17: r->value = gStartOk; break;
    case 18: {
      int32_t n = *static_cast<int32_t*>(p[0]);
      // The block holds n zero bytes, then three 16-bit numbers 0, 0, 1: n = 10 gives 16 bytes
      // with the trailer at offset 10.
      BlockHandle h = AllocZeroedRelocatableBlock(n + 6);
      if (!h) break;
      int16_t trailer[3] = {0, 0, 1};
      memcpy(static_cast<uint8_t*>(BlockData(h)) + n, trailer, 6);
      r->handle = h;
      break;
    }
    case 19: r->value = GetRelocatableBlockSize(*static_cast<BlockHandle*>(p[0])); break;
    case 20: {
      uint8_t* s = static_cast<uint8_t*>(p[0]);
      // Characters sit at 1 to s[0]. Only a to z change, in the caller's own buffer, and the
      // length stays the same.
      for (int i = 1; i <= s[0]; i++)
        if (s[i] >= 'a' && s[i] <= 'z') s[i] = uint8_t(s[i] - 32);
      break;
    }
    // The product is an int cut back to 16 bits: 300 becomes 600, 20000 becomes -25536.
    case 21: *static_cast<int16_t*>(p[0]) = int16_t(*static_cast<int16_t*>(p[0]) * 2); break;
    case 22: {
      // A text array of n elements "e1".."en" handed to the host by name.
      int32_t n = *static_cast<int32_t*>(p[1]);
      // Six bytes an element, with element 0 included: n = 2 takes 18.
      BlockHandle data = AllocZeroedRelocatableBlock(6 * (n + 1));
      for (int32_t i = 0; i <= n; i++) {
        TextValue t{0, 0};
        setText(&t, i ? "e" + std::to_string(i) : "");
        // BlockData is asked again on each turn, so no pointer into the array is held while
        // setText allocates.
        memcpy(static_cast<uint8_t*>(BlockData(data)) + 6 * i, &t, 6);
      }
      HostArray a{kTypeTextArray, 0, n, data, 0};
      memcpy(b.name, p[0], 256);
      b.pointer = &a;
      b.setFlag = 1;
      gService(kServiceSetVariable, &b);
      r->value = b.error;
      break;
    }
    case 23: {
      b.value1 = kTypeReal;
      b.real = *static_cast<double*>(p[0]);
      std::string f = pascal(static_cast<uint8_t*>(p[1]));
      // The field carries the format in and the formatted value out, so the format is gone after
      // the call.
      setPascal(b.text81, f.substr(0, 81));
      gService(kServiceFormatValue, &b);
      setPascal(static_cast<uint8_t*>(r->address), b.error ? "error" : pascal(b.text81));
      break;
    }
    case 24:
      setPascal(static_cast<uint8_t*>(r->address), resourceString(*static_cast<int16_t*>(p[0])));
      break;
    case 25: {
      // Host code first (it may call other plug-ins), then a resource: still our own.
      b.pointer = reinterpret_cast<void*>(uintptr_t(codeBlock(textOf(static_cast<TextValue*>(p[0])))));
      gService(kServiceExecuteCode, &b);
      FreeRelocatableBlock(BlockHandle(reinterpret_cast<uintptr_t>(b.pointer)));
      setPascal(static_cast<uint8_t*>(r->address), resourceString(*static_cast<int16_t*>(p[1])));
      break;
    }
    case 26: r->value = 2626; break;
    case 27: {
      char out[4096];
      std::string path = pascal(static_cast<uint8_t*>(p[0]));
      int32_t n = LinuxPathOfWindowsPath(path.c_str(), out, sizeof out, nullptr);
      setText(static_cast<TextValue*>(r->address), n < 0 ? "error " + std::to_string(n) : std::string(out));
      break;
    }
    case 28: {
      FileDialogRequest q{};
      q.kind = kDialogOpenFile;
      std::string prompt = pascal(static_cast<uint8_t*>(p[0]));
      snprintf(q.prompt, sizeof q.prompt, "%s", prompt.c_str());
      q.typeCount = -1;
      char out[1024];
      int32_t n = AnswerFileDialog(&q, out, sizeof out);
      // Converts in place; the length leaves out the ending zero, which still closes the string.
      ConvertTextToHostCharset(out, out, int32_t(strlen(out)));  // Windows text to the host's
      setText(static_cast<TextValue*>(r->address), n ? std::string(out) : std::string("(cancelled)"));
      break;
    }
    case 29: {
      // A modal dialog at (100, 100)-(300, 200) global: answers the item hit and the edit text.
      ShortRect bounds{100, 100, 200, 300};
      DialogRef d = NewDialogFromItemList(&bounds, kWindowModalBox, 300, true, kWindowInFront);
      if (!d) {
        setText(static_cast<TextValue*>(r->address), "(no dialog)");
        break;
      }
      SetDialogCancelItem(d, 2);
      int16_t item = 0;
      InputEvent e;
      // Keys typed into the edit text answer item 3; only OK and Cancel end the dialog.
      while (item != 1 && item != 2) {
        // An event that hits no item resets item to 0, so a leftover number cannot end the loop.
        if (WaitForNextEvent(kEveryEvent, &e, 30, 0) && !HandleDialogEvent(d, &e, &item)) item = 0;
      }
      uint8_t text[256];
      // The text has to be read while the dialog still exists.
      GetDialogItemText(d, 3, text);
      FreeDialog(d);
      setText(static_cast<TextValue*>(r->address), std::to_string(item) + " " + pascal(text));
      break;
    }
  }
}

}  // namespace

// The meaning of params depends on the selector: at start the slots carry the service entry, for a
// command its arguments.
OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  if (selector == kSelectorStart) {
    gService = reinterpret_cast<HostServiceEntry>(params[3]);
    gStartOk = gService != nullptr && !params[0] && !params[1] && !params[2];
    *data = 0x5EED;
    return;
  }
  if (selector == kSelectorStop) {
    *data = 0;
    return;
  }
  // Other selectors, such as the area 30 that the command listing shows, leave the result
  // untouched. A new case above 29 needs this bound raised too.
  if (selector >= 1 && selector <= 29 && gService) command(selector, params, result);
}
