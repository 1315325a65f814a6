// An 8-bit RGB picture in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvero::seed {

struct Rgb {
  float r, g, b;  // 0..1
};

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // RGB, row-major

  Image() = default;
  Image(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height) * 3) {}
  uint8_t* at(int x, int y) { return &px[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
  const uint8_t* at(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
  void set(int x, int y, Rgb c);
};

// Halves both sides with a 2x2 box filter; a side of one pixel stays one pixel.
Image half(const Image& in);

// Each pixel repeated factor × factor times: a large picture at little cost.
Image enlarged(const Image& in, int factor);

}  // namespace talvero::seed
