/*
 * Turns a name suggested by the page into one plain file name and finds a free path for it in the
 * folder. Both steps share fit, which keeps names within 255 bytes, numbering included.
 */
#include "core/download_target.h"

namespace talvero {

namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr std::string_view kFallbackName = "download";

// Keeps whole UTF-8 sequences when a name is cut to a byte length.
std::string_view cut_utf8(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[end] is the first byte dropped; while it is a continuation byte the cut would split a
  // character, so it moves back. With three-byte characters a limit of 251 becomes 249.
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
  auto dot = name.rfind('.');
  // A name whose only dot comes first is all stem.
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

std::string fit(std::string_view stem, std::string_view extension, std::string_view suffix) {
  // Drops an extension that would leave no byte for the stem, which also keeps the subtraction
  // below from wrapping around.
  if (extension.size() + suffix.size() >= kMaxNameBytes) extension = {};
  auto room = kMaxNameBytes - extension.size() - suffix.size();
  std::string out(cut_utf8(stem, room));
  out += suffix;
  out += extension;
  return out;
}

}  // namespace

std::string safe_file_name(std::string_view suggested) {
  auto last = suggested.find_last_of("/\\");
  if (last != std::string_view::npos) suggested.remove_prefix(last + 1);
  std::string name;
  for (char c : suggested) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) continue;
    name += c;
  }
  // Runs after control characters are gone, so none of them can shield a leading dot from being
  // trimmed.
  auto first = name.find_first_not_of(". ");
  name = first == std::string::npos ? std::string() : name.substr(first);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  if (name.empty()) return std::string(kFallbackName);
  auto [stem, extension] = split_extension(name);
  return fit(stem, extension, {});
}

std::filesystem::path download_target(
    const std::filesystem::path& folder, std::string_view suggested,
    const std::function<bool(const std::filesystem::path&)>& exists) {
  auto name = safe_file_name(suggested);
  // Both parts are views into name, which must stay unchanged during the loop.
  auto [stem, extension] = split_extension(name);
  auto candidate = folder / name;
  for (int n = 1; exists(candidate); ++n) {
    // Starts from the original stem each time, giving "a (2).pdf" and not "a (1) (2).pdf".
    candidate = folder / fit(stem, extension, " (" + std::to_string(n) + ")");
  }
  return candidate;
}

}  // namespace talvero
