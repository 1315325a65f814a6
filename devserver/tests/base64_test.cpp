/*
 * Checks the base64 and base64url helpers with fixed pairs, malformed text and random round trips.
 * Decoding returns an optional value that is empty on a refusal.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include "core/base64.h"
#include "core/ids.h"

namespace talvero {
namespace {

TEST(Base64, MatchesTheStandardAlphabetAndPadding) {
  struct Case {
    std::string raw, encoded;
  };
  for (auto& c : std::vector<Case>{{"", ""},
                                   {"f", "Zg=="},
                                   {"fo", "Zm8="},
                                   {"foo", "Zm9v"},
                                   {"foob", "Zm9vYg=="},
                                   {"\xff\xfe\xfd", "//79"}}) {
    EXPECT_EQ(base64_encode(c.raw), c.encoded);
    EXPECT_EQ(base64_decode(c.encoded), c.raw);
    EXPECT_EQ(base64_decoded_size(c.encoded), c.raw.size());
  }
}

TEST(Base64, RefusesMalformedText) {
  // "Zh==" has valid characters and padding but leaves a set bit among the four unused ones; the
  // canonical form is "Zg==". "-_8=" uses the URL alphabet.
  for (std::string bad : {"Zg=", "Zg", "Z===", "Zm9v\n", "Zm 9v", "Zh==", "-_8=", "Zm9=v"})
    EXPECT_FALSE(base64_decode(bad)) << bad;
}

TEST(Base64, RoundTripsRandomBytesOfEveryLengthRemainder) {
  // Lengths 0 to 63 cover the empty input and every remainder modulo 3.
  for (size_t n = 0; n < 64; ++n) {
    std::string raw(n, '\0');
    randombytes_buf(raw.data(), raw.size());
    EXPECT_EQ(base64_decode(base64_encode(raw)), raw);
    EXPECT_EQ(base64url_decode(base64url_encode(raw)), raw);
  }
}

}  // namespace
}  // namespace talvero
