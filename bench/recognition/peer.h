// The peer: what a competent engineer writes in an afternoon with OpenCV. RootSIFT at full
// resolution, one FLANN index over every catalogue feature with Lowe's ratio test, RANSAC
// homographies for the most voted pictures, re-ranked by an HSV histogram check.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/flann.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "recognition/engine.h"

namespace talvero::bench {

class Peer {
 public:
  // Confident from this many verified keypoints.
  static constexpr int kConfidentInliers = 15;

  void add(std::string key, std::string_view picture_bytes);
  void build();
  size_t size() const { return keys_.size(); }
  const std::string& key(size_t i) const { return keys_[i]; }
  recognition::SearchResult search(std::string_view photo, recognition::Mode mode) const;

 private:
  struct Picture {
    std::vector<cv::Point2f> points;
    cv::Size size;
    cv::Mat hist;
  };
  std::vector<std::string> keys_;
  std::vector<Picture> pictures_;
  cv::Mat all_descriptors_;
  std::vector<int> owner_;  // picture of each descriptor row
  std::vector<int> row_in_owner_;
  std::unique_ptr<cv::flann::Index> flann_;
};

}  // namespace talvero::bench
