// Photo decoding for the engine: the header is read first so that decompression bombs are
// refused by pixel count, and JPEG and WebP are decoded at a reduced scale when that is enough.
#pragma once

#include <opencv2/core.hpp>

#include <string_view>
#include <variant>

#include "recognition/engine.h"

namespace talvero::recognition::detail {

struct Decoded {
  cv::Mat bgr;  // 8-bit BGR, its long side at least `wanted_long_side` when the photo has it
  bool damaged = false;  // a JPEG cut short or corrupt: what could not be decoded is grey
};

// `m` scaled by `f`, averaging areas down and interpolating up. A side that would round to
// nothing keeps one pixel: a photo of 1 x 5,000 pixels is thin, not empty.
cv::Mat scaled(const cv::Mat& m, double f);

// `wanted_long_side` 0 decodes at full size.
std::variant<Decoded, PhotoError> decode_photo(std::string_view bytes, int wanted_long_side);

}  // namespace talvero::recognition::detail
