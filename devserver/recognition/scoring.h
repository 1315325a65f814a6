// How a region of a photo compares with one catalogue picture: colour after removing the
// photo's cast, keypoints verified by a homography, and the calibrated similarity.
#pragma once

#include <array>

#include "recognition/features.h"

namespace talvero::recognition::detail {

// 0 for the same colour; grows with the squared difference in units of what casts, exposure
// and glare plausibly change.
float colour_cost(const Colour& query, const std::array<float, 3>& cast, const Colour& entry);
// Keypoints of the catalogue picture that a homography maps onto the query's.
int verified_inliers(const std::vector<cv::Point2f>& points, const cv::Mat& descriptors,
                     double side, const Description& entry);

// Before verification: texture and colour only.
double prescore(double texture, double colour);
// 0..100; kMatchThreshold separates matches from non-matches.
double similarity(double texture, double colour, int inliers);

}  // namespace talvero::recognition::detail
