/*
 * Derives a whole pattern from its number alone: the number seeds a random generator, picks the
 * family in rotation and forms the code and both names. The random draws share one generator, so
 * adding or reordering one changes the values drawn after it.
 */
#include "seed/grown_catalog.h"

#include <array>
#include <cstdio>
#include <random>

namespace talvero::seed {
namespace {

struct FamilyName {
  Family family;
  std::string_view zh, en;
};

constexpr std::array kFamilies{
    FamilyName{Family::kWood, "木纹", "Wood"},
    FamilyName{Family::kStone, "石纹", "Stone"},
    FamilyName{Family::kTravertine, "洞石", "Travertine"},
    FamilyName{Family::kSandstone, "砂岩", "Sandstone"},
    FamilyName{Family::kConcrete, "水泥", "Concrete"},
    FamilyName{Family::kMetal, "拉丝", "Brushed"},
    FamilyName{Family::kSolid, "纯色", "Solid"},
};

float channel(std::mt19937& rng, float lo, float hi) {
  return std::uniform_real_distribution<float>(lo, hi)(rng);
}

}  // namespace

GrownPattern grown_pattern(uint64_t number) {
  std::mt19937 rng(static_cast<uint32_t>(number * 2654435761u + 17));
  // Families rotate by remainder: 0 is wood, 1 stone, 7 wood again.
  const auto& f = kFamilies[number % kFamilies.size()];
  Rgb base{channel(rng, 0.1f, 0.95f), channel(rng, 0.1f, 0.95f), channel(rng, 0.1f, 0.95f)};
  // A factor below 1 keeps the accent a darker tone of the base colour.
  float depth = channel(rng, 0.45f, 0.8f);
  Rgb accent{base.r * depth, base.g * depth, base.b * depth};
  float frequency = f.family == Family::kWood ? channel(rng, 6, 20) : channel(rng, 1, 9);
  float angle =
      f.family == Family::kWood || f.family == Family::kMetal ? 90.f : channel(rng, 0, 60);
  char code[32];
  std::snprintf(code, sizeof code, "TV-GC-%06llu", static_cast<unsigned long long>(number));
  GrownPattern p;
  p.code = code;
  // Skips the six characters of "TV-GC-", so number 1 is named "Wood" or the like plus "000001".
  p.zh = std::string(f.zh) + " " + (code + 6);
  p.en = std::string(f.en) + " " + (code + 6);
  p.texture = {f.family, static_cast<uint32_t>(number + 100000), base, accent, frequency, angle};
  return p;
}

}  // namespace talvero::seed
