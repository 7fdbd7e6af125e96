// The eighteen value commands both variable stores offer, in the order both number them: a write
// and its read for each kind of value. A front end sets the codec's transport and passes its
// selector less its own number for the first of them.
#pragma once

#include <cstdint>

#include "codec/value_stream.h"
#include "host/ostra.h"

namespace varstore {

enum ItemCommand : int32_t {
  kItemWriteInteger,
  kItemReadInteger,
  kItemWriteLongint,
  kItemReadLongint,
  kItemWriteReal,
  kItemReadReal,
  kItemWriteDate,
  kItemReadDate,
  kItemWriteString,
  kItemReadString,
  kItemWriteText,
  kItemReadText,
  kItemWritePicture,
  kItemReadPicture,
  kItemWriteArray,
  kItemReadArray,
  kItemWriteBlock,
  kItemReadBlock,
  kItemCommandCount,
};

// Writes count from 0 in steps of two, each followed by its read.
inline bool IsWriteItemCommand(int32_t command) {
  return command >= 0 && command < kItemCommandCount && command % 2 == 0;
}

// Runs one value command: `value` is the second parameter (the value a write stores, the array
// variable a read fills); the read's result goes to `result`. Returns the command's status.
int16_t RunItemCommand(ValueCodec& codec, int32_t command, void* value, ResultCell* result);

}  // namespace varstore
