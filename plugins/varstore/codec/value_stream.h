// The value-stream codec: host values as typed items, one after another, with no header, count or
// end marker. Each item is a type byte (bits 0-5 the value type code, bit 6 the writer's byte
// order, bit 7 its real form) and a payload. Readers name the type they expect.
#pragma once

#include <cstdint>

#include "codec/stream_transport.h"
#include "host/ostra.h"

namespace varstore {

// Statuses of the codec besides the transport's and the memory layer's.
enum : int16_t {
  kStatusWrongItemType = 59,  // the stored item is of another type
  kStatusEndOfData = -39,     // the data ends before the item does
  kStatusBadItem = -50,       // a length, count or width the destination cannot hold
};

enum : uint8_t {
  kFlagLittleEndian = 0x40,   // numbers stored little-endian
  kFlagDoubleReals = 0x80,    // reals are 8-byte doubles, else 10-byte extended reals
  kTypeCodeMask = 0x3F,
};

constexpr int32_t kHostRealSize = 8;        // host reals, and real array elements, are doubles
constexpr int32_t kExtendedRealSize = 10;
constexpr int32_t kPointerElementSize = 18;
constexpr int32_t kMaxTextLength = 32767;
constexpr int32_t kMaxStringSlotWidth = 256;
constexpr uint8_t kTypePointerArray = 20;

// One per deliverable, process-wide.
struct ValueCodec {
  uint8_t CodecFlags = kFlagLittleEndian;
  uint8_t RealElementSize = kHostRealSize;
  uint8_t CurrentTypeByte = 0;
  // The bundle front end reserves an array item's whole size before writing it.
  bool reservesArraySpace = false;
  StreamTransport* transport = nullptr;

  // Stores n and sets bit 7 of the flags when n is 8, clears it otherwise.
  void SetRealElementSize(uint8_t n);
  // Bytes of the current item's numbers are turned around when its writer had the other order.
  bool SwapApplies() const { return ((CodecFlags ^ CurrentTypeByte) & kFlagLittleEndian) != 0; }
};

// Writers: the value comes from host storage.
int16_t WriteStringItem(ValueCodec& c, const uint8_t* pascalString);
int16_t WriteTextItem(ValueCodec& c, const TextValue& text);
int16_t WritePictureItem(ValueCodec& c, BlockHandle picture);
int16_t WriteHandleItem(ValueCodec& c, BlockHandle block);
int16_t WriteIntegerItem(ValueCodec& c, int16_t value);
int16_t WriteLongintItem(ValueCodec& c, int32_t value);
int16_t WriteRealItem(ValueCodec& c, double value);
int16_t WriteDateItem(ValueCodec& c, const DateValue& date);
int16_t WriteArrayItem(ValueCodec& c, const HostArray& array);

// Readers: a mismatching type byte gives 59 and nothing after it is consumed.
int16_t ReadStringItem(ValueCodec& c, uint8_t* pascalString);    // a 256-byte buffer
int16_t ReadTextItem(ValueCodec& c, TextValue* text);            // the old block is freed
int16_t ReadPictureItem(ValueCodec& c, BlockHandle* cell);       // the old picture is freed
int16_t ReadHandleItem(ValueCodec& c, BlockHandle* cell);        // the old value is kept
int16_t ReadIntegerItem(ValueCodec& c, int16_t* value);
int16_t ReadLongintItem(ValueCodec& c, int32_t* value);
int16_t ReadRealItem(ValueCodec& c, double* value);
int16_t ReadDateItem(ValueCodec& c, DateValue* date);
// Into an array variable that already is an array of the stored type.
int16_t ReadArrayItem(ValueCodec& c, HostArray* array);

// One field of the current item, put into own byte order; 0 on error.
int16_t ReadStreamShort(ValueCodec& c, uint16_t* value);
int16_t ReadStreamLong(ValueCodec& c, uint32_t* value);
int16_t ReadBufferedShort(ValueCodec& c, uint16_t* value);
int16_t ReadBufferedLong(ValueCodec& c, uint32_t* value);

}  // namespace varstore
