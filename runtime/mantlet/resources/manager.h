// The resource manager's state: the chain of open files, their resources in memory, and the
// handles it has lent out. Shared by the files of this folder only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/mantlet/resources.h"

namespace mantlet::resources {

struct OpenFile;

struct Resource {
  OpenFile* file = nullptr;
  FourCharCode type = 0;
  int16_t id = 0;
  bool hasName = false;
  std::string name;
  uint8_t attributes = 0;           // without kResChanged, which `changed` stands for
  bool inFile = false;              // the file on disk holds its data at dataPosition
  uint32_t dataPosition = 0;
  uint32_t dataLength = 0;
  BlockHandle handle = 0;           // 0 while not in memory
  bool loaded = false;              // false: the handle is an empty stand-in (automatic loading off)
  bool changed = false;             // the data must be written from memory
  std::optional<std::vector<uint8_t>> pending;  // changed data taken before the block went away
};

struct TypeList {
  FourCharCode type = 0;
  std::vector<std::unique_ptr<Resource>> items;
};

struct OpenFile {
  ResourceFileRef ref = 0;
  std::string path;                 // resolved, so a rewrite replaces the file and not a link
  int fd = -1;
  bool writable = false;
  dev_t device = 0;
  ino_t inode = 0;
  uint16_t mapAttributes = 0;       // without kMapChanged, which `dirty` stands for
  bool dirty = false;
  std::vector<TypeList> types;
};

struct Manager {
  std::vector<std::unique_ptr<OpenFile>> chain;  // [0] is the top, the last opened
  ResourceFileRef current = 0;
  ResourceFileRef lastRef = 0;
  bool autoLoad = true;
  LayerError lastError = kNoErr;
  std::unordered_map<BlockHandle, Resource*> lent;
};

Manager& TheManager();
LayerError SetError(LayerError e);
// The resource behind a handle, null (and nothing set) when it is not one.
Resource* ResourceOfHandle(BlockHandle h);
OpenFile* FindOpenFile(ResourceFileRef ref);
// The bytes a load gives the resource: its changed copy when one was taken, else the file's.
bool LoadBytes(const Resource& r, std::vector<uint8_t>* out);
// Writes the file's changes (nothing when there are none).
LayerError WriteFile(OpenFile& f);
void FreeFileResources(OpenFile& f);

}  // namespace mantlet::resources
