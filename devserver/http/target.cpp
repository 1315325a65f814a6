/*
 * Splits a request target at its first question mark and percent-decodes the path and each query
 * pair. Splitting comes before decoding, so an escaped %3F, %26 or %3D stays part of the text it
 * stands in.
 */
#include "http/target.h"

namespace talvero::http {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in one pass: "%2F" gives 2 * 16 + 15 = 47, a slash, while "%2541" gives "%41" and is not
// decoded again.
std::string decoded(std::string_view s, bool plus_is_space) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += plus_is_space && s[i] == '+' ? ' ' : s[i];
    }
  }
  return out;
}

}  // namespace

Target read_target(std::string_view target) {
  Target out;
  auto question = target.find('?');
  out.path = decoded(target.substr(0, question), false);
  if (question == std::string_view::npos) return out;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    std::string key = decoded(pair.substr(0, eq), true);
    // "=x" is dropped for its empty key, while "a" and "a=" both store an empty value.
    if (key.empty()) continue;
    std::string value = eq == std::string_view::npos ? "" : decoded(pair.substr(eq + 1), true);
    out.query.emplace(std::move(key), std::move(value));
  }
  return out;
}

}  // namespace talvero::http
