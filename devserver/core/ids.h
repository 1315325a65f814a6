// Public identifiers: a prefix and random hexadecimal digits, so ids reveal neither counts nor
// other customers' records.
#pragma once

#include <string>
#include <string_view>

namespace talvero {

std::string random_hex(size_t bytes);
std::string new_id(std::string_view prefix);  // prefix + "-" + 16 hex digits
std::string sha256_hex(std::string_view data);

}  // namespace talvero
