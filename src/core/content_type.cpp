/*
 * Picks a content type from the file's extension and, when that is not listed, from its first
 * bytes. Signatures are tried before text, and what nothing recognises becomes
 * "application/octet-stream".
 */
#include "core/content_type.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace talvero {

namespace {

struct ByExtension {
  std::string_view extension;
  std::string_view type;
};

constexpr ByExtension kByExtension[] = {
    {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"},
    {".png", "image/png"},  {".jpg", "image/jpeg"},
};

struct Signature {
  std::string_view prefix;
  std::string_view type;
};

// The icon prefix contains zero bytes, so its length is given explicitly; built from the bare
// literal, the view would be empty and match every file.
constexpr Signature kSignatures[] = {
    {"\x89PNG\r\n\x1a\n", "image/png"},
    {"\xff\xd8\xff", "image/jpeg"},
    {"GIF87a", "image/gif"},
    {"GIF89a", "image/gif"},
    {"%PDF-", "application/pdf"},
    {"wOFF", "font/woff"},
    {"wOF2", "font/woff2"},
    {std::string_view("\0\0\1\0", 4), "image/x-icon"},
};

std::string lower(std::string_view text) {
  std::string out(text);
  // Takes unsigned char because std::tolower is undefined for negative values, which bytes above
  // 0x7F may be as plain char.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view sniff(std::string_view bytes) {
  for (const auto& s : kSignatures) {
    if (bytes.starts_with(s.prefix)) return s.type;
  }
  // Bytes 4 to 7 of a RIFF file hold its length, so the format name is compared at offset 8.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
    return "image/webp";
  }
  auto head = bytes.substr(0, 512);
  auto first = head.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  auto text = lower(head.substr(first));
  if (text.starts_with("<!doctype html") || text.starts_with("<html")) return "text/html";
  // An XML declaration alone does not say SVG; "<svg" must also occur within the first 512 bytes.
  if (text.starts_with("<svg") || (text.starts_with("<?xml") && text.find("<svg") != text.npos)) {
    return "image/svg+xml";
  }
  return {};
}

}  // namespace

std::string_view content_type_for(std::string_view key, std::string_view bytes) {
  auto slash = key.rfind('/');
  // Looks at the last component only, so the dot in "/v1.js/readme" does not count as an
  // extension.
  auto name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    auto extension = lower(name.substr(dot));
    for (const auto& e : kByExtension) {
      if (e.extension == extension) return e.type;
    }
  }
  auto sniffed = sniff(bytes);
  return sniffed.empty() ? std::string_view("application/octet-stream") : sniffed;
}

}  // namespace talvero
