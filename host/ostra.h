// The contract between the host and every plug-in: the entry point, the value records that cross
// it, the service block of host calls, selectors, area events and service numbers.
//
// Records that host code, a file or a peer can see keep their 32-bit layouts (checked below);
// what only ever passes inside one process (addresses in the parameter array, the result cell,
// the data cell, the service block's pointer slot) is pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// ---------------------------------------------------------------------------------------------
// Basic types

// A relocatable block of the platform layer: a 32-bit number of its handle table, 0 for none.
typedef uint32_t BlockHandle;
// A non-relocatable block: an ordinary address that never moves.
typedef void* FixedBlock;
// Macintosh-style status of the platform layer and the Well plug-ins: 0 success, negatives errors.
typedef int16_t LayerError;
typedef uint32_t FourCharCode;

// A length byte followed by up to 255 bytes.
typedef uint8_t PascalString[256];
typedef uint8_t PascalString63[64];

#pragma pack(push, 2)

struct TextValue {        // +0 length (0..32767), +2 block of the characters; 6 bytes
  int16_t length;
  BlockHandle handle;
};

struct DateValue {        // 0, 0, 0 is no date; 6 bytes
  int16_t day;
  int16_t month;
  int16_t year;
};

struct ShortPoint {       // vertical first, as the platform layer has it
  int16_t v;
  int16_t h;
};

struct ShortRect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};

struct HostArray {        // 12 bytes
  uint8_t type;           // +0 array ValueType, 13..22
  uint8_t spare;          // +1
  int32_t count;          // +2 elements 1..count; element 0 is a scratch element that always exists
  BlockHandle data;       // +6 count + 1 elements
  int16_t current;        // +10 current element
};

struct PictureTrailer {   // 6 bytes after a host picture's data; plug-in pictures end 0, 0, 1
  int16_t v;
  int16_t h;
  int16_t mode;
};

struct AreaEvent {        // 16 bytes
  int16_t what;           // +0 event code
  int32_t message;        // +2 message, and the reply cell
  int32_t when;           // +6 ticks
  ShortPoint where;       // +10
  uint16_t modifiers;     // +14
};

struct ResourceMapEntry { // 8 bytes, one entry of an 'XRMP' map
  uint32_t type;          // four-char code, first character in the most significant byte
  int16_t localNumber;    // the number the plug-in's code uses
  int16_t installedNumber;// the number the resource has in the host
};

#pragma pack(pop)

static_assert(sizeof(TextValue) == 6, "TextValue is 6 bytes");
static_assert(sizeof(DateValue) == 6, "DateValue is 6 bytes");
static_assert(sizeof(HostArray) == 12, "HostArray is 12 bytes");
static_assert(offsetof(HostArray, count) == 2 && offsetof(HostArray, data) == 6 &&
              offsetof(HostArray, current) == 10, "HostArray layout");
static_assert(sizeof(AreaEvent) == 16, "AreaEvent is 16 bytes");
static_assert(offsetof(AreaEvent, message) == 2 && offsetof(AreaEvent, when) == 6 &&
              offsetof(AreaEvent, where) == 10 && offsetof(AreaEvent, modifiers) == 14,
              "AreaEvent layout");
static_assert(sizeof(ResourceMapEntry) == 8, "ResourceMapEntry is 8 bytes");
static_assert(sizeof(PictureTrailer) == 6, "PictureTrailer is 6 bytes");
static_assert(sizeof(ShortRect) == 8 && sizeof(ShortPoint) == 4, "geometry records");

// Host value type codes.
enum ValueType : uint8_t {
  kTypeReal = 1,
  kTypeText = 2,
  kTypePicture = 3,
  kTypeDate = 4,
  kTypeUndefined = 5,
  kTypeBoolean = 6,
  kTypeInteger = 8,
  kTypeLongint = 9,
  kTypeTime = 11,
  kTypeString = 24,
  kTypeArray2D = 13,
  kTypeRealArray = 14,
  kTypeIntegerArray = 15,
  kTypeLongintArray = 16,
  kTypeDateArray = 17,
  kTypeTextArray = 18,
  kTypePictureArray = 19,
  kTypeStringArray = 21,
  kTypeBooleanArray = 22,
};

// A variable as host services hand it over: type byte, spare byte, the value from +2.
#pragma pack(push, 2)
struct VariableRecord {
  uint8_t type;           // +0 ValueType
  uint8_t spare;          // +1
  union {                 // +2
    double real;          // host reals are 8-byte doubles
    TextValue text;
    DateValue date;
    uint8_t boolean;
    int16_t integer;
    int32_t longint;      // longint and time
    BlockHandle picture;
    struct {
      int16_t maxLength;  // +2
      uint8_t chars[256]; // +4 the PascalString
    } string;
    struct {              // arrays: the HostArray fields after its type and spare bytes
      int32_t count;      // +2
      BlockHandle data;   // +6
      int16_t current;    // +10
    } array;
  } value;
};
#pragma pack(pop)
static_assert(offsetof(VariableRecord, value) == 2, "VariableRecord value at +2");
static_assert(offsetof(VariableRecord, value.string.chars) == 4, "string at +4");
static_assert(offsetof(VariableRecord, value.array.count) == offsetof(HostArray, count) &&
              offsetof(VariableRecord, value.array.data) == offsetof(HostArray, data) &&
              offsetof(VariableRecord, value.array.current) == offsetof(HostArray, current),
              "a VariableRecord holding an array reads as a HostArray");

inline HostArray* ArrayOfVariable(VariableRecord* v) { return reinterpret_cast<HostArray*>(v); }

// ---------------------------------------------------------------------------------------------
// The result cell: the fourth argument of the entry point.
//  integer: the 16-bit value sign-extended into `value`; longint: `value`; Boolean: 0 or 1;
//  picture or other block: the new handle in `handle`;
//  string, text, date, real: `address` already holds where the plug-in writes the result.
union ResultCell {
  int32_t value;
  BlockHandle handle;
  void* address;
};
static_assert(sizeof(ResultCell) == sizeof(void*), "ResultCell holds an address");

// ---------------------------------------------------------------------------------------------
// Host service calls

// The parameter block of a host service call; the caller fills the fields its service reads.
// Offsets are those of the host's 32-bit block; its size is no longer fixed.
struct ServiceBlock {
  int16_t table;          // +0 table number
  int16_t field;          // +2 field number
  int32_t record;         // +4 record position, 1-based in the current selection
  uint8_t flag1;          // +8 record navigation
  uint8_t flag2;          // +9
  PascalString name;      // +10 variable name in; table, field or file name out
  void* pointer;          // +266 VariableRecord address, code text handle, window, list, event...
  int16_t error;          // +270 0 success, 4001 no such table, 4003 no such field, -1 unknown key
  int32_t value1;         // +272 value kind, count, field type, map number, flags, process number
  int32_t value2;         // +276 format number, alpha field length, host version, second count
  int32_t value3;         // +280
  int32_t value4;         // +284
  double real;            // +288 real value (the host's 8-byte form)
  DateValue date;         // +298
  int32_t longint;        // +304 longint or time value; four-char property key
  int16_t integer;        // +308 integer or Boolean value; property answer
  uint8_t text81[82];     // +310 PascalString of at most 81 characters
  int16_t textLength;     // +392
  BlockHandle textHandle; // +394
  uint8_t setFlag;        // +398 set to 1 before setting a variable
  int16_t levels;         // +400 level count of a sort request
  void* result;           // +272 when it holds an address: a result VariableRecord
  uint8_t reserved[50];   // +402
};

typedef void (*HostServiceEntry)(int32_t service, ServiceBlock* block);

// The one export of every plug-in. params[i] points to parameter i + 1 (null when omitted);
// data is the plug-in's own cell, kept by the host; result is the ResultCell.
typedef void (*OstraPackEntry)(int32_t selector, void** params, intptr_t* data, ResultCell* result);

// Selectors every plug-in knows.
enum : int32_t {
  kSelectorStart = -1,    // params[3] is the HostServiceEntry itself
  kSelectorStop = -2,
};

// Host service numbers.
enum : int16_t {
  kServiceCreateRecord = 1,
  kServiceSaveRecord = 2,
  kServiceNextRecord = 3,
  kServiceCountSelectedRecords = 6,
  kServiceFirstRecord = 8,
  kServiceCountTables = 9,
  kServiceCountFields = 10,
  kServiceGetFieldProperties = 12,
  kServiceGetFieldValue = 17,
  kServiceSetFieldValue = 18,
  kServiceGetVariable = 19,
  kServiceSetVariable = 20,
  kServiceGetResourceMapId = 23,
  kServiceExecuteCode = 30,
  kServiceEvaluate = 31,
  kServiceFormatValue = 47,
  kServiceGetHostEnvironment = 56,
  kServiceCurrentProcessNumber = 91,
  kServiceGetHostProperty = 153,
  kServiceConvertExtendedReal = 155,
  kServiceGetGlobalsTable = 159,
  kServiceGetNativeWindow = 161,
  kServiceGetInterfaceCode = 164,
  kServicePostEventToProcess = 165,
};

// Host errors in ServiceBlock::error.
enum : int16_t {
  kHostNoError = 0,
  kHostNoSuchTable = 4001,
  kHostNoSuchField = 4003,
  kHostUnknownKey = -1,
};

// Area event codes and replies.
enum : int16_t {
  kAreaIdle = 0,
  kAreaMouseDown = 1,
  kAreaMouseUp = 2,
  kAreaKeyDown = 3,
  kAreaKeyUp = 4,
  kAreaAutoKey = 5,
  kAreaUpdate = 6,
  kAreaActivate = 8,
  kAreaCreate = 16,
  kAreaDestroy = 17,
  kAreaCursor = 18,
  kAreaQuery20 = 20,
  kAreaFocusGained = 21,
  kAreaFocusLost = 22,
  kAreaMovedResized = 25,
  kAreaDesignMode = 26,
  kAreaQuery27 = 27,
  kAreaEditUndo = 30,
  kAreaEditCut = 31,
  kAreaEditCopy = 32,
  kAreaEditPaste = 33,
  kAreaEditClear = 34,
  kAreaEditSelectAll = 35,
  kAreaMenuEnable = 43,
};
enum : int32_t {
  kReplyAnswer20 = 101,
  kReplyDesignDrawn = 102,
  kReplyRefuseFocusLoss = 103,
  kReplyNotUsed = 112,
  kReplyEventKeyTaken = 301,
};
enum : uint16_t {
  kModCommand = 0x100,
  kModShift = 0x200,
  kModCapsLock = 0x400,
  kModOption = 0x800,
  kModControl = 0x1000,
};

// Platform errors most Parts share.
enum : int16_t {
  kNoErr = 0,
  kErrEndOfFile = -39,
  kErrPosition = -40,
  kErrNotFound = -43,
  kErrExists = -48,
  kErrParam = -50,
  kErrBadRef = -51,
  kErrBadHandle = -109,
  kErrMemory = -108,
  kErrNoResource = -192,
};

}  // extern "C"

// Four-char code from a literal, first character in the most significant byte.
constexpr FourCharCode FourCC(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// Plug-ins mark their entry point with this so it alone leaves the library.
#define OSTRA_EXPORT extern "C" __attribute__((visibility("default")))
