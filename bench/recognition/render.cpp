/*
 * Turns flat surface pictures into synthetic photos. A cluttered background is painted first, each
 * sheet is projected through a pinhole and pasted over it, and the camera step then changes the
 * light, focus and noise of the whole frame. Boxes come from the projected corners, which the
 * camera step does not move. The draws come from the caller's generator in sequence, so adding,
 * removing or reordering one changes what follows it for the same seed.
 */
#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <opencv2/imgproc.hpp>

namespace talvero::bench {
namespace {

double uni(std::mt19937& rng, double a, double b) {
  return std::uniform_real_distribution<double>(a, b)(rng);
}

// Where the corners of a flat sheet land in the photo: turned in its plane, tilted away from
// the camera about an axis in its plane, seen through a pinhole at about the photo's width.
std::vector<cv::Point2f> sheet_corners(cv::Size2d sheet, cv::Point2d centre, double turn_deg,
                                       double tilt_deg, double tilt_axis_deg, double focal) {
  double t = turn_deg * CV_PI / 180, a = tilt_axis_deg * CV_PI / 180, k = tilt_deg * CV_PI / 180;
  cv::Vec3d axis(std::cos(a), std::sin(a), 0);
  std::vector<cv::Point2f> out;
  // Top left first, then clockwise. paste() lists the picture's corners in the same order and the
  // homography pairs them by index, so the two lists must change together.
  for (auto [sx, sy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
    cv::Vec3d p(sx * sheet.width / 2, sy * sheet.height / 2, 0);
    p = cv::Vec3d(p[0] * std::cos(t) - p[1] * std::sin(t), p[0] * std::sin(t) + p[1] * std::cos(t),
                  0);
    // Rodrigues' rotation about the in-plane axis.
    cv::Vec3d r =
        p * std::cos(k) + axis.cross(p) * std::sin(k) + axis * axis.dot(p) * (1 - std::cos(k));
    // The sheet's centre lies at depth focal, so an untilted sheet is drawn at its own size in
    // pixels. A corner tilted back by focal / 2 has its offset divided by 1.5. The division needs
    // z above 0: no corner may come towards the camera by focal or more.
    double z = focal + r[2];
    out.emplace_back(float(centre.x + focal * r[0] / z), float(centre.y + focal * r[1] / z));
  }
  return out;
}

void paste(cv::Mat& photo, const cv::Mat& surface, const std::vector<cv::Point2f>& corners) {
  std::vector<cv::Point2f> src{{0, 0},
                               {float(surface.cols), 0},
                               {float(surface.cols), float(surface.rows)},
                               {0, float(surface.rows)}};
  cv::Mat h = cv::getPerspectiveTransform(src, corners);
  cv::Mat warped, mask;
  cv::warpPerspective(surface, warped, h, photo.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
  // A white picture warped in the same way marks where the surface landed. Without this mask the
  // black surround of the warped picture would cover the clutter.
  cv::warpPerspective(cv::Mat(surface.size(), CV_8U, cv::Scalar(255)), mask, h, photo.size(),
                      cv::INTER_LINEAR, cv::BORDER_CONSTANT);
  // copyTo takes every pixel with a non-zero mask, including edge pixels where interpolation mixed
  // the surface with black. Shrinking the mask by a pixel keeps that dark outline out of the
  // photo.
  cv::erode(mask, mask, cv::Mat());
  warped.copyTo(photo, mask);
}

// Clips to the photo before dividing: a box at x = -100 and 600 wide, in a photo 1000 wide,
// becomes x = 0 and width 0.5.
cv::Rect2d box_of(const std::vector<cv::Point2f>& corners, cv::Size size) {
  cv::Rect2d r = cv::boundingRect(corners);
  r &= cv::Rect2d(0, 0, size.width, size.height);
  return {r.x / size.width, r.y / size.height, r.width / size.width, r.height / size.height};
}

// Keeps the picture's aspect at the wanted area: aspect 2 and area 20000 give 200 by 100.
cv::Size2d sheet_of(const cv::Mat& surface, double area) {
  double aspect = double(surface.cols) / surface.rows;
  double w = std::sqrt(area * aspect);
  return {w, w / aspect};
}

}  // namespace

cv::Mat clutter(const cv::Mat& wall, cv::Size size, std::mt19937& rng) {
  cv::Mat out;
  // The longer side of the scaled wall is 0.6 to 1.6 times that of the photo, so a small one has
  // to be repeated to fill the frame.
  double scale =
      uni(rng, 0.6, 1.6) * std::max(size.width, size.height) / std::max(wall.cols, wall.rows);
  cv::Mat tile;
  cv::resize(wall, tile, cv::Size(), scale, scale, cv::INTER_LINEAR);
  out.create(size, CV_8UC3);
  for (int y = 0; y < size.height; y += tile.rows)
    for (int x = 0; x < size.width; x += tile.cols) {
      // The last tile of a row or column is cut to what is left, since a region reaching outside
      // the photo would make OpenCV throw.
      cv::Rect r(x, y, std::min(tile.cols, size.width - x), std::min(tile.rows, size.height - y));
      tile(cv::Rect(0, 0, r.width, r.height)).copyTo(out(r));
    }
  int objects = int(uni(rng, 4, 14));
  for (int i = 0; i < objects; ++i) {
    cv::Scalar colour(uni(rng, 10, 245), uni(rng, 10, 245), uni(rng, 10, 245));
    cv::Point c(int(uni(rng, 0, size.width)), int(uni(rng, 0, size.height)));
    int a = int(uni(rng, 0.03, 0.15) * size.width), b = int(uni(rng, 0.03, 0.2) * size.height);
    if (i % 3 == 0)
      cv::ellipse(out, c, cv::Size(a, b), uni(rng, 0, 180), 0, 360, colour, cv::FILLED,
                  cv::LINE_AA);
    else
      cv::rectangle(out, cv::Rect(c.x - a, c.y - b, 2 * a, 2 * b), colour, cv::FILLED);
  }
  return out;
}

Rendered whole_photo(const cv::Mat& surface, const cv::Mat& wall, cv::Size size,
                     std::mt19937& rng) {
  Rendered out;
  out.photo = clutter(wall, size, rng);
  double photo_area = double(size.width) * size.height;
  double focal = 1.1 * size.width;
  std::vector<cv::Point2f> corners;
  if (uni(rng, 0, 1) < 0.3) {
    // Close-up: the sheet runs past every edge of the frame.
    double diagonal = std::hypot(size.width, size.height);
    cv::Size2d sheet = sheet_of(surface, 1.0);
    // The area of 1 above only fixes the shape; f sets the size. A shorter side longer than the
    // frame's diagonal covers the frame at any turn when there is no tilt: 1600 by 1200 has a
    // diagonal of 2000, so that side is 2300 to 3000.
    double f = diagonal * uni(rng, 1.15, 1.5) / std::min(sheet.width, sheet.height);
    corners = sheet_corners(sheet * f, {size.width / 2.0, size.height / 2.0}, uni(rng, 0, 360),
                            uni(rng, 0, 20), uni(rng, 0, 180), focal);
  } else {
    double fill = uni(rng, 0.25, 0.9);
    cv::Size2d sheet = sheet_of(surface, fill * photo_area);
    double half = std::max(sheet.width, sheet.height) / 2;
    // Keeps a sheet that fits inside the frame before it is turned and tilted. With a width of
    // 1000, half = 300 gives 300 to 700. With half = 600 both bounds become 500, so the sheet is
    // centred and the range never runs backwards, which the distribution does not allow.
    cv::Point2d centre(
        uni(rng, std::min(half, size.width / 2.0), std::max(size.width - half, size.width / 2.0)),
        uni(rng, std::min(half, size.height / 2.0),
            std::max(size.height - half, size.height / 2.0)));
    corners =
        sheet_corners(sheet, centre, uni(rng, 0, 360), uni(rng, 0, 40), uni(rng, 0, 180), focal);
  }
  paste(out.photo, surface, corners);
  out.panels.push_back({box_of(corners, size)});
  camera(out.photo, rng);
  return out;
}

Rendered scene(const std::vector<cv::Mat>& surfaces, const cv::Mat& wall, cv::Size size,
               std::mt19937& rng) {
  Rendered out;
  out.photo = clutter(wall, size, rng);
  double photo_area = double(size.width) * size.height;
  double focal = 1.1 * size.width;
  std::vector<cv::Rect2d> taken;
  for (auto& surface : surfaces) {
    // A surface that finds no room in 60 tries is left out, so panels can be shorter than surfaces
    // and the two need not match by index.
    for (int attempt = 0; attempt < 60; ++attempt) {
      cv::Size2d sheet = sheet_of(surface, uni(rng, 0.05, 0.2) * photo_area);
      cv::Point2d centre(uni(rng, 0.15, 0.85) * size.width, uni(rng, 0.15, 0.85) * size.height);
      auto corners =
          sheet_corners(sheet, centre, uni(rng, 0, 360), uni(rng, 0, 40), uni(rng, 0, 180), focal);
      cv::Rect2d r = cv::boundingRect(corners);
      if (r.x < 0 || r.y < 0 || r.br().x > size.width || r.br().y > size.height) continue;
      // Only the new box is padded and the bare one is stored, so boxes stay at least 10 pixels
      // apart, not 20.
      cv::Rect2d padded(r.x - 10, r.y - 10, r.width + 20, r.height + 20);
      if (std::any_of(taken.begin(), taken.end(),
                      [&](const cv::Rect2d& t) { return (t & padded).area() > 0; }))
        continue;
      taken.push_back(r);
      paste(out.photo, surface, corners);
      out.panels.push_back({box_of(corners, size)});
      break;
    }
  }
  camera(out.photo, rng);
  return out;
}

// Works in floats from 0 to 1 without clamping between steps, so a highlight pushed above 1 can
// still be dimmed or blurred before the final conversion.
void camera(cv::Mat& photo, std::mt19937& rng) {
  cv::Mat f;
  photo.convertTo(f, CV_32FC3, 1 / 255.0);
  int w = f.cols, h = f.rows;
  // Exposure, an uneven light across the frame and a darker rim.
  double exposure = std::exp(uni(rng, -0.35, 0.35));
  double strength = uni(rng, 0, 0.6), dir = uni(rng, 0, 2 * CV_PI), vignette = uni(rng, 0, 0.35);
  // White balance: warm or cold, with some green or magenta.
  double temperature = uni(rng, -0.18, 0.18), tint = uni(rng, -0.06, 0.06);
  cv::Vec3f gain(float(1 - temperature), float(1 + tint), float(1 + temperature));  // B, G, R
  // Every draw is made either way, so the photos differ only in the light: how much of what the
  // engine misses is a light that no photo alone can tell from the surface's own colour.
  if (std::getenv("TALVERO_EVAL_KNOWN_LIGHT")) exposure = 1, gain = cv::Vec3f(1, 1, 1);
  bool glare = uni(rng, 0, 1) < 0.35;
  cv::Point2d glare_at(uni(rng, 0, w), uni(rng, 0, h));
  double glare_r = uni(rng, 0.05, 0.2) * w, glare_a = uni(rng, 0.3, 0.9);
  for (int y = 0; y < h; ++y) {
    auto* row = f.ptr<cv::Vec3f>(y);
    for (int x = 0; x < w; ++x) {
      double u = double(x) / w - 0.5, v = double(y) / h - 0.5;
      // t is 0.5 at the centre, where the ramp leaves the exposure as it is. With strength 0.6 and
      // dir 0 the left edge gets a factor of 0.7 and the right nearly 1.3. In a corner u * u + v *
      // v is 0.5, so the rim loses the full vignette share.
      double t = 0.5 + u * std::cos(dir) + v * std::sin(dir);
      double light =
          exposure * (1 - strength / 2 + strength * t) * (1 - vignette * (u * u + v * v) * 2);
      cv::Vec3f p = row[x].mul(gain) * float(light);
      if (glare) {
        double d2 = (x - glare_at.x) * (x - glare_at.x) + (y - glare_at.y) * (y - glare_at.y);
        float g = float(glare_a * std::exp(-d2 / (2 * glare_r * glare_r)));
        // Added after the gains and equal in all channels, so the glare itself stays white under a
        // colour cast.
        p += cv::Vec3f(g, g, g);
      }
      row[x] = p;
    }
  }
  if (uni(rng, 0, 1) < 0.5) {
    // Scales with the width so that the blur looks alike at any resolution: 0.5 to 2 pixels at
    // 1600 wide, 1 to 4 at 3200.
    double sigma = uni(rng, 0.5, 2.0) * w / 1600;
    cv::GaussianBlur(f, f, cv::Size(), sigma);
  }
  cv::Mat noise(f.size(), CV_32FC3);
  // cv::randn draws from OpenCV's own generator, so that one is seeded from rng; otherwise the
  // noise would not follow the caller's seed.
  cv::theRNG().state = rng();
  cv::randn(noise, 0, uni(rng, 0.004, 0.03));
  f += noise;
  // Values outside 0 to 1 saturate to 0 or 255 here.
  f.convertTo(photo, CV_8UC3, 255);
}

}  // namespace talvero::bench
