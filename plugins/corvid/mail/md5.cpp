// MD5 as RFC 1321 describes it: four rounds of sixteen steps over each 64-byte block, the message
// padded with 0x80, zeros and its length in bits, little-endian throughout.
#include "plugins/corvid/mail/md5.h"

#include <cstring>

namespace corvid {

namespace {

// Computes the digest in an Md5State that passes through init, update and final in that order.
// update gathers input in block and hands each full 64 bytes to transform, which folds them into
// a, b, c and d. final sends the padding and the length through update too, so the last block
// takes the same path. ApopDigest turns the 16 bytes from Md5Digest into hexadecimal text.
struct Md5State {
  uint32_t a, b, c, d;
  uint64_t count;       // bytes seen
  uint8_t block[64];    // bytes waiting for a full block
};

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

constexpr uint8_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// kShift keeps n between 4 and 23; an n of 0 would make the right shift 32, which is undefined.
uint32_t rotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void transform(Md5State* s, const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; i++)
    x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
           uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
  uint32_t a = s->a, b = s->b, c = s->c, d = s->d;
  for (int i = 0; i < 64; i++) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      // The mask wraps the word index to 0..15: step 16 reads word 81 & 15 = 1, step 17 word 86 &
      // 15 = 6.
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    uint32_t t = d;
    d = c;
    c = b;
    b = b + rotateLeft(a + f + kSine[i] + x[g], kShift[i]);
    a = t;
  }
  // The loop worked on copies, so its result can be added to the state the block started from.
  s->a += a;
  s->b += b;
  s->c += c;
  s->d += d;
  memset(x, 0, sizeof x);
}

void init(Md5State* s) {
  s->a = 0x67452301;
  s->b = 0xefcdab89;
  s->c = 0x98badcfe;
  s->d = 0x10325476;
  s->count = 0;
}

void update(Md5State* s, const uint8_t* bytes, uint32_t length) {
  // After 70 bytes, 6 are waiting and the next goes to block[6].
  uint32_t used = uint32_t(s->count & 63);
  s->count += length;
  while (length > 0) {
    uint32_t take = 64 - used;
    if (take > length) take = length;
    memcpy(s->block + used, bytes, take);
    used += take;
    bytes += take;
    length -= take;
    if (used == 64) {
      transform(s, s->block);
      used = 0;
    }
  }
}

void final(Md5State* s, uint8_t digest[16]) {
  // Taken before the padding, because update adds the padding to count as well.
  uint64_t bits = s->count * 8;
  static const uint8_t kPad[64] = {0x80};
  uint32_t used = uint32_t(s->count & 63);
  // Leaves exactly 8 bytes of a block for the length. With 3 bytes waiting it adds 53; with 60 it
  // adds 60 and runs into a second block. The most it adds is 64, the size of kPad.
  update(s, kPad, used < 56 ? 56 - used : 120 - used);
  uint8_t length[8];
  for (int i = 0; i < 8; i++) length[i] = uint8_t(bits >> (8 * i));
  update(s, length, 8);
  const uint32_t words[4] = {s->a, s->b, s->c, s->d};
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) digest[4 * i + j] = uint8_t(words[i] >> (8 * j));
}

}  // namespace

void Md5Digest(const uint8_t* bytes, uint32_t length, uint8_t digest[16]) {
  Md5State s;
  init(&s);
  update(&s, bytes, length);
  final(&s, digest);
  // The state held the password's bytes.
  volatile uint8_t* p = reinterpret_cast<volatile uint8_t*>(&s);
  // Writes through a volatile pointer must be carried out, while a plain memset of a variable that
  // is not read again could be dropped.
  for (size_t i = 0; i < sizeof s; i++) p[i] = 0;
}

void ApopDigest(const uint8_t* bytes, uint16_t length, char* output) {
  static const char kHex[] = "0123456789abcdef";
  uint8_t digest[16];
  Md5Digest(bytes, length, digest);
  for (int i = 0; i < 16; i++) {
    output[2 * i] = kHex[digest[i] >> 4];
    output[2 * i + 1] = kHex[digest[i] & 15];
  }
}

}  // namespace corvid
