// Checks of account input, shared by the HTTP routes and the staff console.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvero {

// The account key: the digits of the phone as typed, when there are 7 to 15 of them.
std::optional<std::string> phone_key(std::string_view phone);
bool valid_pin(std::string_view pin);  // 4 to 12 ASCII digits
// The display name without surrounding white space, when at most 40 characters remain.
std::optional<std::string> display_name(std::string_view name);

size_t utf8_length(std::string_view text);  // code points
std::string trim(std::string_view text);    // ASCII and ideographic white space
size_t digit_count(std::string_view text);
bool has_control_chars(std::string_view text);
// Free text as stored (messages, card titles, contact details): CR LF becomes LF; nullopt when
// any other control character than line feed and tab is left (C0 or DEL).
std::optional<std::string> free_text(std::string_view text);
std::string ascii_lower(std::string_view text);

}  // namespace talvero
