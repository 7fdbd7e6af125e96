// The digest against the RFC 1321 test suite and the APOP example of RFC 1939.
#include <gtest/gtest.h>

#include <string>

#include "plugins/corvid/mail/md5.h"

namespace {

std::string digestOf(const std::string& s) {
  char out[33];
  out[32] = '#';  // nothing is written past the 32 characters
  corvid::ApopDigest(reinterpret_cast<const uint8_t*>(s.data()), uint16_t(s.size()), out);
  EXPECT_EQ(out[32], '#');
  return std::string(out, 32);
}

TEST(ApopDigest, TestSuite) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890"
       "123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {"<1896.697170952@dbc.mtview.ca.us>tanstaaf", "c4c9334bac560ecc979e58001b3e22fb"},
      // Padding at the block edges: 55, 56, 63 and 64 bytes.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
  };
  for (const Case& c : cases) EXPECT_EQ(digestOf(c.input), c.digest) << c.input.size();
}

TEST(ApopDigest, LowercaseAndLeadingZeroNibbles) {
  // The digest of "a" begins with the byte 0x0c.
  std::string d = digestOf("a");
  EXPECT_EQ(d.substr(0, 2), "0c");
  for (char ch : d) EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f')) << d;
}

}  // namespace
