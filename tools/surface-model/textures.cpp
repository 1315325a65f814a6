// Generated surfaces for training the surface network: every family of the texture generator in
// random colourways, grain scales and directions, with seeds that no catalogue pattern uses. Half
// of the first ones come again in a second colourway of the same grain, so that the network
// learns that colour tells patterns apart.
//
//   talvero-surface-textures OUT COUNT COLOURWAYS
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "seed/codec.h"
#include "seed/texgen.h"

namespace {

using talvero::seed::Family;
using talvero::seed::Rgb;
using talvero::seed::TextureSpec;

// Above the demo catalogue's seeds and those of grow-catalog, which takes 100,000 + its number.
constexpr uint32_t kSeedBase = 1'000'000;

void write(const std::string& path, const TextureSpec& spec, int w, int h) {
  std::ofstream(path, std::ios::binary)
      << talvero::seed::encode_png(talvero::seed::render_texture(spec, w, h));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: talvero-surface-textures OUT COUNT COLOURWAYS\n";
    return 2;
  }
  std::string out = argv[1];
  unsigned count = std::stoul(argv[2]), colourways = std::stoul(argv[3]);
  for (unsigned n = 0; n < count; ++n) {
    std::mt19937 rng(n * 2246822519u + 3);
    auto u = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto family = Family(n % 7);
    Rgb base{u(0.05f, 0.97f), u(0.05f, 0.97f), u(0.05f, 0.97f)};
    Rgb accent;
    if (u(0, 1) < 0.5) {
      float depth = u(0.35f, 0.85f);
      accent = {base.r * depth, base.g * depth, base.b * depth};
    } else {
      accent = {u(0.03f, 0.9f), u(0.03f, 0.9f), u(0.03f, 0.9f)};
    }
    float frequency = family == Family::kWood ? u(4, 24) : u(0.7f, 11);
    float angle = u(0, 1) < 0.5 ? 90.f : u(0, 180);
    bool portrait = u(0, 1) < 0.5;
    int w = portrait ? 384 : 512, h = portrait ? 512 : 384;
    TextureSpec spec{family, kSeedBase + n, base, accent, frequency, angle};
    write(out + "/gen-" + std::to_string(n) + ".png", spec, w, h);
    if (n >= colourways) continue;
    std::mt19937 other(n * 40503u + 11);
    auto v = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(other); };
    float depth = v(0.35f, 0.85f);
    spec.base = {v(0.05f, 0.97f), v(0.05f, 0.97f), v(0.05f, 0.97f)};
    spec.accent = {spec.base.r * depth, spec.base.g * depth, spec.base.b * depth};
    write(out + "/genc-" + std::to_string(n) + ".png", spec, w, h);
  }
  return 0;
}
