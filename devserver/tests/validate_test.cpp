/*
 * Pins down the limits for what customers type when they register: phone_key and display_name
 * answer a cleaned value or nothing, and valid_pin only yes or no.
 */
#include <gtest/gtest.h>

#include "core/validate.h"

namespace talvero {
namespace {

struct PhoneCase {
  const char* input;
  const char* key;  // nullptr: refused
};

TEST(AccountInput, PhoneKeyKeepsDigitsAndCountsThem) {
  // Seven digits pass and six don't; sixteen are too many. Punctuation is dropped but a country
  // code stays, so the +86 form gives a different key from the same number without it.
  for (auto c : std::vector<PhoneCase>{{"13800001111", "13800001111"},
                                       {"138-0000-1111", "13800001111"},
                                       {"+86 138 0000 1111", "8613800001111"},
                                       {"1234567", "1234567"},
                                       {"123456", nullptr},
                                       {"1234567890123456", nullptr},
                                       {"", nullptr},
                                       {"phone", nullptr}}) {
    auto key = phone_key(c.input);
    if (c.key)
      EXPECT_EQ(key, std::optional<std::string>(c.key)) << c.input;
    else
      EXPECT_FALSE(key) << c.input;
  }
}

TEST(AccountInput, PinIsFourToTwelveDigits) {
  // The full-width digits take three bytes each, 12 in all, so a length check on bytes would let
  // them through; they fail because they are not ASCII digits.
  for (auto [pin, ok] : std::vector<std::pair<const char*, bool>>{{"1234", true},
                                                                  {"123456789012", true},
                                                                  {"123", false},
                                                                  {"1234567890123", false},
                                                                  {"12a4", false},
                                                                  {"１２３４", false},
                                                                  {"", false}})
    EXPECT_EQ(valid_pin(pin), ok) << pin;
}

TEST(AccountInput, DisplayNameIsTrimmedAndAtMostFortyCharacters) {
  EXPECT_EQ(display_name("  张三 \t"), "张三");
  EXPECT_EQ(display_name("\xE3\x80\x80李四\xE3\x80\x80"), "李四");  // ideographic spaces
  EXPECT_EQ(display_name(std::string(40 * 3, 'x').substr(0, 40)), std::string(40, 'x'));
  std::string forty_han;
  // Each of these takes three bytes, so the accepted name is 120 bytes long: the limit counts
  // characters.
  for (int i = 0; i < 40; ++i) forty_han += "客";
  EXPECT_TRUE(display_name(forty_han));
  EXPECT_FALSE(display_name(forty_han + "客"));
  // A control character makes the name refused, not cleaned.
  EXPECT_FALSE(display_name("a\x01b"));
  // An empty name is valid and stays empty, unlike an empty phone number or PIN.
  EXPECT_EQ(display_name(""), "");
}

}  // namespace
}  // namespace talvero
