// The stack of resource files that Forkwell keeps in the host's data cell, and the commands
// that open, create, close, select and report its files.
//
// The stack is one relocatable block of 104 bytes: the base file (+0), the index of the current
// entry (+2), the count of entries in use (+4) and 49 entries (+6, 2 bytes each). Entry 1 is the
// base file, entry 2 the structure resource file (or the error of looking for it), entries 3 and
// up the files opened or created by the commands, in the order of opening.
#pragma once

#include <cstdint>

#include "host/mantlet/files.h"
#include "host/mantlet/resources.h"
#include "host/ostra.h"

namespace forkwell {

constexpr int32_t kStackSize = 104;
constexpr int16_t kStackEntries = 49;

// Field access to a stack block; every index is checked against the block.
struct ResourceFileStack {
  BlockHandle block = 0;
  bool valid() const;
  int16_t base() const;
  int16_t current() const;
  int16_t count() const;
  int16_t entry(int16_t index) const;  // 0 outside 1..49
  void setBase(int16_t v);
  void setCurrent(int16_t v);
  void setCount(int16_t v);
  void setEntry(int16_t index, int16_t v);
  // entry[current], 0 when current is out of range.
  int16_t currentFile() const;
};

// A new stack block with the base file and the structure resource file; 0 when memory is short.
BlockHandle NewResourceFileStack();

// The file that holds 'ExtW' 128, 0 when none does.
ResourceFileRef BaseResourceFile();
// The structure resource file's reference, or the error of looking for it.
int16_t StructureResourceFile();
// The companion resource file's specification of a document named by a host text: 0 when it
// exists, -43 when it does not (the file spec is built in both cases), or the error of the path.
LayerError CompanionSpecOfPath(FileSpec* spec, const TextValue* path);

// Resource files at a file specification, over the Linux path of the item. The open answers -1
// and sets *error on failure.
ResourceFileRef OpenResourceFileAt(int16_t volume, int32_t folderId, const uint8_t* name,
                                   int8_t permission, LayerError* error);
LayerError CreateResourceFileAt(int16_t volume, int32_t folderId, const uint8_t* name);

// Commands 56 to 58 and 62, 63 (59 to 61 read the stack directly).
int16_t OpenCompanionCommand(ResourceFileStack& stack, const TextValue* path);
int16_t CreateCompanionCommand(ResourceFileStack& stack, const TextValue* path);
int16_t CloseFileCommand(ResourceFileStack& stack, int16_t file);
int16_t FileOfResourceCommand(FourCharCode type, int16_t id);
int16_t SelectFileCommand(ResourceFileStack& stack, int16_t file);

}  // namespace forkwell
