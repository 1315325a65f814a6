// The request target as routes see it: the path and the query, percent-decoded.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace talvero::http {

struct Target {
  std::string path;
  std::map<std::string, std::string> query;  // the first value of a repeated key counts
};

// Splits "/path?query" and decodes %XX escapes (and '+' as a space in the query); a malformed
// escape stays as it is.
Target read_target(std::string_view target);

}  // namespace talvero::http
