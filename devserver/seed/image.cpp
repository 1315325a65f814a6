/*
 * Writes float colours into 8-bit pictures and resizes pictures by whole factors, always into a
 * new picture.
 */
#include "seed/image.h"

#include <algorithm>

namespace talvero::seed {

void Image::set(int x, int y, Rgb c) {
  auto q = at(x, y);
  // Adding 0.5 rounds to the nearest step: 0.5 becomes 128. Clamping first keeps the cast in
  // range.
  auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  q[0] = byte(c.r);
  q[1] = byte(c.g);
  q[2] = byte(c.b);
}

Image half(const Image& in) {
  Image out(std::max(1, in.w / 2), std::max(1, in.h / 2));
  for (int y = 0; y < out.h; ++y) {
    // The limit matters for a side of one pixel, which is read twice. An odd side loses its last
    // pixel: 5 becomes 2.
    int y0 = std::min(2 * y, in.h - 1), y1 = std::min(2 * y + 1, in.h - 1);
    for (int x = 0; x < out.w; ++x) {
      int x0 = std::min(2 * x, in.w - 1), x1 = std::min(2 * x + 1, in.w - 1);
      for (int k = 0; k < 3; ++k)
        out.at(x, y)[k] = static_cast<uint8_t>(
            (in.at(x0, y0)[k] + in.at(x1, y0)[k] + in.at(x0, y1)[k] + in.at(x1, y1)[k] + 2) / 4);
    }
  }
  return out;
}

Image enlarged(const Image& in, int factor) {
  Image out(in.w * factor, in.h * factor);
  for (int y = 0; y < out.h; ++y) {
    const uint8_t* row = in.at(0, y / factor);
    uint8_t* to = out.at(0, y);
    for (int x = 0; x < out.w; ++x) {
      const uint8_t* from = row + size_t(x / factor) * 3;
      to[0] = from[0], to[1] = from[1], to[2] = from[2];
      to += 3;
    }
  }
  return out;
}

}  // namespace talvero::seed
