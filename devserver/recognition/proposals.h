// Where a photo may show a surface of its own: regions of like colour and texture (found by
// clustering, so plain surfaces without keypoints are proposed too) and a few fixed crops.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

#include "recognition/engine.h"

namespace talvero::recognition::detail {

// At most `limit` boxes, largest first, the whole photo not among them.
std::vector<Box> propose_regions(const cv::Mat& bgr, size_t limit);

double iou(const Box& a, const Box& b);
// Intersection over the smaller box's area.
double containment(const Box& a, const Box& b);

}  // namespace talvero::recognition::detail
