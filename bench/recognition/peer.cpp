/*
 * Finds catalogue pictures in a photo by classic feature matching, as a yardstick for the engine.
 * Adding a picture appends its SIFT descriptors to one large matrix and records the owner and
 * local row of each in parallel tables; building puts a k-d tree over that matrix. A search lets
 * the photo's descriptors vote for pictures through those tables, checks the leaders with a
 * homography, and weighs the inliers by colour agreement. All pictures must therefore be added
 * before building, and building must come before searching.
 */
#include "peer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace talvero::bench {
namespace {

using recognition::Box;
using recognition::Match;
using recognition::RegionResult;

constexpr float kRatio = 0.75f;
constexpr int kMinVotes = 6;
constexpr size_t kVerified = 8;

// Works in place, since row() shares the matrix data. Entries 1 and 3 become 0.25 and 0.75, then
// 0.5 and 0.866, so each nonzero row ends with unit length.
void root_sift(cv::Mat& d) {
  for (int i = 0; i < d.rows; ++i) {
    cv::Mat r = d.row(i);
    double l1 = cv::norm(r, cv::NORM_L1);
    if (l1 > 0) r /= l1;
    cv::sqrt(r, r);
  }
}

// Leaves out the value channel, so brightness has little influence. OpenCV stores 8-bit hue as 0
// to 179, hence the range of 180.
cv::Mat hsv_hist(const cv::Mat& bgr) {
  cv::Mat hsv, hist;
  cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
  int channels[] = {0, 1}, bins[] = {30, 32};
  float h[] = {0, 180}, s[] = {0, 256};
  const float* ranges[] = {h, s};
  cv::calcHist(&hsv, 1, channels, cv::Mat(), hist, 2, bins, ranges);
  cv::normalize(hist, hist, 1, 0, cv::NORM_L1);
  return hist;
}

// Saturates towards 100: a score of 15 gives about 50, and 30 about 75.
double similarity_of(double score) {
  return 100 * (1 - std::exp(-score / 21.6));  // 50 at kConfidentInliers with full colour agreement
}

}  // namespace

// The bytes must decode, because cvtColor throws on an empty image.
void Peer::add(std::string key, std::string_view bytes) {
  cv::Mat image =
      cv::imdecode(cv::Mat(1, int(bytes.size()), CV_8U, (void*)bytes.data()), cv::IMREAD_COLOR);
  cv::Mat gray;
  cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
  std::vector<cv::KeyPoint> kp;
  cv::Mat d;
  cv::SIFT::create(1000)->detectAndCompute(gray, cv::noArray(), kp, d);
  root_sift(d);
  Picture p;
  p.size = image.size();
  for (auto& k : kp) p.points.push_back(k.pt);
  p.hist = hsv_hist(image);
  int index = int(pictures_.size());
  // One entry per descriptor, in matrix order: if the first picture has 900 rows, global row 905
  // is row 5 of picture 1.
  for (int i = 0; i < d.rows; ++i) owner_.push_back(index), row_in_owner_.push_back(i);
  all_descriptors_.push_back(d);
  keys_.push_back(std::move(key));
  pictures_.push_back(std::move(p));
}

void Peer::build() {
  flann_ = std::make_unique<cv::flann::Index>(all_descriptors_, cv::flann::KDTreeIndexParams(4));
}

recognition::SearchResult Peer::search(std::string_view bytes, recognition::Mode mode) const {
  recognition::SearchResult out;
  cv::Mat photo =
      cv::imdecode(cv::Mat(1, int(bytes.size()), CV_8U, (void*)bytes.data()), cv::IMREAD_COLOR);
  if (photo.empty()) {
    out.error = recognition::PhotoError::kUndecodable;
    return out;
  }
  cv::Mat gray;
  cv::cvtColor(photo, gray, cv::COLOR_BGR2GRAY);
  std::vector<cv::KeyPoint> kp;
  cv::Mat d;
  cv::SIFT::create(4000)->detectAndCompute(gray, cv::noArray(), kp, d);
  if (d.rows >= 2) root_sift(d);
  std::map<int, std::pair<std::vector<cv::Point2f>, std::vector<cv::Point2f>>> votes;
  if (d.rows >= 2) {
    cv::Mat idx, dist;
    flann_->knnSearch(d, idx, dist, 2, cv::flann::SearchParams(32));
    // FLANN returns squared L2 distances, so the ratio is squared too: the nearest must be under
    // 0.5625 of the second.
    for (int i = 0; i < d.rows; ++i)
      if (dist.at<float>(i, 0) < kRatio * kRatio * dist.at<float>(i, 1)) {
        int row = idx.at<int>(i, 0);
        auto& v = votes[owner_[row]];
        v.first.push_back(pictures_[owner_[row]].points[row_in_owner_[row]]);
        v.second.push_back(kp[i].pt);
      }
  }
  std::vector<std::pair<size_t, int>> ranked;
  for (auto& [pic, v] : votes)
    if (int(v.first.size()) >= kMinVotes) ranked.push_back({v.first.size(), pic});
  // Reverse iterators sort by falling votes, so the cut below keeps the strongest.
  std::sort(ranked.rbegin(), ranked.rend());
  if (ranked.size() > kVerified) ranked.resize(kVerified);
  cv::Mat photo_hist = hsv_hist(photo);
  struct Found {
    Match match;
    Box box;
  };
  std::vector<Found> found;
  for (auto [n, pic] : ranked) {
    auto& [from, to] = votes.at(pic);
    std::vector<uchar> mask;
    // The tolerance grows with the photo: 5 pixels at a width of 1600, 12.5 at 4000.
    cv::Mat h = cv::findHomography(from, to, cv::RANSAC, 5.0 * photo.cols / 1600, mask);
    if (h.empty()) continue;
    int inliers = cv::countNonZero(mask);
    const Picture& p = pictures_[pic];
    std::vector<cv::Point2f> corners{{0, 0},
                                     {float(p.size.width), 0},
                                     {float(p.size.width), float(p.size.height)},
                                     {0, float(p.size.height)}},
        projected;
    cv::perspectiveTransform(corners, projected, h);
    cv::Rect2d r = cv::boundingRect(projected);
    // A projected picture can reach outside the photo; without this clipping the crop for the
    // histogram would throw.
    r &= cv::Rect2d(0, 0, photo.cols, photo.rows);
    Box box{r.x / photo.cols, r.y / photo.rows, r.width / photo.cols, r.height / photo.rows};
    cv::Mat region_hist = r.area() > 64 ? hsv_hist(photo(cv::Rect(r))) : photo_hist;
    double corr = std::max(0.0, cv::compareHist(region_hist, p.hist, cv::HISTCMP_CORREL));
    Match m;
    m.entry = size_t(pic);
    m.inliers = inliers;
    // Colour scales the inliers by 0.6 to 1: 20 inliers at correlation 0.5 score 16, about 52.
    m.similarity = similarity_of(inliers * (0.6 + 0.4 * corr));
    found.push_back({m, box});
  }
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.match.similarity > b.match.similarity; });
  RegionResult whole{Box{}, {}};
  for (auto& f : found)
    if (whole.matches.size() < recognition::kMaxCandidates) whole.matches.push_back(f.match);
  if (mode != recognition::Mode::kAuto) {
    out.regions.push_back(whole);
    return out;
  }
  // Regions are where confident pictures' homographies put them.
  for (auto& f : found) {
    // Matches arrive best first, so a stronger one claims its area before a weaker overlapping one
    // is tested.
    if (f.match.inliers < kConfidentInliers || f.box.width <= 0 || f.box.height <= 0) continue;
    if (out.regions.size() == recognition::kMaxRegions) break;
    bool overlaps = false;
    for (auto& r : out.regions) {
      double ix =
          std::min(r.box.x + r.box.width, f.box.x + f.box.width) - std::max(r.box.x, f.box.x);
      double iy =
          std::min(r.box.y + r.box.height, f.box.y + f.box.height) - std::max(r.box.y, f.box.y);
      double i = ix > 0 && iy > 0 ? ix * iy : 0;
      overlaps |= i / (r.box.width * r.box.height + f.box.width * f.box.height - i) > 0.3;
    }
    if (!overlaps) out.regions.push_back(RegionResult{f.box, {f.match}});
  }
  // Auto mode falls back to the whole photo's candidates when no region qualifies.
  if (out.regions.empty()) out.regions.push_back(whole);
  return out;
}

}  // namespace talvero::bench
