// The table context of the dBASE commands: one block for each call of selectors 23 to 30,
// allocated before the command runs and freed when it ends; the table engine owns its layout.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace bytewell {

constexpr int32_t kDbfContextSize = 33628;

// The context block of the table command now running (0 outside selectors 23..30). A command
// that re-enters the plug-in through a host service gets its own, and finds its own again after.
BlockHandle CurrentDbfContext();

// Allocates the context for one call and makes it current; on leaving, the outer context is
// current again and this one is unlocked and freed, on every path.
class DbfContextScope {
 public:
  DbfContextScope();
  ~DbfContextScope();
  DbfContextScope(const DbfContextScope&) = delete;
  DbfContextScope& operator=(const DbfContextScope&) = delete;
  // False when there was no memory for the context: the call must end at once.
  bool allocated() const { return block_ != 0; }

 private:
  BlockHandle block_;
  BlockHandle outer_;
};

}  // namespace bytewell
