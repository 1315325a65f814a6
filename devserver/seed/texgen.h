// Procedural surface pictures: wood grain, stone veins, travertine, sandstone, concrete,
// brushed metal and solid colours, in the palettes the pattern names describe.
#pragma once

#include <cstdint>

#include "seed/image.h"

namespace talvero::seed {

enum class Family { kWood, kStone, kTravertine, kSandstone, kConcrete, kMetal, kSolid };

struct TextureSpec {
  Family family = Family::kSolid;
  uint32_t seed = 1;
  Rgb base{0.5f, 0.5f, 0.5f};    // main colour
  Rgb accent{0.3f, 0.3f, 0.3f};  // grain, veins, pores
  float frequency = 8;           // features per picture width
  float angle = 0;               // grain direction in degrees
};

// Same spec at any size shows the same surface.
Image render_texture(const TextureSpec& spec, int width, int height);

}  // namespace talvero::seed
