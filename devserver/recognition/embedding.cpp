#include "recognition/embedding.h"

#include <cstring>
#include <iterator>
#include <opencv2/core.hpp>

#include "recognition/photo.h"

namespace talvero::recognition {
namespace detail {
namespace {

constexpr std::string_view kTag = kEmbeddingTag;
// Catalogue pictures are decoded at this long side before their views are cut.
constexpr int kPictureSide = 720;
// The views' sides, in fractions of the picture's shorter side (1: the whole picture): a sample
// held up close shows a part of the sheet at a larger scale. (Two more views turned a quarter
// ranked the dev split's photos as these do.)
constexpr double kViews[] = {1, 0.6, 0.35};
static_assert(std::size(kViews) == kPictureViews);

cv::Mat centre(const cv::Mat& bgr, double share) {
  int side = std::max(1, int(std::min(bgr.cols, bgr.rows) * share));
  return bgr(cv::Rect((bgr.cols - side) / 2, (bgr.rows - side) / 2, side, side));
}

}  // namespace

std::vector<cv::Mat> picture_views(const cv::Mat& bgr) {
  std::vector<cv::Mat> out;
  for (double share : kViews) out.push_back(share == 1 ? bgr : centre(bgr, share));
  return out;
}

std::string encode_embedding(const std::vector<cv::Mat>& views) {
  std::string out(kTag);
  for (auto& v : views) {
    cv::Mat half;
    v.convertTo(half, CV_16F);
    out.append(reinterpret_cast<const char*>(half.data), half.total() * half.elemSize());
  }
  return out;
}

std::optional<cv::Mat> decode_embedding(std::string_view bytes, int dims) {
  size_t size = size_t(kPictureViews) * size_t(dims) * 2;
  if (dims <= 0 || bytes.size() != kTag.size() + size || bytes.substr(0, kTag.size()) != kTag)
    return std::nullopt;
  cv::Mat out(kPictureViews, dims, CV_16F);
  std::memcpy(out.data, bytes.data() + kTag.size(), size);
  return out;
}

}  // namespace detail

std::optional<std::string> Embedder::embed_picture(std::string_view bytes) const {
  auto decoded = detail::decode_photo(bytes, detail::kPictureSide);
  auto* picture = std::get_if<detail::Decoded>(&decoded);
  if (!picture || picture->bgr.empty()) return std::nullopt;
  return detail::encode_embedding(detail::embed(*this, detail::picture_views(picture->bgr)));
}

}  // namespace talvero::recognition
