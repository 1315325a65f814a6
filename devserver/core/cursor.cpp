/*
 * Wraps a sort key as tagged, URL-safe Base64 text and unwraps it, giving nullopt when length,
 * encoding, tag or digits do not fit.
 */
#include "core/cursor.h"

#include <charconv>

#include "core/base64.h"

namespace talvero {
namespace {
constexpr std::string_view kTag = "k1.";
}

std::string encode_cursor(int64_t key) {
  return base64url_encode(std::string(kTag) + std::to_string(key));
}

std::optional<int64_t> decode_cursor(std::string_view text) {
  if (text.empty() || text.size() > 40) return std::nullopt;
  auto raw = base64url_decode(text);
  if (!raw || !raw->starts_with(kTag)) return std::nullopt;
  std::string_view digits = std::string_view(*raw).substr(kTag.size());
  // Eighteen digits always fit in int64_t. The sign is checked here because from_chars would
  // accept a minus.
  if (digits.empty() || digits.size() > 18 || digits[0] == '-' || digits[0] == '+')
    return std::nullopt;
  int64_t key = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), key);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return key;
}

}  // namespace talvero
