// Wall-clock time as milliseconds since 1970 and its ISO 8601 form on the wire.
#pragma once

#include <cstdint>
#include <string>

namespace talvero {

int64_t now_ms();
std::string iso_time(int64_t ms);  // 2026-12-14T13:20:07.123Z

}  // namespace talvero
