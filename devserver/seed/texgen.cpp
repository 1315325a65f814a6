/*
 * Computes a surface as a function of position: render_texture turns each pixel into
 * size-independent coordinates, rotates them to the grain direction and asks shade for the colour.
 * Shade combines two independent noise fields with sines and powers chosen per family. The noise
 * tables are built once per picture from the spec's seed and only read afterwards, so pixels do
 * not depend on each other.
 */
#include "seed/texgen.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace talvero::seed {
namespace {

constexpr float kPi = 3.14159265f;

// 2-D gradient noise over a seeded permutation table.
class Noise {
 public:
  explicit Noise(uint32_t seed) {
    std::iota(p_, p_ + 256, 0);
    std::mt19937 rng(seed);
    std::shuffle(p_, p_ + 256, rng);
    // The second copy lets at() add offsets without wrapping: its largest index is 255 + 255 + 1 =
    // 511.
    for (int i = 0; i < 256; ++i) p_[256 + i] = p_[i];
  }

  float at(float x, float y) const {  // about -1..1
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float xf = x - static_cast<float>(xi), yf = y - static_cast<float>(yi);
    // Masking makes the noise repeat every 256 cells and maps negative cells into the table, -1 to
    // 255.
    xi &= 255;
    yi &= 255;
    float u = fade(xf), v = fade(yf);
    float a = std::lerp(grad(p_[p_[xi] + yi], xf, yf), grad(p_[p_[xi + 1] + yi], xf - 1, yf), u);
    float b = std::lerp(grad(p_[p_[xi] + yi + 1], xf, yf - 1),
                        grad(p_[p_[xi + 1] + yi + 1], xf - 1, yf - 1), u);
    return std::lerp(a, b, v);
  }

  float fbm(float x, float y, int octaves) const {
    float sum = 0, amp = 1, norm = 0;
    // Each octave has half the strength and about twice the detail. The factor 2.03 keeps the
    // octaves' grid points, where the noise is zero, from coinciding. Dividing by the summed
    // strengths keeps the range of at().
    for (int i = 0; i < octaves; ++i) {
      sum += amp * at(x, y);
      norm += amp;
      amp *= 0.5f;
      x *= 2.03f;
      y *= 2.03f;
    }
    return sum / norm;
  }

 private:
  // Flat at both ends, so neighbouring cells join without a visible crease.
  static float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
  // The low three bits pick one of eight directions; the result is its dot product with the
  // offset.
  static float grad(int h, float x, float y) {
    switch (h & 7) {
      case 0:
        return x + y;
      case 1:
        return -x + y;
      case 2:
        return x - y;
      case 3:
        return -x - y;
      case 4:
        return x;
      case 5:
        return -x;
      case 6:
        return y;
      default:
        return -y;
    }
  }
  int p_[512];
};

Rgb mix(Rgb a, Rgb b, float t) {
  t = std::clamp(t, 0.f, 1.f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scale(Rgb c, float k) {
  return {c.r * k, c.g * k, c.b * k};
}

Rgb shade(const TextureSpec& s, const Noise& n1, const Noise& n2, float u, float v, float u0,
          float v0) {
  switch (s.family) {
    case Family::kWood: {
      float warp = n1.fbm(u * 1.5f, v * 5, 3) * 0.6f;
      float rings = v * s.frequency + 0.15f * std::sin(u * 2.3f + float(s.seed % 7)) + warp;
      // Cubing the fractional part gives a slow rise and a sudden drop, the sharp side of a ring:
      // 0.5 becomes 0.125.
      float ring = std::pow(rings - std::floor(rings), 3.f);
      float pores = n2.at(u * 3, v * 140) * 0.5f + 0.5f;
      return mix(s.base, s.accent, ring * 0.7f + pores * 0.25f);
    }
    case Family::kStone: {
      float t = u * s.frequency + 3.5f * n1.fbm(u * 3, v * 3, 5);
      // Peaks where t is a whole number and falls off fast: at a distance of 0.1 about 0.05 is
      // left, which makes thin veins.
      float vein = std::pow(1 - std::fabs(std::sin(t * kPi)), 8.f);
      float cloud = n2.fbm(u * 4, v * 4, 4) * 0.5f + 0.5f;
      return mix(scale(s.base, 0.94f + 0.1f * cloud), s.accent, vein);
    }
    case Family::kTravertine: {
      float bands = std::sin((v * s.frequency + 0.8f * n1.fbm(u * 2, v * 2, 3)) * kPi);
      float pore = n2.at(u * 45, v * 18);
      Rgb c = mix(s.base, scale(s.base, 0.9f), bands * 0.5f + 0.5f);
      // The blend starts at zero at the threshold, so pores have soft rims; noise of 0.6 gives a
      // share of 0.6.
      return pore > 0.45f ? mix(c, s.accent, (pore - 0.45f) * 4) : c;
    }
    case Family::kSandstone: {
      float layers = std::sin((v * s.frequency + 1.2f * n1.fbm(u * 2, v * 2, 3)) * kPi);
      float grain = n2.at(u * 90, v * 90) * 0.5f + 0.5f;
      return mix(s.base, s.accent, layers * 0.25f + 0.25f + grain * 0.3f);
    }
    case Family::kConcrete: {
      float cloud = n1.fbm(u * 5, v * 5, 4) * 0.5f + 0.5f;
      float pore = n2.at(u * 80, v * 80);
      Rgb c = mix(s.base, s.accent, cloud * 0.6f);
      return pore > 0.6f ? mix(c, scale(s.accent, 0.6f), 0.6f) : c;
    }
    case Family::kMetal: {
      float brush = n1.at(u * 2, v * 260) * 0.6f + n2.at(u * 6, v * 700) * 0.4f;
      // Uses the unrotated coordinates, so the sheen stays fixed to the picture whatever the grain
      // direction.
      float sheen = 0.5f + 0.5f * std::sin((u0 + v0 * 0.35f) * kPi * 1.2f);
      return mix(mix(s.accent, s.base, 0.5f + brush * 0.6f), Rgb{1, 1, 1}, sheen * 0.22f);
    }
    case Family::kSolid:
      break;
  }
  // Solid colours vary in brightness by roughly one percent.
  float k = 1 + 0.012f * n1.at(u * 40, v * 40);
  return scale(s.base, k);
}

}  // namespace

Image render_texture(const TextureSpec& spec, int width, int height) {
  Image im(width, height);
  Noise n1(spec.seed), n2(spec.seed * 7919u + 13);
  float ca = std::cos(spec.angle * kPi / 180), sa = std::sin(spec.angle * kPi / 180);
  // Dividing by the longer side keeps proportions: x = 60 of 120x160 and x = 120 of 240x320 both
  // give 0.375.
  float inv = 1.0f / static_cast<float>(std::max(width, height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float u0 = static_cast<float>(x) * inv, v0 = static_cast<float>(y) * inv;
      // Grain runs along u in the rotated frame.
      float u = ca * u0 - sa * v0, v = sa * u0 + ca * v0;
      im.set(x, y, shade(spec, n1, n2, u, v, u0, v0));
    }
  }
  return im;
}

}  // namespace talvero::seed
