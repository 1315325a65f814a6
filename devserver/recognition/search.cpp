// A search: decode once at the size the regions need and describe the photo once; each region
// (a manual frame, or a proposal in auto and whole mode) is summarised from the keypoints that
// fall in it and its own colour, shortlisted by texture words and colour, verified with a
// homography, and ranked by calibrated similarity. Auto mode keeps the confident regions that
// do not overlap.
#include <algorithm>
#include <map>
#include <opencv2/core/utility.hpp>

#include "recognition/index_impl.h"
#include "recognition/photo.h"
#include "recognition/proposals.h"
#include "recognition/scoring.h"

namespace talvero::recognition {
namespace {

using Clock = std::chrono::steady_clock;
using detail::Description;

constexpr int kSceneSide = 1000;       // decoded long side in auto and whole mode
constexpr int kRegionMinPixels = 320;  // manual frames are decoded so they reach this
constexpr int kFrameKeypoints = 500;
constexpr size_t kVerifiedPerRegion = 10;
constexpr size_t kWholeProposals = 6;
constexpr size_t kAutoProposals = 14;
constexpr double kAutoOverlap = 0.3;
constexpr double kAutoContainment = 0.6;

cv::Mat crop(const cv::Mat& photo, const Box& b) {
  int x0 = std::clamp(int(b.x * photo.cols), 0, photo.cols - 1);
  int y0 = std::clamp(int(b.y * photo.rows), 0, photo.rows - 1);
  int x1 = std::clamp(int((b.x + b.width) * photo.cols + 0.5), x0 + 1, photo.cols);
  int y1 = std::clamp(int((b.y + b.height) * photo.rows + 0.5), y0 + 1, photo.rows);
  return photo(cv::Rect(x0, y0, x1 - x0, y1 - y0));
}

// Keypoints of one region of the photo, in the described photo's pixels.
struct Keypoints {
  std::vector<cv::Point2f> points;
  cv::Mat descriptors;
  double side = 0;  // long side of the region, for RANSAC's tolerance
};

Keypoints all_of(const Description& d) {
  return Keypoints{d.points, d.descriptors, double(std::max(d.size.width, d.size.height))};
}

class Searcher {
 public:
  Searcher(const CatalogueIndex::Impl& index, std::array<float, 3> cast)
      : index_(index), cast_(cast) {}

  // Texture and colour for every shortlisted picture, best first by their prescore.
  std::vector<Match> shortlist(const Keypoints& k, const detail::Colour& colour) const {
    cv::Mat vlad = index_.vocabulary->impl().vlad(k.descriptors);
    std::vector<Match> out;
    for (size_t e : index_.shortlist(vlad, colour, cast_)) {
      Match m;
      m.entry = e;
      m.texture = index_.texture_similarity(e, vlad);
      m.colour = detail::colour_cost(colour, cast_, index_.colours[e]);
      out.push_back(m);
    }
    std::sort(out.begin(), out.end(), [](const Match& a, const Match& b) {
      return detail::prescore(a.texture, a.colour) > detail::prescore(b.texture, b.colour);
    });
    return out;
  }

  // Verifies the first `count` and ranks all by similarity.
  void verify(std::vector<Match>& matches, const Keypoints& k, size_t count) const {
    for (size_t i = 0; i < matches.size(); ++i) {
      if (i < count) matches[i].inliers = inliers(k, matches[i].entry);
      matches[i].similarity =
          detail::similarity(matches[i].texture, matches[i].colour, matches[i].inliers);
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Match& a, const Match& b) { return a.similarity > b.similarity; });
  }

 private:
  int inliers(const Keypoints& k, size_t entry) const {
    if (k.descriptors.rows < 8 || index_.keypoints[entry] < 8 || !index_.descriptions) return 0;
    auto bytes = index_.descriptions(index_.keys[entry]);
    if (!bytes) return 0;
    auto d = detail::deserialize(*bytes);
    return d ? detail::verified_inliers(k.points, k.descriptors, k.side, *d) : 0;
  }

  const CatalogueIndex::Impl& index_;
  std::array<float, 3> cast_;
};

std::vector<Match> top(std::vector<Match> matches) {
  if (matches.size() > kMaxCandidates) matches.resize(kMaxCandidates);
  return matches;
}

double best(const RegionResult& r) {
  return r.matches.empty() ? 0 : r.matches.front().similarity;
}

// Keeps each picture once, with its best evidence.
std::vector<Match> merged(const std::vector<std::vector<Match>>& lists) {
  std::map<size_t, Match> by_entry;
  auto order = [](const Match& a) { return a.similarity; };
  for (auto& list : lists)
    for (auto& m : list)
      if (auto it = by_entry.find(m.entry); it == by_entry.end() || order(it->second) < order(m))
        by_entry[m.entry] = m;
  std::vector<Match> all;
  for (auto& [e, m] : by_entry) all.push_back(m);
  std::sort(all.begin(), all.end(),
            [&](const Match& a, const Match& b) { return order(a) > order(b); });
  return all;
}

std::vector<RegionResult> select_auto(std::vector<RegionResult> scored) {
  std::stable_sort(scored.begin(), scored.end(),
                   [](const RegionResult& a, const RegionResult& b) { return best(a) > best(b); });
  std::vector<RegionResult> out;
  for (auto& s : scored) {
    if (out.size() == kMaxRegions || best(s) < kMatchThreshold) break;
    bool overlaps = std::any_of(out.begin(), out.end(), [&](const RegionResult& r) {
      return detail::iou(r.box, s.box) > kAutoOverlap ||
             detail::containment(r.box, s.box) > kAutoContainment;
    });
    if (!overlaps) out.push_back(std::move(s));
  }
  return out;
}

int manual_side(const std::vector<Box>& frames) {
  double smallest = 1;
  for (auto& f : frames) smallest = std::min(smallest, std::max(f.width, f.height));
  return std::clamp(int(kRegionMinPixels / std::max(smallest, 0.02)), kSceneSide, 4096);
}

std::vector<RegionResult> search_frames(const Searcher& searcher, const cv::Mat& photo,
                                        const std::vector<Box>& frames,
                                        Clock::time_point deadline) {
  std::vector<RegionResult> out(frames.size());
  cv::parallel_for_(cv::Range(0, static_cast<int>(frames.size())), [&](const cv::Range& r) {
    for (int i = r.start; i < r.end; ++i) {
      out[i].box = frames[i];
      if (Clock::now() > deadline) continue;
      cv::Mat region = crop(photo, frames[i]);
      Description d = detail::describe(region, kFrameKeypoints);
      Keypoints k = all_of(d);
      auto matches = searcher.shortlist(k, d.colour);
      searcher.verify(matches, k, kVerifiedPerRegion);
      out[i].matches = top(std::move(matches));
    }
  });
  return out;
}

// Whole and auto: the photo and the regions proposed in it, each described on its own so that
// a plain surface keeps its keypoints beside a busy background.
std::vector<RegionResult> search_scene(const Searcher& searcher, const cv::Mat& photo, Mode mode,
                                       Clock::time_point deadline) {
  auto boxes =
      detail::propose_regions(photo, mode == Mode::kAuto ? kAutoProposals : kWholeProposals);
  boxes.insert(boxes.begin(), Box{});
  auto scored = search_frames(searcher, photo, boxes, deadline);
  if (mode == Mode::kWhole) {
    // The surface may fill only part of the photo: each picture with its best evidence.
    std::vector<std::vector<Match>> lists;
    for (auto& s : scored) lists.push_back(s.matches);
    return {RegionResult{Box{}, top(merged(lists))}};
  }
  auto whole = scored.front();
  auto out = select_auto(std::move(scored));
  // Nothing stood out: the photo as a whole, so the customer still sees the nearest patterns.
  if (out.empty()) out.push_back(RegionResult{Box{}, whole.matches});
  return out;
}

}  // namespace

SearchResult search(const CatalogueIndex& index, const SearchRequest& request) {
  SearchResult out;
  const auto& impl = index.impl();
  int side = request.mode == Mode::kManual ? manual_side(request.frames) : kSceneSide;
  auto decoded = detail::decode_photo(request.photo, side);
  if (auto* error = std::get_if<PhotoError>(&decoded)) {
    out.error = *error;
    return out;
  }
  const cv::Mat& photo = std::get<detail::Decoded>(decoded).bgr;
  if (impl.keys.empty()) {
    for (auto& f : request.mode == Mode::kManual ? request.frames : std::vector<Box>{Box{}})
      out.regions.push_back(RegionResult{f, {}});
    return out;
  }
  Searcher searcher(impl, detail::colour_cast(photo));
  out.regions = request.mode == Mode::kManual
                    ? search_frames(searcher, photo, request.frames, request.deadline)
                    : search_scene(searcher, photo, request.mode, request.deadline);
  out.timed_out = Clock::now() > request.deadline;
  return out;
}

void warm_up() {
  cv::Mat noise(240, 320, CV_8UC3);
  cv::randu(noise, 0, 255);
  detail::propose_regions(noise, kWholeProposals);
  detail::describe(noise, kFrameKeypoints);
}

}  // namespace talvero::recognition
