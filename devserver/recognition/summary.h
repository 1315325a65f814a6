// The compact form every search compares first: texture words (VLAD of RootSIFT in a trained
// vocabulary) and the colour summary.
#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "recognition/engine.h"
#include "recognition/features.h"

namespace talvero::recognition {

struct Vocabulary::Impl {
  cv::Mat mean;     // 1 x 128
  cv::Mat basis;    // kDims x 128, rows are principal directions
  cv::Mat centres;  // kWords x kDims

  static constexpr int kDims = 64;
  static constexpr int kWords = 16;
  static constexpr int kLength = kDims * kWords;

  // Unit-length VLAD (intra-normalised, signed square root); zeros without keypoints.
  cv::Mat vlad(const cv::Mat& descriptors) const;
};

namespace detail {

struct Summary {
  cv::Mat vlad;  // 1 x Vocabulary::Impl::kLength, CV_32F
  Colour colour;
  int keypoints = 0;
};

std::string encode_summary(const Summary& s);
std::optional<Summary> decode_summary(std::string_view bytes);
Summary summarize(const Vocabulary::Impl& vocabulary, const Description& d);

}  // namespace detail
}  // namespace talvero::recognition
