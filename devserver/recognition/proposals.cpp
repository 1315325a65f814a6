/*
 * Proposes boxes, in fractions of the photo, that may each hold one surface. propose_regions
 * shrinks the photo, turns its pixels into feature rows, clusters them with three cluster counts
 * and collects the connected patches of each cluster as boxes. Two centred crops join them, and
 * near-duplicates are dropped from the largest down. iou and containment also serve the search
 * when it compares regions.
 */
#include "recognition/proposals.h"
#include "recognition/photo.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace talvero::recognition::detail {
namespace {

constexpr int kSide = 128;
// The area limits are shares of the shrunken photo: at 128 x 96, or 12,288 pixels, a patch needs
// at least 308 pixels. The fill limit is the patch's share of its own bounding box, which turns
// away thin diagonals and rings.
constexpr double kMinArea = 0.025;
constexpr double kMaxArea = 0.85;
constexpr double kMinFill = 0.5;

// Per pixel: colour (Lab, lightness weighted down since light falls unevenly) and local contrast.
cv::Mat pixel_features(const cv::Mat& small) {
  cv::Mat f32, lab;
  // Float input to the Lab conversion has to lie in 0..1.
  small.convertTo(f32, CV_32F, 1 / 255.0);
  cv::GaussianBlur(f32, f32, cv::Size(3, 3), 0);
  cv::cvtColor(f32, lab, cv::COLOR_BGR2Lab);
  std::vector<cv::Mat> ch;
  cv::split(lab, ch);
  cv::Mat mean, sq, var;
  cv::boxFilter(ch[0], mean, CV_32F, cv::Size(7, 7));
  cv::boxFilter(ch[0].mul(ch[0]), sq, CV_32F, cv::Size(7, 7));
  var = sq - mean.mul(mean);
  cv::Mat contrast;
  // The variance is the mean of squares less the squared mean. Rounding can push it just below
  // zero on flat areas, where the root would give NaN.
  cv::sqrt(cv::max(var, 0), contrast);
  // One row per pixel, line by line. propose_regions relies on this order when it folds the
  // cluster labels back into a picture.
  cv::Mat out(static_cast<int>(small.total()), 4, CV_32F);
  for (int y = 0, i = 0; y < small.rows; ++y)
    for (int x = 0; x < small.cols; ++x, ++i) {
      float* r = out.ptr<float>(i);
      r[0] = ch[0].at<float>(y, x) / 10;
      r[1] = ch[1].at<float>(y, x) / 4;
      r[2] = ch[2].at<float>(y, x) / 4;
      r[3] = contrast.at<float>(y, x) / 2;
    }
  return out;
}

void add_components(const cv::Mat& labels, int k, std::vector<Box>& out) {
  cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5));
  double total = double(labels.total());
  for (int c = 0; c < k; ++c) {
    cv::Mat mask = labels == c;
    // Closing fills pinholes before opening removes specks and thin bridges, so that patches
    // joined by a few pixels come apart.
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, kernel);
    cv::morphologyEx(mask, mask, cv::MORPH_OPEN, kernel);
    cv::Mat comp, stats, centroids;
    int n = cv::connectedComponentsWithStats(mask, comp, stats, centroids, 8);
    // Component 0 is the background of the mask. Separate patches of one cluster become separate
    // boxes.
    for (int i = 1; i < n; ++i) {
      double area = stats.at<int>(i, cv::CC_STAT_AREA);
      int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
      double box_area = double(w) * h;
      if (area < kMinArea * total || box_area > kMaxArea * total || area < kMinFill * box_area)
        continue;
      out.push_back(Box{double(stats.at<int>(i, cv::CC_STAT_LEFT)) / labels.cols,
                        double(stats.at<int>(i, cv::CC_STAT_TOP)) / labels.rows,
                        double(w) / labels.cols, double(h) / labels.rows});
    }
  }
}

double area(const Box& b) {
  return b.width * b.height;
}

double intersection(const Box& a, const Box& b) {
  double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

// Disjoint boxes return 0 before the division, so two empty boxes do not divide by zero.
double iou(const Box& a, const Box& b) {
  double i = intersection(a, b);
  return i > 0 ? i / (area(a) + area(b) - i) : 0;
}

// A quarter-size box inside the whole photo scores 1 here but 0.25 in iou, which tells nesting
// from likeness.
double containment(const Box& a, const Box& b) {
  double i = intersection(a, b);
  return i > 0 ? i / std::min(area(a), area(b)) : 0;
}

std::vector<Box> propose_regions(const cv::Mat& bgr, size_t limit) {
  double f = double(kSide) / std::max(bgr.cols, bgr.rows);
  cv::Mat small = scaled(bgr, f);
  cv::Mat features = pixel_features(small);
  std::vector<Box> found;
  cv::theRNG().state = 0x5eed;  // the same photo gives the same regions
  for (int k : {3, 5, 8}) {
    cv::Mat labels;
    cv::kmeans(features, k, labels, cv::TermCriteria(cv::TermCriteria::MAX_ITER, 12, 0), 1,
               cv::KMEANS_PP_CENTERS);
    add_components(labels.reshape(1, small.rows), k, found);
  }
  // Centred crops, there even when clustering finds nothing: 0.6 spans 0.2 to 0.8 on both axes.
  for (double s : {0.6, 0.8}) found.push_back(Box{(1 - s) / 2, (1 - s) / 2, s, s});
  std::stable_sort(found.begin(), found.end(),
                   [](const Box& a, const Box& b) { return area(a) > area(b); });
  std::vector<Box> out;
  for (auto& b : found) {
    if (out.size() == limit) break;
    // Of two boxes that nearly coincide the larger stays, being first in the order. The two crops
    // have an iou of 0.36 / 0.64 = 0.56, so both can stay.
    if (std::none_of(out.begin(), out.end(), [&](const Box& o) { return iou(o, b) > 0.85; }))
      out.push_back(b);
  }
  return out;
}

}  // namespace talvero::recognition::detail
