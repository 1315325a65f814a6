/*
 * Checks and normalizes text typed by people. The functions that return an optional give back the
 * cleaned text, which callers should keep in place of the input, or nullopt when it is refused.
 * Nothing here checks that the bytes are well-formed UTF-8.
 */
#include "core/validate.h"

#include <algorithm>

namespace talvero {
namespace {

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

bool ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::optional<std::string> phone_key(std::string_view phone) {
  std::string digits;
  // Other characters are dropped, not refused: "555-0100" gives "5550100". A country code stays,
  // so "+1 555-0100" gives the different key "15550100".
  for (char c : phone)
    if (c >= '0' && c <= '9') digits += c;
  if (digits.size() < 7 || digits.size() > 15) return std::nullopt;
  return digits;
}

bool valid_pin(std::string_view pin) {
  return pin.size() >= 4 && pin.size() <= 12 &&
         std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> display_name(std::string_view name) {
  std::string trimmed = trim(name);
  // Trimming comes first, so outer spaces don't count towards the 40. An empty name passes.
  if (utf8_length(trimmed) > 40 || has_control_chars(trimmed)) return std::nullopt;
  return trimmed;
}

size_t utf8_length(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Continuation bytes have the form 10xxxxxx; counting the others counts characters, so "客服" is
    // 6 bytes but 2.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string trim(std::string_view text) {
  // Repeats until a pass removes nothing, because ASCII and ideographic spaces can alternate at
  // either end.
  for (bool changed = true; changed && !text.empty();) {
    changed = false;
    if (ascii_space(text.front())) text.remove_prefix(1), changed = true;
    if (!text.empty() && ascii_space(text.back())) text.remove_suffix(1), changed = true;
    if (text.starts_with(kIdeographicSpace)) text.remove_prefix(3), changed = true;
    if (text.ends_with(kIdeographicSpace)) text.remove_suffix(3), changed = true;
  }
  return std::string(text);
}

size_t digit_count(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

bool has_control_chars(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::optional<std::string> free_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // Drops only the CR; the next turn copies the LF. A lone CR fails the check below.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) return std::nullopt;
    out += static_cast<char>(c);
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace talvero
