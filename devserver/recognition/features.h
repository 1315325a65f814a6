// What the engine sees in a picture or a region of a photo: RootSIFT keypoints for geometric
// verification and a colour summary robust to glare, in a compact persisted form.
#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvero::recognition::detail {

// Regions and catalogue pictures are described at this long side, so scales compare.
inline constexpr int kWorkSide = 480;
// The most keypoints a catalogue picture keeps.
inline constexpr int kPictureKeypoints = 400;

struct Colour {
  std::array<float, 3> log_rgb{};  // log of the mean linear R, G, B of the usable pixels
  std::array<float, 3> spread{};   // standard deviation of log(R/G), log(B/G), log(luminance)
};

// The grain: rotation-invariant local binary patterns at three scales, as square roots of
// their frequencies (unit length), so that surfaces without keypoints still have a texture.
inline constexpr int kGrainScales = 3, kGrainBins = 10 * kGrainScales;
using Grain = std::array<float, kGrainBins>;

// The surface: what a network trained on photos of surfaces sees in a picture or a region as a
// whole (texture and colour together), unit length, so that surfaces without keypoints have a
// signal that holds up under light, colour casts and perspective.
inline constexpr int kSurfaceDims = 128;
using Surface = std::array<float, kSurfaceDims>;

struct Description {
  cv::Size size;                    // of the described image (at kWorkSide)
  std::vector<cv::Point2f> points;  // in its pixels
  cv::Mat descriptors;              // N x 128, CV_32F, RootSIFT (unit length)
  Colour colour;
  Grain grain{};
  Surface surface{};
};

// Scales to `side` (upscaling small regions at most twice) and describes.
Description describe(const cv::Mat& bgr, int max_keypoints, int side = kWorkSide);
// The keypoints alone (no colour, grain or surface), for finding pictures anywhere in a scene.
Description describe_keypoints(const cv::Mat& bgr, int max_keypoints, int side);
Colour colour_of(const cv::Mat& bgr);
Grain grain_of(const cv::Mat& gray);
// 0 for the same grain, up to 2.
float grain_distance(const Grain& a, const Grain& b);
Surface surface_of(const cv::Mat& bgr);
// The photo's colour cast as log-gains per channel, from the brighter half of its pixels
// (shades of grey), relative to neutral.
std::array<float, 3> colour_cast(const cv::Mat& bgr);

std::string serialize(const Description& d);
std::optional<Description> deserialize(std::string_view bytes);

}  // namespace talvero::recognition::detail
