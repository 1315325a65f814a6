/*
 * Turns a request path into an embedded asset: percent-escapes become raw bytes, the bytes are
 * repaired into valid UTF-8, and the result is tried as a table key under several suffixes. The
 * repair has to follow the decoding, because escapes can spell bytes that are not UTF-8.
 */
#include "core/request_path.h"

namespace talvero {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kIndex = "index.html";
constexpr std::string_view kIndexKey = "/index.html";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the well-formed UTF-8 sequence at the start of text, or 0.
std::size_t utf8_sequence_length(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  auto continuation = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return i < text.size() && byte(i) >= low && byte(i) <= high;
  };
  // Reads the first byte without a check, so text must not be empty; the loop condition in
  // utf8_lossy ensures that.
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // Excludes overlong forms and UTF-16 surrogates.
    unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return continuation(1, low, high) && continuation(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
    // U+10FFFF.
    unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
  }
  return 0;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    auto length = utf8_sequence_length(bytes);
    if (length == 0) {
      out += kReplacement;
      // Skips a single byte, so that valid text right after a broken sequence survives: E2 82 41
      // gives two replacements and then "A".
      length = 1;
    } else {
      out += bytes.substr(0, length);
    }
    bytes.remove_prefix(length);
  }
  return out;
}

}  // namespace

std::string percent_decode_lossy(std::string_view path) {
  std::string bytes;
  bytes.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Both digits must lie inside path, so a final "%4" stays as text while "%41" gives 4 * 16 + 1
    // = 65, "A". The output is not decoded again: "%2541" ends as "%41".
    if (path[i] == '%' && i + 2 < path.size() && hex_value(path[i + 1]) >= 0 &&
        hex_value(path[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(path[i + 1]) * 16 + hex_value(path[i + 2]));
      i += 2;
    } else {
      bytes += path[i];
    }
  }
  return utf8_lossy(bytes);
}

const EmbeddedAsset* resolve_request_path(const AssetTable& table, std::string_view path) {
  // "/" becomes empty here and then takes the index name, which leads to the key "/index.html".
  if (path.ends_with('/')) path.remove_suffix(1);
  auto decoded = percent_decode_lossy(path);
  std::string_view relative = decoded;
  if (relative.empty()) relative = kIndex;
  if (relative.starts_with('/')) relative.remove_prefix(1);
  // The first hit wins: for "/settings" the key "/settings.html" is tried before
  // "/settings/index.html".
  for (std::string_view suffix : {"", ".html", "/index.html"}) {
    if (const auto* asset = table.find("/" + std::string(relative) + std::string(suffix))) {
      return asset;
    }
  }
  if (const auto* index = table.find(kIndexKey)) return index;
  return nullptr;
}

}  // namespace talvero
