// Photo-like queries made from flat surface pictures with a fixed seed: a sheet photographed
// at an angle, in a room's light, through a phone's camera.
#pragma once

#include <opencv2/core.hpp>

#include <random>
#include <vector>

namespace talvero::bench {

struct Panel {
  cv::Rect2d box;  // bounding box in fractions of the photo
};

struct Rendered {
  cv::Mat photo;  // 8-bit BGR
  std::vector<Panel> panels;
};

// A background of no catalogue surface: a negative texture as a wall with clutter in front.
cv::Mat clutter(const cv::Mat& wall, cv::Size size, std::mt19937& rng);

// One surface filling 25-100 % of the frame (`fill` of the photo's area; 1 crops it to fill the
// frame), seen at up to 40 degrees, rotated anywhere.
Rendered whole_photo(const cv::Mat& surface, const cv::Mat& background_wall, cv::Size size,
                     std::mt19937& rng);
// 2-4 panels of different surfaces on clutter, for automatic regions.
Rendered scene(const std::vector<cv::Mat>& surfaces, const cv::Mat& background_wall, cv::Size size,
               std::mt19937& rng);
// Light, colour cast, glare, blur, noise; JPEG comes after.
void camera(cv::Mat& photo, std::mt19937& rng);

}  // namespace talvero::bench
