// Range requests on files: one satisfiable byte range is served, anything else is the whole file
// or 416. Serving one range keeps an answer no larger than the file itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvero::http {

struct RangeAnswer {
  int status = 200;  // 200 whole file, 206 one range, 416 nothing satisfiable
  uint64_t offset = 0;
  uint64_t length = 0;
  std::string content_range;  // for 206 and 416
};

// The answer to a `Range` header for a file of `size` bytes. A header that is absent, malformed,
// of another unit or asks for several ranges is ignored (the whole file), as HTTP allows.
RangeAnswer answer_range(std::string_view header, uint64_t size);

}  // namespace talvero::http
