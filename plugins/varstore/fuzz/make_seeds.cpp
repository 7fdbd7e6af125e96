// Writes the seed corpus of the fuzz targets: valid streams of every item type, in this
// writer's form and in a big-endian writer's with extended reals, with the few leading bytes
// each target reads first. Usage: varstore_fuzz_seeds DIR (one folder per target below it).
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codec/value_stream.h"
#include "fuzz/fuzz_arrays.h"
#include "host/mantlet/memory.h"
#include "testing/foreign_writer.h"
#include "testing/memory_transport.h"

using namespace varstore;
using namespace varstore::testing;

namespace {

std::string gRoot;
// Counts over all targets, so a seed's number is unique in the whole corpus and not just in its
// folder.
int gCount = 0;

void Seed(const std::string& target, const std::vector<uint8_t>& prefix,
          const std::vector<uint8_t>& body) {
  std::string dir = gRoot + "/" + target;
  mkdir(dir.c_str(), 0777);
  std::string path = dir + "/seed-" + std::to_string(++gCount);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(prefix.data(), 1, prefix.size(), f);
  std::fwrite(body.data(), 1, body.size(), f);
  std::fclose(f);
}

// A stream of our own writer holding one array of the type.
std::vector<uint8_t> OwnArray(uint8_t type) {
  MemoryTransport t;
  ValueCodec c;
  c.SetRealElementSize(kHostRealSize);
  c.transport = &t;
  // Width byte 7 gives strings of 7 % 40 + 1 = 8, and row byte 2 picks the row type. main puts the
  // same 7 and 2 in the array_reader prefix, so that target builds a destination of the same shape
  // as the array written here.
  HostArray a = fuzzing::DestinationArray(type, 7, 2);
  if (type == kTypeStringArray) SetString(a, 1, "abc");
  WriteArrayItem(c, a);
  FreeArray(a);
  return t.data;
}

// main relies on the order of these seven items when it picks reader numbers for the
// scalar_readers seeds.
std::vector<uint8_t> ForeignScalars(bool big, bool ext) {
  ForeignWriter w(big, ext);
  w.String("string");
  w.Text("text");
  w.Picture({20, 0, 0, 10, 10}, "picture!!!");
  w.Integer(-3);
  w.Longint(100000);
  w.Real(-2.5);
  w.Date(1, 1, 2000);
  return w.bytes;
}

std::vector<uint8_t> ForeignArray(uint8_t type, bool big) {
  // Reals are always in the extended form here; only the byte order varies. A type without a case
  // below adds no item, which main tests for.
  ForeignWriter w(big, true);
  switch (type) {
    case kTypeRealArray: w.RealArray({1.5, -2.0, 1e300}); break;
    case kTypeIntegerArray: w.IntegerArray({1, 2, 3}); break;
    case kTypeLongintArray: w.LongintArray({1, -2, 3}, 1); break;
    case kTypeDateArray: w.DateArray({{{1, 2, 3}}, {{4, 5, 6}}}); break;
    case kTypeTextArray: w.TextArray({"", "a", "bc"}); break;
    case kTypePictureArray: w.PictureArray({"", "0123456789ab"}); break;
    case kTypeStringArray: w.StringArray(8, {"a", "bcdefg", ""}); break;
    case kTypeBooleanArray: w.BooleanArray(9, {0xFF, 0x01}); break;
    default: break;
  }
  return w.bytes;
}

std::vector<uint8_t> Bundle(const std::vector<uint8_t>& items, bool bigHeader) {
  uint32_t n = uint32_t(items.size());
  std::vector<uint8_t> b;
  auto field = [&](uint32_t v) {
    // For 300 (0x12C) this gives 00 00 01 2C in a big-endian header and 2C 01 00 00 otherwise.
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(bigHeader ? v >> (24 - 8 * i) : v >> (8 * i)));
  };
  // The fields follow LoadBundleHeader: block size, data length, position, then version and flags.
  // The length is n without the padding added below, which ValidateBundle accepts because it asks
  // just that n + 14 fits in the block.
  field(32);
  field(n);
  field(0);
  b.push_back(4);
  // A clear flag makes ValidateBundle turn the three fields around, so it must agree with the
  // order field() used.
  b.push_back(bigHeader ? 0 : 1);
  b.insert(b.end(), items.begin(), items.end());
  while (b.size() < 32) b.push_back(0);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  gRoot = argv[1];
  mkdir(gRoot.c_str(), 0777);

  for (bool big : {false, true}) {
    for (bool ext : {false, true}) {
      std::vector<uint8_t> s = ForeignScalars(big, ext);
      // Seven reads in order, then with the transport failing mid-item.
      Seed("scalar_readers", {0x03, 0, 1, 2, 3}, s);
      // The low two bits of 0x33 give four reads, by readers 4 to 7 (integer, longint, real,
      // date); 0x10 and 0x20 turn on partialReads and hideRemaining.
      Seed("scalar_readers", {0x33, 4, 5, 6, 7}, std::vector<uint8_t>(s.begin() + 18, s.end()));
      Seed("document_reads", {0x00, 0x00}, s);
    }
  }
  const uint8_t types[] = {kTypeRealArray, kTypeIntegerArray, kTypeLongintArray, kTypeDateArray,
                           kTypeTextArray, kTypePictureArray, kTypeStringArray, kTypeBooleanArray,
                           kTypePointerArray, kTypeArray2D};
  for (uint8_t type : types) {
    // Undoes ArrayTypeFromByte, which adds b % 10 to kTypeArray2D.
    uint8_t typeByte = uint8_t(type - kTypeArray2D);
    std::vector<uint8_t> own = OwnArray(type);
    Seed("array_reader", {typeByte, 7, 2, 0}, own);
    // Index 10 of the target's command table is selector 26, the one that is given the destination
    // array.
    Seed("sheafer_reads", {10, typeByte}, Bundle(own, false));
    // Byte 0 of 0xFF with byte 1 picks ReadArray for the first read.
    Seed("document_reads", {uint8_t(7 ^ typeByte), typeByte}, own);
    std::vector<uint8_t> foreign = ForeignArray(type, true);
    if (!foreign.empty()) {
      // Width byte 5 makes a string destination 6 wide, while the foreign string array is written
      // with 8.
      Seed("array_reader", {typeByte, 5, 0, 0}, foreign);
      Seed("sheafer_reads", {10, typeByte}, Bundle(foreign, true));
    }
  }
  for (bool big : {false, true}) {
    std::vector<uint8_t> s = ForeignScalars(big, false);
    Seed("bundle_validation", {}, Bundle(s, big));
    // One seed for each of the 16 entries in the target's command table.
    for (uint8_t cmd = 0; cmd < 16; ++cmd) Seed("sheafer_reads", {cmd, 0}, Bundle(s, big));
  }
  // With no data the target's read loop ends at once and its write starts at position 0.
  Seed("bundle_validation", {}, Bundle({}, false));
  std::printf("%d seeds in %s\n", gCount, gRoot.c_str());
  return 0;
}
