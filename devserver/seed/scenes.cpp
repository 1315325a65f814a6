/*
 * Paints both pictures pixel by pixel: each pixel starts as background and is overwritten or
 * dimmed by the layers in front, so the order of the tests is the stacking order. Measures are
 * mostly percentages of the picture size, and the surface is repeated where it is too small.
 */
#include "seed/scenes.h"

#include <algorithm>

namespace talvero::seed {
namespace {

Rgb sample(const Image& im, int x, int y) {
  // Wrapping the coordinates tiles the surface; they must not be negative.
  const uint8_t* p = im.at(x % im.w, y % im.h);
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f};
}

Rgb dim(Rgb c, float k) {
  return {c.r * k, c.g * k, c.b * k};
}

}  // namespace

Image room_scene(const Image& surface, int width, int height) {
  Image im(width, height);
  const int horizon = height * 62 / 100;
  const int block_left = width * 30 / 100, block_right = width * 70 / 100;
  const int block_top = height * 70 / 100, block_bottom = height * 88 / 100;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgb c;
      if (y < horizon) {
        // Wall: the surface with a soft light from the upper left.
        float light = 1.05f - 0.25f * float(x + y) / float(width + horizon);
        c = dim(sample(surface, x, y), light);
        if (y > horizon - height / 60) c = {0.93f, 0.92f, 0.9f};  // skirting
      } else {
        float depth = float(y - horizon) / float(height - horizon);
        c = {0.55f + 0.2f * depth, 0.52f + 0.19f * depth, 0.48f + 0.17f * depth};
        // Slanted lines two steps wide in the remainder. The divisor needs a width of at least 6.
        if ((x * 7 + y * 3) % (width / 6) < 2) c = dim(c, 0.9f);  // floor boards
      }
      bool in_block = x >= block_left && x < block_right && y >= block_top && y < block_bottom;
      if (in_block) c = {0.2f, 0.19f, 0.18f};
      bool in_shadow = !in_block && y >= block_bottom && y < block_bottom + height / 40 &&
                       x >= block_left - 6 && x < block_right + 6;
      // Dims the floor already painted, so the boards show through the shadow.
      if (in_shadow) c = dim(c, 0.75f);
      im.set(x, y, c);
    }
  }
  return im;
}

Image cabinet_door(const Image& surface, int width, int height) {
  Image im(width, height);
  const int left = width * 20 / 100, right = width * 80 / 100;
  const int top = height * 7 / 100, bottom = height * 93 / 100;
  // The minimum keeps the edge visible in small pictures: width 800 gives 5 pixels, width 160
  // would give 1 and gets 2.
  const int edge = std::max(2, width / 160);
  const int handle_x = right - width * 8 / 100, handle_w = std::max(3, width / 90);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgb c{0.92f, 0.92f, 0.91f};
      // The door's outline moved by 8 pixels; the door then covers all but a strip on the right
      // and bottom.
      bool shadow = x >= left + 8 && x < right + 8 && y >= top + 8 && y < bottom + 8;
      if (shadow) c = {0.8f, 0.8f, 0.79f};
      if (x >= left && x < right && y >= top && y < bottom) {
        bool border = x < left + edge || x >= right - edge || y < top + edge || y >= bottom - edge;
        // The face is sampled from the door's own corner, so the surface starts at its top left
        // there.
        c = border ? dim(sample(surface, x, y), 0.7f) : sample(surface, x - left, y - top);
        bool handle = x >= handle_x && x < handle_x + handle_w && y > height * 40 / 100 &&
                      y < height * 60 / 100;
        if (handle) c = {0.72f, 0.73f, 0.75f};
      }
      im.set(x, y, c);
    }
  }
  return im;
}

}  // namespace talvero::seed
