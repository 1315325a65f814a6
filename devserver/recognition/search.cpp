// A search: decode once at the size the regions need; each region (a manual frame, or the
// photo and the regions proposed in it) is described on its own, shortlisted by the votes of its
// keypoints and by texture words, grain and colour, verified with a homography, and ranked by
// calibrated similarity. Auto mode also describes the whole photo at full detail so that the
// pictures verifying there outline their panels, and keeps the confident regions that do not
// overlap.
#include <algorithm>
#include <future>
#include <map>

#include "recognition/blas_threads.h"
#include "recognition/embedding.h"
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
constexpr size_t kVerifiedByVotes = 6;  // of those, the most voted; the rest by texture and colour
constexpr size_t kByEmbedding = 12;     // shortlisted by the embedding, when there is one
constexpr size_t kWholeProposals = 4;
constexpr size_t kAutoProposals = 10;
constexpr double kAutoOverlap = 0.3;
constexpr double kAutoContainment = 0.6;
constexpr double kMaxGrowth = 2.5;  // a verified outline may enlarge its region this much
// Auto mode also looks for the pictures whose keypoints the whole photo holds, at full detail:
// each one verified there outlines a panel however small or alike its surroundings.
constexpr int kDetailKeypoints = 1500;
constexpr size_t kDetailCandidates = 12;
constexpr int kDetailInliers = 12;
constexpr double kMaxOutline = 0.9;  // of the photo: a larger outline is the photo's own search

cv::Mat crop(const cv::Mat& photo, const Box& b) {
  int x0 = std::clamp(int(b.x * photo.cols), 0, photo.cols - 1);
  int y0 = std::clamp(int(b.y * photo.rows), 0, photo.rows - 1);
  int x1 = std::clamp(int((b.x + b.width) * photo.cols + 0.5), x0 + 1, photo.cols);
  int y1 = std::clamp(int((b.y + b.height) * photo.rows + 0.5), y0 + 1, photo.rows);
  return photo(cv::Rect(x0, y0, x1 - x0, y1 - y0));
}

double area(const Box& b) {
  return b.width * b.height;
}

// Keypoints of one region of the photo, in the described region's pixels.
struct Keypoints {
  std::vector<cv::Point2f> points;
  cv::Mat descriptors;
  cv::Size size;  // of the described region
  Box box;        // the region on the photo
};

Keypoints all_of(const Description& d, const Box& box) {
  return Keypoints{d.points, d.descriptors, d.size, box};
}

// The bounding box of a verified picture's outline on the photo, clipped to it.
std::optional<Box> placed(const std::array<cv::Point2f, 4>& corners, const Keypoints& k) {
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (auto& c : corners) {
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
  }
  auto fx = [&](float x) { return std::clamp(k.box.x + x / k.size.width * k.box.width, 0.0, 1.0); };
  auto fy = [&](float y) {
    return std::clamp(k.box.y + y / k.size.height * k.box.height, 0.0, 1.0);
  };
  Box b{fx(x0), fy(y0), fx(x1) - fx(x0), fy(y1) - fy(y0)};
  if (!(b.width > 0.01 && b.height > 0.01)) return std::nullopt;
  return b;
}

// A picture verified on part of the photo, where it lies.
struct Outline {
  size_t entry;
  Box box;
};

// Whether a picture verified by this many keypoints, placed there, outlines a panel.
bool outlines_panel(int inliers, const std::optional<Box>& placed) {
  return inliers >= kDetailInliers && placed && area(*placed) < kMaxOutline;
}

class Searcher {
 public:
  Searcher(const CatalogueIndex::Impl& index, std::array<float, 3> cast)
      : index_(index), cast_(cast) {}

  bool embedded() const { return !index_.embeddings.empty(); }

  // The region's embedding and patch tokens, or empty matrices without an embedder.
  struct Embedded {
    cv::Mat whole, patches;
  };
  Embedded embedding(const cv::Mat& region) const {
    if (!embedded()) return {};
    std::vector<cv::Mat> patches;
    auto whole = detail::embed(*index_.embedder, {region}, &patches).front();
    return {whole, patches.front()};
  }

  // Every shortlisted picture with its texture, surface, embedding, colour and votes: the most
  // voted first, then the rest by their prescore.
  std::vector<Match> shortlist(const Keypoints& k, const Description& d,
                               const Embedded& region) const {
    const cv::Mat& embedding = region.whole;
    cv::Mat vlad = index_.vocabulary->impl().vlad(k.descriptors);
    auto voted = index_.votes(k.descriptors);
    std::vector<Match> out;
    auto add = [&](size_t e) {
      if (std::any_of(out.begin(), out.end(), [&](const Match& m) { return m.entry == e; })) return;
      Match m;
      m.entry = e;
      m.texture = index_.texture_similarity(e, vlad);
      m.surface = index_.surface_similarity(e, d.surface);
      if (!embedding.empty()) {
        m.embedding = index_.embedding_similarity(e, embedding);
        m.patches = index_.patch_similarity(e, region.patches);
      }
      m.colour = detail::colour_cost(d.colour, cast_, index_.colours[e]);
      m.grain = detail::grain_distance(d.grain, index_.grains[e]);
      auto v = std::find_if(voted.begin(), voted.end(), [&](auto& x) { return x.first == e; });
      m.votes = v == voted.end() ? 0 : v->second;
      out.push_back(m);
    };
    for (size_t i = 0; i < std::min(kVerifiedByVotes, voted.size()); ++i) add(voted[i].first);
    size_t by_votes = out.size();
    if (!embedding.empty())
      for (size_t e : index_.nearest_embeddings(embedding, region.patches, kByEmbedding)) add(e);
    for (size_t e : index_.shortlist(vlad, d.surface, d.colour, d.grain, cast_)) add(e);
    std::sort(out.begin() + by_votes, out.end(), [&](const Match& a, const Match& b) {
      return detail::prescore(a, embedded()) > detail::prescore(b, embedded());
    });
    return out;
  }

  // Outlines of the most voted pictures that verify in the photo described at full detail.
  std::vector<Outline> outlines(const Description& d) const {
    Keypoints k = all_of(d, Box{});
    std::vector<Outline> out;
    auto voted = index_.votes(k.descriptors);
    for (size_t i = 0; i < std::min(kDetailCandidates, voted.size()); ++i) {
      auto v = verified(k, voted[i].first);
      if (auto box = placed(v.corners, k); outlines_panel(v.inliers, box))
        out.push_back({voted[i].first, *box});
    }
    return out;
  }

  // Verifies the first `count` and ranks all by similarity.
  void verify(std::vector<Match>& matches, const Keypoints& k, size_t count) const {
    for (size_t i = 0; i < matches.size(); ++i) {
      if (i < count) {
        auto v = verified(k, matches[i].entry);
        matches[i].inliers = v.inliers;
        if (v.inliers > 0) matches[i].placed = placed(v.corners, k);
      }
      matches[i].similarity = detail::similarity(matches[i], embedded());
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Match& a, const Match& b) { return a.similarity > b.similarity; });
  }

 private:
  detail::Verified verified(const Keypoints& k, size_t entry) const {
    if (k.descriptors.rows < 8 || index_.keypoints[entry] < 8 || !index_.descriptions) return {};
    auto bytes = index_.descriptions(index_.keys[entry]);
    if (!bytes) return {};
    auto d = detail::deserialize(*bytes);
    double side = std::max(k.size.width, k.size.height);
    return d ? detail::verify(k.points, k.descriptors, side, *d) : detail::Verified{};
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

// A region's first picture when it was verified within reach of the region: it outlines its
// panel better than the proposal that found it, which may take in clutter of the same colour or
// only part of the panel.
const Match* placed_first(const RegionResult& r) {
  if (r.matches.empty() || !r.matches.front().placed ||
      area(*r.matches.front().placed) > kMaxGrowth * area(r.box))
    return nullptr;
  return &r.matches.front();
}

std::vector<RegionResult> select_auto(std::vector<RegionResult> scored) {
  for (auto& s : scored) {
    if (!placed_first(s)) continue;
    Match& first = s.matches.front();
    s.box = *first.placed;
    // Verified inside its own outline by as many keypoints as let the detail pass outline a
    // panel, it is a match: the similarity, fitted on whole photos, is held down by the clutter
    // in a proposal's crop.
    if (first.inliers >= kDetailInliers)
      first.similarity = std::max(first.similarity, kMatchThreshold);
  }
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

RegionResult search_region(const Searcher& searcher, const cv::Mat& photo, const Box& box,
                           Clock::time_point deadline) {
  RegionResult out{box, {}};
  if (Clock::now() > deadline) return out;
  cv::Mat region = crop(photo, box);
  Description d = detail::describe(region, kFrameKeypoints);
  Keypoints k = all_of(d, box);
  auto matches = searcher.shortlist(k, d, searcher.embedding(region));
  searcher.verify(matches, k, kVerifiedPerRegion);
  out.matches = top(std::move(matches));
  return out;
}

// Each region on a thread of its own. A region's description is one long serial step: regions
// shared out among the cores left one core idle while the last region finished, and the
// system's scheduler shares the cores among all of them instead.
std::vector<std::future<RegionResult>> start(const Searcher& searcher, const cv::Mat& photo,
                                             const std::vector<Box>& frames,
                                             Clock::time_point deadline) {
  std::vector<std::future<RegionResult>> out;
  for (auto& f : frames)
    out.push_back(std::async(std::launch::async, [&searcher, &photo, f, deadline] {
      return search_region(searcher, photo, f, deadline);
    }));
  return out;
}

std::vector<RegionResult> results(std::vector<std::future<RegionResult>> started) {
  std::vector<RegionResult> out;
  for (auto& s : started) out.push_back(s.get());
  return out;
}

std::vector<RegionResult> search_frames(const Searcher& searcher, const cv::Mat& photo,
                                        const std::vector<Box>& frames,
                                        Clock::time_point deadline) {
  return results(start(searcher, photo, frames, deadline));
}

// Whole and auto: the photo and the regions proposed in it, each described on its own so that
// a plain surface keeps its keypoints beside a busy background. The photo as a whole is being
// searched while the regions are proposed.
std::vector<RegionResult> search_scene(const Searcher& searcher, const cv::Mat& photo, Mode mode,
                                       Clock::time_point deadline) {
  // The photo at full detail is described and outlined on a thread of its own while the
  // regions are searched: neither waits for the other.
  std::future<std::vector<Outline>> outlining;
  if (mode == Mode::kAuto)
    outlining = std::async(std::launch::async, [&] {
      return searcher.outlines(
          detail::describe_keypoints(photo, kDetailKeypoints, std::max(photo.cols, photo.rows)));
    });
  auto started = start(searcher, photo, {Box{}}, deadline);
  auto boxes =
      detail::propose_regions(photo, mode == Mode::kAuto ? kAutoProposals : kWholeProposals);
  for (auto& s : start(searcher, photo, boxes, deadline)) started.push_back(std::move(s));
  boxes.insert(boxes.begin(), Box{});
  auto scored = results(std::move(started));
  if (mode == Mode::kWhole) {
    // The surface may fill only part of the photo: each picture with its best evidence.
    std::vector<std::vector<Match>> lists;
    for (auto& s : scored) lists.push_back(s.matches);
    return {RegionResult{Box{}, top(merged(lists))}};
  }
  // An outline is searched as a region of its own, for a panel that the region that verified
  // it was too coarse to be sure of, unless a region searched already lies on it or the first
  // picture of a region is that picture verified there, which select_auto outlines anyway.
  std::vector<Outline> settled;
  auto settle = [&](const std::vector<RegionResult>& from) {
    for (auto& s : from)
      if (auto* m = placed_first(s); m && m->inliers >= kDetailInliers)
        settled.push_back({m->entry, *m->placed});
  };
  std::vector<Box> next;
  auto consider = [&](const Outline& o) {
    auto near = [&](const Box& b) { return detail::iou(b, o.box) > 0.7; };
    auto known = [&](const Outline& s) {
      return s.entry == o.entry && detail::iou(s.box, o.box) > 0.5;
    };
    if (std::none_of(boxes.begin(), boxes.end(), near) &&
        std::none_of(next.begin(), next.end(), near) &&
        std::none_of(settled.begin(), settled.end(), known))
      next.push_back(o.box);
  };
  auto add_outlines = [&](const std::vector<RegionResult>& from) {
    for (auto& s : from)
      for (auto& m : s.matches)
        if (outlines_panel(m.inliers, m.placed)) consider({m.entry, *m.placed});
  };
  settle(scored);
  for (auto& o : outlining.get()) consider(o);
  add_outlines(scored);
  for (int pass = 0; pass < 2 && !next.empty(); ++pass) {
    boxes.insert(boxes.end(), next.begin(), next.end());
    auto more = search_frames(searcher, photo, next, deadline);
    next.clear();
    settle(more);
    add_outlines(more);
    scored.insert(scored.end(), more.begin(), more.end());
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
  detail::keep_blas_on_calling_threads();
  cv::Mat noise(240, 320, CV_8UC3);
  cv::randu(noise, 0, 255);
  detail::propose_regions(noise, kWholeProposals);
  detail::describe(noise, kFrameKeypoints);
}

}  // namespace talvero::recognition
