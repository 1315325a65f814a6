// Opaque keyset cursors. A cursor names the sort key of the last row a page showed; the next
// page starts strictly after it, so rows added meanwhile never shift or repeat a page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvero {

std::string encode_cursor(int64_t key);
// nullopt for anything this server did not write (bad Base64, wrong tag, negative, overflow).
std::optional<int64_t> decode_cursor(std::string_view text);

}  // namespace talvero
