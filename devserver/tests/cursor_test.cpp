/*
 * Checks cursor text both ways: keys from 0 to 999999999999 survive encoding and decoding, and
 * altered or foreign text decodes to a false result.
 */
#include <gtest/gtest.h>

#include "core/base64.h"
#include "core/cursor.h"

namespace talvero {
namespace {

TEST(Cursor, RoundTripsKeys) {
  for (int64_t key : {int64_t{0}, int64_t{1}, int64_t{120}, int64_t{999999999999}})
    EXPECT_EQ(decode_cursor(encode_cursor(key)), key);
}

TEST(Cursor, RefusesWhatThisServerDidNotWrite) {
  // The run of nines overflows int64_t; signs and trailing letters are refused too.
  for (std::string bad :
       {std::string(""), std::string("abc"), std::string("!!!!"), base64url_encode("k1."),
        base64url_encode("k1.-5"), base64url_encode("k1.12x"), base64url_encode("k2.12"),
        base64url_encode("k1.99999999999999999999"), base64url_encode("k1.+5"),
        std::string(100, 'A')})
    EXPECT_FALSE(decode_cursor(bad)) << bad;
}

}  // namespace
}  // namespace talvero
