/*
 * Turns a command number into one codec call: even numbers store what `value` points to, odd ones
 * fetch the next item. Integers, longints and handles come back in the result cell itself, reals,
 * dates, strings and texts go to the storage its address names, and an array read fills the
 * variable passed as `value`. The codec moves the bytes through its transport, so that must be set
 * before a call.
 */
#include "codec/item_commands.h"

namespace varstore {

int16_t RunItemCommand(ValueCodec& codec, int32_t command, void* value, ResultCell* result) {
  // Write commands need their value; read commands their result storage.
  if (IsWriteItemCommand(command) && !value) return kErrParam;
  switch (command) {
    case kItemWriteInteger:
      return WriteIntegerItem(codec, *static_cast<int16_t*>(value));
    case kItemReadInteger: {
      // Starting from the old result matters: on a wrong type byte the reader leaves v alone, and
      // the old value, cut to 16 bits, goes back.
      int16_t v = int16_t(result->value);
      int16_t e = ReadIntegerItem(codec, &v);
      result->value = v;
      return e;
    }
    case kItemWriteLongint:
      return WriteLongintItem(codec, *static_cast<int32_t*>(value));
    case kItemReadLongint: {
      int32_t v = result->value;
      int16_t e = ReadLongintItem(codec, &v);
      result->value = v;
      return e;
    }
    case kItemWriteReal:
      return WriteRealItem(codec, *static_cast<double*>(value));
    case kItemReadReal:
      // Refused before the codec is called, so the item stays unread in the stream.
      if (!result->address) return kErrParam;
      return ReadRealItem(codec, static_cast<double*>(result->address));
    case kItemWriteDate:
      return WriteDateItem(codec, *static_cast<DateValue*>(value));
    case kItemReadDate:
      if (!result->address) return kErrParam;
      return ReadDateItem(codec, static_cast<DateValue*>(result->address));
    case kItemWriteString:
      return WriteStringItem(codec, static_cast<uint8_t*>(value));
    case kItemReadString:
      if (!result->address) return kErrParam;
      return ReadStringItem(codec, static_cast<uint8_t*>(result->address));
    case kItemWriteText:
      return WriteTextItem(codec, *static_cast<TextValue*>(value));
    case kItemReadText:
      if (!result->address) return kErrParam;
      return ReadTextItem(codec, static_cast<TextValue*>(result->address));
    case kItemWritePicture:
      return WritePictureItem(codec, *static_cast<BlockHandle*>(value));
    case kItemReadPicture: {
      // The reader needs the old handle, since it frees that picture before storing the new one.
      BlockHandle h = result->handle;
      int16_t e = ReadPictureItem(codec, &h);
      result->handle = h;
      return e;
    }
    case kItemWriteArray:
      return WriteArrayItem(codec, *ArrayOfVariable(static_cast<VariableRecord*>(value)));
    case kItemReadArray:
      // This command is odd, so the check at the top lets a null value through, yet here `value`
      // is the destination.
      if (!value) return kErrParam;
      return ReadArrayItem(codec, ArrayOfVariable(static_cast<VariableRecord*>(value)));
    case kItemWriteBlock:
      return WriteHandleItem(codec, BlockHandle(*static_cast<int32_t*>(value)));
    case kItemReadBlock: {
      BlockHandle h = result->handle;
      int16_t e = ReadHandleItem(codec, &h);
      result->value = int32_t(h);
      return e;
    }
    default:
      return 0;
  }
}

}  // namespace varstore
