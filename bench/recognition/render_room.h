// Photos of sample sheets in rooms, modelled apart from render.h so that figures on them say how
// the engine does on photos unlike those it was tuned on: the sheet hung on a wall or held in
// front of one, a floor and skirting board, a lamp's light and cast shadows, seen through a
// phone's lens, sensor and processing. JPEG comes after.
#pragma once

#include <opencv2/core.hpp>

#include <random>
#include <vector>

#include "render.h"

namespace talvero::bench {

// One sheet with 25-90 % of it in the frame, tilted up to 40 degrees and turned anywhere. In
// about 40 % of photos its edge or frame shows with the room around it; otherwise it fills the
// frame. `wall` and `floor` show no catalogue pattern; the wall is painted about half the time.
Rendered room_photo(const cv::Mat& sheet, const cv::Mat& wall, const cv::Mat& floor, cv::Size size,
                    std::mt19937& rng);

// The `sheets` and the `others` (patterns not in the catalogue) hung on one wall, each wholly
// in the frame. The panels are the sheets', in their order; the others have none.
Rendered room_scene(const std::vector<cv::Mat>& sheets, const std::vector<cv::Mat>& others,
                    const cv::Mat& wall, const cv::Mat& floor, cv::Size size, std::mt19937& rng);

}  // namespace talvero::bench
