#include "recognition/scoring.h"

#include <algorithm>
#include <cmath>
#include <opencv2/calib3d.hpp>
#include <utility>
#include <vector>

namespace talvero::recognition::detail {
namespace {

// How much of the photo-wide cast estimate is removed: the estimate also carries the colour of
// the surface itself when it fills the photo.
constexpr float kCastShare = 0.0f;
constexpr float kChromaTolerance = 0.2f;  // log-ratio: white balance, glare, a little background
constexpr float kExposureFree = 0.4f;     // log-luminance difference that costs nothing
constexpr float kExposureTolerance = 0.4f;
constexpr float kSpreadTolerance = 0.2f;
constexpr float kGrainTolerance = 0.02f;
constexpr float kRatio = 0.85f;  // per picture, so repeats elsewhere in the catalogue don't count

float luminance(const std::array<float, 3>& log_rgb) {
  return std::log(0.2126f * std::exp(log_rgb[0]) + 0.7152f * std::exp(log_rgb[1]) +
                  0.0722f * std::exp(log_rgb[2]));
}

double sigmoid(double z) {
  return 1 / (1 + std::exp(-z));
}

// Each query row with its nearest entry row, where that is clearly nearer than the second
// nearest. The squared distances come from one matrix product (|q|² + |e|² - 2 q·e): a quarter
// of the time of a distance per pair, which took a fifth of a whole-photo search.
std::vector<std::pair<int, int>> ratio_matches(const cv::Mat& query, const cv::Mat& entry) {
  cv::Mat dots;
  cv::gemm(query, entry, 1, cv::noArray(), 0, dots, cv::GEMM_2_T);
  std::vector<float> entry_norms(size_t(entry.rows));
  for (int j = 0; j < entry.rows; ++j)
    entry_norms[size_t(j)] = float(entry.row(j).dot(entry.row(j)));
  const float ratio2 = kRatio * kRatio;
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < query.rows; ++i) {
    const float* dot = dots.ptr<float>(i);
    float norm = float(query.row(i).dot(query.row(i)));
    float best = INFINITY, second = INFINITY;
    int nearest = -1;
    for (int j = 0; j < entry.rows; ++j) {
      float d = std::max(0.f, norm + entry_norms[size_t(j)] - 2 * dot[j]);
      if (d < best)
        second = best, best = d, nearest = j;
      else if (d < second)
        second = d;
    }
    if (nearest >= 0 && best < ratio2 * second) out.emplace_back(i, nearest);
  }
  return out;
}

}  // namespace

float colour_cost(const Colour& q, const std::array<float, 3>& cast, const Colour& e) {
  float dr = (q.log_rgb[0] - q.log_rgb[1]) - kCastShare * (cast[0] - cast[1]) -
             (e.log_rgb[0] - e.log_rgb[1]);
  float db = (q.log_rgb[2] - q.log_rgb[1]) - kCastShare * (cast[2] - cast[1]) -
             (e.log_rgb[2] - e.log_rgb[1]);
  float chroma = (dr * dr + db * db) / (kChromaTolerance * kChromaTolerance);
  float dl = std::max(0.f, std::abs(luminance(q.log_rgb) - luminance(e.log_rgb)) - kExposureFree);
  float exposure = dl * dl / (kExposureTolerance * kExposureTolerance);
  float spread = 0;
  for (int k = 0; k < 3; ++k) {
    float ds = q.spread[k] - e.spread[k];
    spread += ds * ds / (kSpreadTolerance * kSpreadTolerance);
  }
  return chroma + exposure + 0.15f * spread;
}

Verified verify(const std::vector<cv::Point2f>& points, const cv::Mat& descriptors, double side,
                const Description& entry) {
  if (descriptors.rows < 8 || entry.descriptors.rows < 8) return {};
  std::vector<cv::Point2f> from, to;
  for (auto [query, nearest] : ratio_matches(descriptors, entry.descriptors)) {
    from.push_back(entry.points[size_t(nearest)]);
    to.push_back(points[size_t(query)]);
  }
  if (from.size() < 8) return {};
  std::vector<uchar> mask;
  double threshold = 0.012 * side;
  // Most verified pictures are wrong ones, on which plain RANSAC spends all its iterations.
  // USAC's early rejection of bad models fits in a thirtieth of the time and finds the same
  // inliers for the right pictures (fewer chance ones for the wrong).
  cv::Mat h = cv::findHomography(from, to, cv::USAC_FAST, threshold, mask, 800, 0.995);
  if (h.empty()) return {};
  // A flat surface photographed within about 60 degrees keeps its orientation and area
  // within bounds; anything else is a chance fit.
  double det = h.at<double>(0, 0) * h.at<double>(1, 1) - h.at<double>(0, 1) * h.at<double>(1, 0);
  if (!(det > 0.01 && det < 100)) return {};
  Verified out;
  out.inliers = cv::countNonZero(mask);
  float w = float(entry.size.width), ht = float(entry.size.height);
  std::vector<cv::Point2f> corners{{0, 0}, {w, 0}, {w, ht}, {0, ht}}, mapped;
  cv::perspectiveTransform(corners, mapped, h);
  std::copy(mapped.begin(), mapped.end(), out.corners.begin());
  return out;
}

float grain_cost(float distance) {
  return distance / kGrainTolerance;
}

double prescore(const Match& m, bool embedded) {
  Match unverified = m;
  unverified.inliers = 0;
  return similarity(unverified, embedded);
}

double similarity(const Match& m, bool embedded) {
  if (embedded) {
    // The same kind of fit with the embedding's cosine and its patch-by-patch likeness beside
    // the rest (bench/recognition/fit_similarity.py on the dev split).
    double geometry = std::log1p(std::max(0, m.inliers - 7));
    double z = -17.619 - 1.555 * m.texture + 9.290 * m.surface + 2.769 * m.embedding +
               6.749 * m.patches - 0.057 * std::min(m.colour, 12.0) + 0.821 * std::log1p(m.votes) +
               0.454 * geometry;
    return 100 * sigmoid(z);
  }
  // A logistic fit on rendered photos of catalogue surfaces and of strangers (weighted up, so a
  // stranger rarely crosses the threshold). The surface carries plain surfaces; votes and
  // verified keypoints carry the rest.
  double geometry = std::log1p(std::max(0, m.inliers - 7));
  double z = -18.098 + 0.068 * m.texture + 14.84 * m.surface - 0.048 * std::min(m.colour, 12.0) +
             1.066 * std::log1p(m.votes) + 0.399 * geometry;
  return 100 * sigmoid(z);
}

}  // namespace talvero::recognition::detail
