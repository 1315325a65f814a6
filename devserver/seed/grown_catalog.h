// Generated patterns for growing the catalogue to benchmark sizes: every family of the demo
// catalogue in varied colourways, grain scales and directions, the same for the same number.
#pragma once

#include <cstdint>
#include <string>

#include "seed/texgen.h"

namespace talvero::seed {

struct GrownPattern {
  std::string code;  // TV-GC-000001
  std::string zh, en;
  TextureSpec texture;
};

inline constexpr std::string_view kGrownSeries = "generated";
inline constexpr std::string_view kGrownSeriesZh = "扩展测试系列";
inline constexpr std::string_view kGrownSeriesEn = "Generated Test Series";

GrownPattern grown_pattern(uint64_t number);

}  // namespace talvero::seed
