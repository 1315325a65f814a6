/*
 * Turns a Range header and a file size into the status, offset, length and Content-Range of the
 * answer. What cannot be read as a single bytes range falls back to whole, while a readable range
 * that covers no byte gives 416. An empty header also means the whole file, which send_file relies
 * on when If-Range does not match.
 */
#include "http/byte_range.h"

#include <limits>
#include <optional>

namespace talvero::http {
namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Decimal digits only; numbers beyond 64 bits saturate (they are past any file's end).
std::optional<uint64_t> number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    unsigned digit = static_cast<unsigned>(c - '0');
    // Tested before multiplying, so n * 10 + digit cannot wrap; once at the maximum, n stays
    // there.
    if (n > (std::numeric_limits<uint64_t>::max() - digit) / 10)
      n = std::numeric_limits<uint64_t>::max();
    else
      n = n * 10 + digit;
  }
  return n;
}

bool unit_is_bytes(std::string_view unit) {
  if (unit.size() != 5) return false;
  // Setting bit 0x20 lowers ASCII capitals, so "Bytes" matches too.
  for (size_t i = 0; i < 5; ++i)
    if ((unit[i] | 0x20) != "bytes"[i]) return false;
  return true;
}

RangeAnswer whole(uint64_t size) {
  return RangeAnswer{200, 0, size, {}};
}

}  // namespace

RangeAnswer answer_range(std::string_view header, uint64_t size) {
  auto eq = header.find('=');
  if (header.empty() || eq == std::string_view::npos ||
      !unit_is_bytes(trimmed(header.substr(0, eq))))
    return whole(size);
  std::string_view spec = trimmed(header.substr(eq + 1));
  if (spec.find(',') != std::string_view::npos) return whole(size);
  auto dash = spec.find('-');
  if (dash == std::string_view::npos) return whole(size);
  std::string_view first_text = trimmed(spec.substr(0, dash));
  std::string_view last_text = trimmed(spec.substr(dash + 1));

  uint64_t first = 0, last = 0;
  if (first_text.empty()) {  // "-n": the last n bytes
    auto n = number(last_text);
    if (!n) return whole(size);
    // Leaving here on an empty file also keeps size - 1 below from wrapping.
    if (*n == 0 || size == 0) return RangeAnswer{416, 0, 0, "bytes */" + std::to_string(size)};
    // Of 1000 bytes, "-200" gives 800 to 999 and "-5000" gives all, still as 206.
    first = *n >= size ? 0 : size - *n;
    last = size - 1;
  } else {
    auto a = number(first_text);
    if (!a) return whole(size);
    // An open end as in "500-" keeps this maximum, which is cut to the last byte below.
    std::optional<uint64_t> b = std::numeric_limits<uint64_t>::max();
    if (!last_text.empty()) b = number(last_text);
    // A reversed range such as "5-2" is ignored before the start is compared with the size, so it
    // never gives 416.
    if (!b || *b < *a) return whole(size);
    if (*a >= size) return RangeAnswer{416, 0, 0, "bytes */" + std::to_string(size)};
    first = *a;
    last = std::min(*b, size - 1);
  }
  return RangeAnswer{
      206, first, last - first + 1,
      "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size)};
}

}  // namespace talvero::http
