// How a region of a photo compares with one catalogue picture: colour after removing the
// photo's cast, keypoints verified by a homography, and the calibrated similarity.
#pragma once

#include <array>

#include "recognition/engine.h"
#include "recognition/features.h"

namespace talvero::recognition::detail {

// 0 for the same colour; grows with the squared difference in units of what casts, exposure
// and glare plausibly change.
float colour_cost(const Colour& query, const std::array<float, 3>& cast, const Colour& entry);
struct Verified {
  int inliers = 0;  // keypoints of the catalogue picture that the homography maps onto the query's
  std::array<cv::Point2f, 4> corners{};  // the picture's corners in the query's pixels
};
Verified verify(const std::vector<cv::Point2f>& points, const cv::Mat& descriptors, double side,
                const Description& entry);

// The grain's distance in units of what perspective, blur and noise plausibly change.
float grain_cost(float distance);

// Before verification: texture, surface, embedding and colour only.
double prescore(const Match& m, bool embedded);
// 0..100 from the match's evidence; kMatchThreshold separates matches from non-matches.
// `embedded`: the index has embeddings, and the match's embedding cosine is evidence.
double similarity(const Match& m, bool embedded);

}  // namespace talvero::recognition::detail
