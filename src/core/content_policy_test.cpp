/*
 * Pins the exact policy text, the parsing of server addresses and the way nonces enter both
 * document and policy. A counting nonce source makes the results predictable, and only the last
 * test draws random ones.
 */
#include "core/content_policy.h"

#include <gtest/gtest.h>

#include <set>

namespace talvero {
namespace {

// Directive order and source order both count, as the text is compared whole.
constexpr char kPolicy[] =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: https://core.talvero.test http://127.0.0.1:4000 "
    "http://localhost:4000; font-src 'self' data:; connect-src 'self' "
    "https://core.talvero.test http://127.0.0.1:4000 http://localhost:4000; object-src 'none'; "
    "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

// The counter lives inside the returned function object and starts at 1 for each call of
// counting_nonces. apply_nonces takes the source by reference, so one count runs on through
// scripts and styles.
NonceSource counting_nonces() {
  return [n = 0]() mutable { return "nonce" + std::to_string(++n); };
}

TEST(ContentPolicy, ExactTextForThePackagedServer) {
  EXPECT_EQ(make_content_policy("https://core.talvero.test").text(), kPolicy);
}

TEST(ContentPolicy, LocalDefaultServerIsNotListedTwice) {
  auto text = make_content_policy("http://127.0.0.1:4000").text();
  // The local address takes the place of the default server and its twin "localhost" follows; the
  // closing ";" in the search text proves that nothing else comes after.
  EXPECT_NE(text.find("connect-src 'self' http://127.0.0.1:4000 http://localhost:4000;"),
            std::string::npos);
}

TEST(ContentPolicy, OriginOfABaseAddress) {
  EXPECT_EQ(*origin_of("https://core.talvero.test/api/v1"), "https://core.talvero.test");
  EXPECT_EQ(*origin_of("http://127.0.0.1:4000/api/v1"), "http://127.0.0.1:4000");
  EXPECT_EQ(*origin_of("https://core.talvero.test"), "https://core.talvero.test");
  // In turn: another scheme, an empty host, a space in the host, an empty port, a port of six
  // digits and a capital letter in the host.
  for (const char* bad : {"ftp://x/api/v1", "https:///api/v1", "https://a b/api", "https://x:/",
                          "https://x:123456/", "https://X.test/api/v1"}) {
    EXPECT_FALSE(origin_of(bad).ok()) << bad;
  }
}

TEST(ContentPolicy, DocumentWithoutPlaceholdersKeepsThePolicy) {
  auto document = apply_nonces("<p>plain</p>", make_content_policy("https://core.talvero.test"),
                               counting_nonces());
  EXPECT_EQ(document.body, "<p>plain</p>");
  EXPECT_EQ(document.policy.text(), kPolicy);
}

TEST(ContentPolicy, EachPlaceholderGetsAFreshNonceInItsDirective) {
  auto document = apply_nonces(
      "<script nonce=\"__TALVERO_SCRIPT_NONCE__\"></script>"
      "<style nonce=\"__TALVERO_STYLE_NONCE__\"></style>"
      "<script nonce=\"__TALVERO_SCRIPT_NONCE__\"></script>",
      make_content_policy("https://core.talvero.test"), counting_nonces());
  // The style stands second in the document but gets nonce3, because both script placeholders are
  // replaced first.
  EXPECT_EQ(document.body,
            "<script nonce=\"nonce1\"></script><style nonce=\"nonce3\"></style>"
            "<script nonce=\"nonce2\"></script>");
  auto text = document.policy.text();
  EXPECT_NE(text.find("script-src 'self' 'nonce-nonce1' 'nonce-nonce2';"), std::string::npos);
  EXPECT_NE(text.find("style-src 'self' 'unsafe-inline' 'nonce-nonce3';"), std::string::npos);
}

TEST(ContentPolicy, NonceAddsSelfWhenTheDirectiveLacksIt) {
  // The policy has no style-src, so that directive is created at the end with 'self' and its
  // nonce, while script-src gets 'self' in front of its existing source.
  ContentPolicy policy{{{"default-src", {"'none'"}}, {"script-src", {"'strict-dynamic'"}}}};
  auto document =
      apply_nonces("__TALVERO_SCRIPT_NONCE__ __TALVERO_STYLE_NONCE__", policy, counting_nonces());
  EXPECT_EQ(document.policy.text(),
            "default-src 'none'; script-src 'self' 'strict-dynamic' 'nonce-nonce1'; "
            "style-src 'self' 'nonce-nonce2'");
}

TEST(ContentPolicy, RandomNoncesAreLongAndDistinct) {
  auto next = random_nonce_source();
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    auto nonce = next();
    EXPECT_EQ(nonce.size(), 22u);
    // These 64 characters need no escaping in an HTML attribute or in the policy header.
    EXPECT_EQ(
        nonce.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos);
    seen.insert(nonce);
  }
  // A set drops duplicates, so 100 entries mean that no nonce was repeated.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace talvero
