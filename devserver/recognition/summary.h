// The compact form every search compares first: texture words (VLAD of RootSIFT in a trained
// vocabulary), the colour summary, the surface, and each keypoint's code in the keypoint lists.
#pragma once

#include <faiss/IndexIVFPQ.h>

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "recognition/code_book.h"
#include "recognition/engine.h"
#include "recognition/features.h"

namespace talvero::recognition {

struct Vocabulary::Impl {
  cv::Mat mean;     // 1 x 128
  cv::Mat basis;    // kDims x 128, rows are principal directions
  cv::Mat centres;  // kWords x kDims
  // RootSIFT listed by a coarse quantiser and product-quantised: trained, holding no vectors.
  // The catalogue's keypoints are filed in a copy of it and vote for their pictures.
  std::unique_ptr<faiss::IndexIVFPQ> keypoints;
  std::optional<detail::CodeBook> codes;  // encodes keypoints for `keypoints`

  static constexpr int kDims = 64;
  static constexpr int kWords = 16;
  static constexpr int kLength = kDims * kWords;
  static constexpr int kCodeBytes = 16;  // one byte per 8-float part of a keypoint
  static constexpr int kCodeBits = 8;

  // Unit-length VLAD (intra-normalised, signed square root); zeros without keypoints.
  cv::Mat vlad(const cv::Mat& descriptors) const;
};

namespace detail {

struct Summary {
  cv::Mat vlad;  // 1 x Vocabulary::Impl::kLength, CV_32F
  Colour colour;
  Grain grain{};
  Surface surface{};
  int keypoints = 0;
  std::vector<uint16_t> lists;  // per keypoint: its list in the keypoint index
  std::vector<uint8_t> codes;   // per keypoint: Vocabulary::Impl::kCodeBytes
};

std::string encode_summary(const Summary& s);
std::optional<Summary> decode_summary(std::string_view bytes);
Summary summarize(const Vocabulary::Impl& vocabulary, const Description& d);

}  // namespace detail
}  // namespace talvero::recognition
