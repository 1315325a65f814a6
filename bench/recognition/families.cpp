#include "families.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <opencv2/calib3d.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/flann.hpp>
#include <opencv2/imgproc.hpp>

namespace talvero::bench {
namespace {

// Trims and tiles cut from a larger texture are small parts of it: a fine enough common size
// and a modest inlier count link them; a family joined by mistake only moves pictures together.
constexpr int kSide = 384;
constexpr int kNeighbours = 6;
constexpr int kMinVotes = 10;
constexpr int kMinInliers = 14;
constexpr double kMinCover = 0.5;
constexpr double kChroma = 0.1, kLuminance = 0.2;  // log units

struct Seen {
  std::vector<cv::Point2f> points;
  cv::Vec3d log_colour;  // log of the mean R/G, B/G and luminance
};

int find(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

void join(std::vector<int>& parent, int a, int b) {
  a = find(parent, a), b = find(parent, b);
  if (a != b) parent[std::max(a, b)] = std::min(a, b);
}

double hull_cover(const std::vector<cv::Point2f>& points) {
  std::vector<cv::Point2f> hull;
  cv::convexHull(points, hull);
  return cv::contourArea(hull) / (kSide * kSide);
}

}  // namespace

Families find_families(const std::vector<cv::Mat>& pictures) {
  size_t n = pictures.size();
  std::vector<Seen> seen(n);
  std::vector<cv::Mat> descriptors(n);
  // Pictures are described, and their links verified, in parallel: each is independent, and
  // the families do not depend on the order in which links are joined.
  cv::parallel_for_(cv::Range(0, int(n)), [&](const cv::Range& range) {
    auto sift = cv::SIFT::create(600);
    for (size_t i = size_t(range.start); i < size_t(range.end); ++i) {
      // Square at a common size, so a crop of the same photograph lines up with it.
      cv::Mat square, gray;
      cv::resize(pictures[i], square, cv::Size(kSide, kSide), 0, 0, cv::INTER_AREA);
      cv::Scalar m = cv::mean(square);
      double r = m[2] + 1, g = m[1] + 1, b = m[0] + 1;
      seen[i].log_colour = {std::log(r / g), std::log(b / g),
                            std::log(0.3 * r + 0.6 * g + 0.1 * b)};
      cv::cvtColor(square, gray, cv::COLOR_BGR2GRAY);
      std::vector<cv::KeyPoint> kp;
      sift->detectAndCompute(gray, cv::noArray(), kp, descriptors[i]);
      for (auto& k : kp) seen[i].points.push_back(k.pt);
    }
  });
  cv::Mat all;
  std::vector<int> owner;
  for (size_t i = 0; i < n; ++i) {
    if (!descriptors[i].empty()) all.push_back(descriptors[i]);
    owner.insert(owner.end(), seen[i].points.size(), int(i));
  }
  std::vector<int> family(n), same(n);
  std::iota(family.begin(), family.end(), 0);
  std::iota(same.begin(), same.end(), 0);
  if (all.rows < kNeighbours) return {family, same};
  cv::flann::Index flann(all, cv::flann::KDTreeIndexParams(4));
  cv::Mat idx, dist;
  flann.knnSearch(all, idx, dist, kNeighbours, cv::flann::SearchParams(64));
  std::vector<int> first(n + 1, 0);
  for (int o : owner) ++first[o + 1];
  std::partial_sum(first.begin(), first.end(), first.begin());
  struct Link {
    int to;
    bool same;
  };
  std::vector<std::vector<Link>> links(n);
  cv::parallel_for_(cv::Range(0, int(n)), [&](const cv::Range& range) {
    for (size_t i = size_t(range.start); i < size_t(range.end); ++i) {
      std::map<int, std::pair<std::vector<cv::Point2f>, std::vector<cv::Point2f>>> votes;
      for (int row = first[i]; row < first[i + 1]; ++row) {
        std::vector<int> counted;
        for (int k = 0; k < kNeighbours; ++k) {
          int other = idx.at<int>(row, k), j = owner[other];
          if (size_t(j) == i || std::count(counted.begin(), counted.end(), j)) continue;
          counted.push_back(j);
          votes[j].first.push_back(seen[i].points[row - first[i]]);
          votes[j].second.push_back(seen[j].points[other - first[j]]);
        }
      }
      for (auto& [j, v] : votes) {
        if (int(v.first.size()) < kMinVotes) continue;
        std::vector<uchar> mask;
        cv::Mat h = cv::findHomography(v.first, v.second, cv::RANSAC, 4.0, mask, 2000, 0.995);
        if (h.empty() || cv::countNonZero(mask) < kMinInliers) continue;
        std::vector<cv::Point2f> in_i, in_j;
        for (size_t k = 0; k < mask.size(); ++k)
          if (mask[k]) in_i.push_back(v.first[k]), in_j.push_back(v.second[k]);
        cv::Vec3d d = seen[i].log_colour - seen[j].log_colour;
        bool alike = hull_cover(in_i) >= kMinCover && hull_cover(in_j) >= kMinCover &&
                     std::abs(d[0]) <= kChroma && std::abs(d[1]) <= kChroma &&
                     std::abs(d[2]) <= kLuminance;
        links[i].push_back({j, alike});
      }
    }
  });
  for (size_t i = 0; i < n; ++i)
    for (auto& l : links[i]) {
      join(family, int(i), l.to);
      if (l.same) join(same, int(i), l.to);
    }
  for (size_t i = 0; i < n; ++i) family[i] = find(family, int(i)), same[i] = find(same, int(i));
  return {family, same};
}

}  // namespace talvero::bench
