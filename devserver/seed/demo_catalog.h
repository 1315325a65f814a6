// The demo catalogue: fixed data, so every fresh data directory holds the same patterns. Every
// Chinese word here is catalogue vocabulary or has an entry in server-texts.json.
#pragma once

#include <string_view>
#include <vector>

#include "seed/texgen.h"

namespace talvero::seed {

struct Series {
  std::string_view key, zh, en;
};

struct Word {
  std::string_view key, zh;
};

struct PatternSpec {
  std::string_view code;
  std::string_view slug_stem;
  std::string_view zh, en;
  const Series* series;
  Word category, color_family;
  std::string_view shade;
  Word texture;
  std::string_view finish;
  std::vector<std::string_view> materials, applications;
  std::vector<double> thickness_mm;
  std::vector<std::string_view> steel_options;
  bool steel_matched;
  std::vector<std::string_view> steel_reference;
  TextureSpec texture_spec;
  int originals;       // how many original files (0 for none)
  bool tiff_original;  // the first original is a TIFF instead of a PNG
  bool thumbnail;      // false: the pattern has no preview picture
  bool full_sheet;     // the enlarged preview is available
  std::string_view match_status, match_note;
  std::vector<std::string_view> needs_review;
  bool source_verified;
  bool verified;
  bool product_media;  // false: the product category stays empty
};

const std::vector<Series>& demo_series();
const std::vector<PatternSpec>& demo_patterns();

// Application spaces of the vocabulary: key and the style keys shown in each.
struct SpaceSpec {
  std::string_view key, zh, en, lead_zh, lead_en;
  struct Style {
    std::string_view key, zh, en, lead_zh, lead_en;
    std::vector<std::string_view> pattern_codes;  // their room pictures form the gallery
  };
  std::vector<Style> styles;
};
const std::vector<SpaceSpec>& demo_spaces();

}  // namespace talvero::seed
