/*
 * Builds a searchable catalogue in memory from stored entries and ranks its pictures against a
 * region of a photo by separate signals: texture, surface, colour with grain, keypoint votes and
 * embeddings. The constructor does all the filling, and the ranking methods after it only read. An
 * entry's number ties everything together: it is the position in keys, colours, grains and
 * keypoints, the row in the FP16 matrices, the block of view rows in embeddings and the high bits
 * of the keypoint ids. Each matrix signal is a brute-force dot product, while votes go through the
 * inverted lists.
 */
#include <faiss/clone_index.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "recognition/embedding.h"
#include "recognition/index_impl.h"
#include "recognition/scoring.h"

namespace talvero::recognition {
namespace {

// How many entries each shortlist pass may propose. An entry proposed twice is kept once and its
// place is not refilled, so at most 24 + 16 + 12 = 52 come out.
constexpr size_t kByTexture = 24;
constexpr size_t kBySurface = 16;
constexpr size_t kByColour = 12;
constexpr size_t kComparedByPatches = 48;  // nearest by the whole, of which the search keeps some
// Neighbours per region keypoint; the farthest is the yardstick of the nearer ones' votes.
constexpr int kNeighbours = 10;
// Lists scanned per region keypoint: their codes are most of the votes' cost, and the number of
// codes grows with the catalogue. Four rank the tuning photos as eight do; two lose some.
constexpr size_t kProbes = 4;
// Below this many keypoints a picture's votes are weighed as if it had this many.
constexpr int kFewestKeypoints = 20;
constexpr int kScanRows = 256;  // vectors converted to FP32 at a time

// Every row's dot product with `query` (1 x cols, FP32).
std::vector<float> scan(const cv::Mat& rows, const cv::Mat& query) {
  // Works in blocks so that only a small FP32 copy exists at a time: 600 rows are converted as
  // 256, 256 and 88.
  std::vector<float> scores(size_t(rows.rows));
  cv::Mat block;
  for (int r = 0; r < rows.rows; r += kScanRows) {
    int m = std::min(kScanRows, rows.rows - r);
    rows.rowRange(r, r + m).convertTo(block, CV_32F);
    // A header over the scores' own memory. It already has the size and type of the product, so
    // gemm writes straight into the vector instead of allocating.
    cv::Mat part(m, 1, CV_32F, scores.data() + r);
    cv::gemm(block, query, 1, cv::noArray(), 0, part, cv::GEMM_2_T);
  }
  return scores;
}

// The `k` highest scores' entries, best first; ties go to the earlier entry.
std::vector<size_t> best(const std::vector<float>& scores, size_t k) {
  std::vector<size_t> order(scores.size());
  std::iota(order.begin(), order.end(), size_t{0});
  k = std::min(k, order.size());
  // partial_sort is not stable, so the comparison on the entry number is what makes equal scores
  // come out in the same order each time.
  std::partial_sort(order.begin(), order.begin() + k, order.end(), [&](size_t a, size_t b) {
    return scores[a] != scores[b] ? scores[a] > scores[b] : a < b;
  });
  order.resize(k);
  return order;
}

// Wraps the array without copying it, so the surface must outlive the returned matrix. The
// const_cast is there only because cv::Mat takes a mutable pointer: callers must not write through
// it.
cv::Mat row_of(const detail::Surface& s) {
  return cv::Mat(1, detail::kSurfaceDims, CV_32F, const_cast<float*>(s.data()));
}

}  // namespace

// Hands the entries over by moving them out, so the vector can be walked once and must outlive the
// source. The position lives inside the lambda, and a copy of the source counts on its own.
EntrySource each_of(std::vector<IndexEntry>& entries) {
  return [&entries, next = size_t{0}]() mutable -> std::optional<IndexEntry> {
    if (next == entries.size()) return std::nullopt;
    return std::move(entries[next++]);
  };
}

// Either the vocabulary or the embedder may be null, and the signal resting on it is then left
// empty. `count` is an upper limit that sizes the matrices up front; entries that are skipped
// leave spare rows, cut off at the end.
CatalogueIndex::CatalogueIndex(std::shared_ptr<const Vocabulary> vocabulary, size_t count,
                               const EntrySource& entries, DescriptionSource descriptions,
                               std::shared_ptr<const Embedder> embedder)
    : impl_(std::make_unique<Impl>()) {
  impl_->vocabulary = std::move(vocabulary);
  impl_->descriptions = std::move(descriptions);
  impl_->embedder = std::move(embedder);
  const int dims = impl_->embedder ? detail::embedding_dims(*impl_->embedder) : 0;
  if (impl_->embedder)
    impl_->embeddings = cv::Mat::zeros(int(count) * detail::kPictureViews, dims, CV_16F);
  if (impl_->vocabulary) {
    // The vocabulary is shared and const, so this index adds its codes to a clone of the trained
    // lists.
    impl_->keypoint_lists.reset(dynamic_cast<faiss::IndexIVFPQ*>(
        faiss::clone_index(impl_->vocabulary->impl().keypoints.get())));
    impl_->keypoint_lists->nprobe = kProbes;
    // The scan keeps a reference to these lists, so they must not be replaced while it lives. It
    // can be made before any code is added because its constructor reads only the trained
    // centroids and quantiser.
    impl_->keypoint_scan = std::make_unique<detail::KeypointScan>(*impl_->keypoint_lists);
  }
  impl_->vectors.create(static_cast<int>(count), Vocabulary::Impl::kLength, CV_16F);
  impl_->surfaces.create(static_cast<int>(count), detail::kSurfaceDims, CV_16F);
  // The size is tested before the source is called, so no entry is drawn and lost once `count` are
  // stored.
  for (std::optional<IndexEntry> e; impl_->keys.size() < count && (e = entries());) {
    auto s = detail::decode_summary(e->summary);
    if (!s) continue;  // none, or written by another version: left out until described again
    // Taken from the keys stored so far, not from the entries read, so a skipped entry leaves no
    // gap in the numbering.
    auto entry = static_cast<faiss::Index::idx_t>(impl_->keys.size());
    if (auto* lists = impl_->keypoint_lists.get())
      for (size_t k = 0; k < s->lists.size() && k < (1u << Impl::kKeypointBits); ++k)
        if (s->lists[k] < lists->nlist) {
          // Packs entry and keypoint into one id: entry 3, keypoint 5 gives 3 * 4096 + 5 = 12293.
          // The loop's limit of 4096 keypoints keeps the low part from spilling into the entry
          // number.
          lists->invlists->add_entry(s->lists[k], entry << Impl::kKeypointBits | long(k),
                                     s->codes.data() + k * Vocabulary::Impl::kCodeBytes);
          // Adding to the inverted lists directly bypasses the index's own count, which votes()
          // relies on to know whether enough keypoints are stored.
          ++lists->ntotal;
        }
    impl_->keys.push_back(std::move(e->key));
    impl_->colours.push_back(s->colour);
    impl_->grains.push_back(s->grain);
    impl_->keypoints.push_back(s->keypoints);
    // `row` shares the matrix's memory, and convertTo fills it in place because size and type
    // already match. A vector of another length would make it allocate elsewhere and leave the
    // matrix unfilled.
    cv::Mat row = impl_->vectors.row(static_cast<int>(entry));
    s->vlad.convertTo(row, CV_16F);
    cv::Mat surface = impl_->surfaces.row(static_cast<int>(entry));
    row_of(s->surface).convertTo(surface, CV_16F);
    // When no embedding decodes, the rows keep their initial zeros and the entry scores 0 against
    // any region, while its other signals still work.
    if (auto views = detail::decode_embedding(e->embedding, dims)) {
      int first = int(entry) * detail::kPictureViews;
      views->copyTo(impl_->embeddings.rowRange(first, first + detail::kPictureViews));
    }
  }
  // create() does not initialise memory, so rows past the last stored entry must be out of reach
  // of the scans, whose row numbers are also used as indices into keys.
  impl_->vectors = impl_->vectors.rowRange(0, static_cast<int>(impl_->keys.size()));
  impl_->surfaces = impl_->surfaces.rowRange(0, static_cast<int>(impl_->keys.size()));
  if (impl_->embedder)
    impl_->embeddings =
        impl_->embeddings.rowRange(0, int(impl_->keys.size()) * detail::kPictureViews);
}

// Defined where Impl is a complete type, which destroying impl_ requires.
CatalogueIndex::~CatalogueIndex() = default;
size_t CatalogueIndex::size() const {
  return impl_->keys.size();
}
// Throws std::out_of_range for an entry that does not exist.
const std::string& CatalogueIndex::key(size_t entry) const {
  return impl_->keys.at(entry);
}
// Only for an index built with a vocabulary, since the pointer is dereferenced unchecked.
const Vocabulary& CatalogueIndex::vocabulary() const {
  return *impl_->vocabulary;
}

std::vector<size_t> CatalogueIndex::Impl::shortlist(const cv::Mat& vlad,
                                                    const detail::Surface& surface,
                                                    const detail::Colour& colour,
                                                    const detail::Grain& grain,
                                                    const std::array<float, 3>& cast) const {
  std::vector<size_t> out;
  size_t n = keys.size();
  if (n == 0) return out;
  // The result is three rankings one after another, texture first, not one overall order.
  out = best(scan(vectors, vlad), kByTexture);
  for (size_t e : best(scan(surfaces, row_of(surface)), kBySurface))
    if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
  std::vector<std::pair<float, size_t>> by_colour(n);
  for (size_t i = 0; i < n; ++i)
    by_colour[i] = {detail::colour_cost(colour, cast, colours[i]) +
                        detail::grain_cost(detail::grain_distance(grain, grains[i])),
                    i};
  size_t c = std::min(kByColour, n);
  // Costs, so the lowest come first; comparing pairs settles equal costs by the lower entry
  // number.
  std::partial_sort(by_colour.begin(), by_colour.begin() + c, by_colour.end());
  for (size_t i = 0; i < c; ++i)
    if (std::find(out.begin(), out.end(), by_colour[i].second) == out.end())
      out.push_back(by_colour[i].second);
  return out;
}

// Each region keypoint gives its nearest stored keypoints a weight, which is summed by entry and
// then scaled by the entry's keypoint count. With 100 keypoints the factor is sqrt(400 / 100) = 2;
// with 5 it is sqrt(400 / 20), about 4.5, because of the lower clamp.
std::vector<std::pair<size_t, float>> CatalogueIndex::Impl::votes(
    const cv::Mat& descriptors) const {
  std::vector<std::pair<size_t, float>> out;
  size_t n = size_t(descriptors.rows);
  if (n == 0 || !keypoint_lists || keypoint_lists->ntotal < kNeighbours) return out;
  // The search reads the rows as one packed block of floats, so a matrix with gaps between its
  // rows is copied first.
  cv::Mat rows = descriptors.isContinuous() ? descriptors : descriptors.clone();
  std::vector<float> distances(n * kNeighbours);
  std::vector<faiss::Index::idx_t> labels(n * kNeighbours);
  keypoint_scan->search(n, rows.ptr<float>(), kNeighbours, distances.data(), labels.data());
  std::unordered_map<size_t, float> weight;
  std::vector<std::pair<size_t, float>> mine;
  for (size_t i = 0; i < n; ++i) {
    const float* d = &distances[i * kNeighbours];
    const faiss::Index::idx_t* l = &labels[i * kNeighbours];
    float yardstick = d[kNeighbours - 1];
    // A negative last label means the probed lists held fewer than ten keypoints, so there is no
    // yardstick. The negated test also drops a NaN along with zero, either of which would spoil
    // the division.
    if (l[kNeighbours - 1] < 0 || !(yardstick > 0)) continue;
    mine.clear();
    for (int j = 0; j + 1 < kNeighbours; ++j) {
      auto entry = size_t(l[j] >> kKeypointBits);
      // Falls from 1 at distance 0 to 0 at the yardstick: 0.3 against a yardstick of 0.4 gives
      // 0.25.
      float w = 1 - d[j] / yardstick;
      auto it = std::find_if(mine.begin(), mine.end(), [&](auto& m) { return m.first == entry; });
      if (it == mine.end())
        mine.emplace_back(entry, w);
      else
        it->second = std::max(it->second, w);
    }
    // Only the best match per entry is added: weights 0.5 and 0.25 from two keypoints of one
    // picture count as 0.5, not 0.75.
    for (auto& [entry, w] : mine) weight[entry] += w;
  }
  // A plain surface has few keypoints to be voted for, and loses to any busy picture that
  // collects chance votes: votes are weighed up by the square root of how many fewer keypoints
  // a picture has than the most a picture keeps, as a bag of words is normalised by its length.
  for (auto& [entry, w] : weight)
    w *=
        std::sqrt(float(detail::kPictureKeypoints) /
                  float(std::clamp(keypoints[entry], kFewestKeypoints, detail::kPictureKeypoints)));
  out.assign(weight.begin(), weight.end());
  // The map's order is unspecified, so ties are settled by entry number to keep the result
  // repeatable.
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  return out;
}

std::vector<size_t> CatalogueIndex::Impl::nearest_embeddings(const cv::Mat& embedding,
                                                             const cv::Mat& patches,
                                                             size_t count) const {
  if (embeddings.empty()) return {};
  // One score per view, with an entry's views in adjacent rows; the best of them becomes the
  // entry's score.
  auto views = scan(embeddings, embedding);
  std::vector<float> scores(keys.size());
  for (size_t e = 0; e < keys.size(); ++e)
    scores[e] = *std::max_element(views.begin() + long(e) * detail::kPictureViews,
                                  views.begin() + long(e + 1) * detail::kPictureViews);
  // The patch-by-patch comparison costs a product per entry: only the nearest by the whole are
  // compared.
  std::vector<std::pair<float, size_t>> alike;
  // Whatever `count` asks for, no more than kComparedByPatches entries can come back. Similarities
  // are negated so that the ascending sort puts the most alike first.
  for (size_t e : best(scores, kComparedByPatches))
    alike.emplace_back(-patch_similarity(e, patches), e);
  std::sort(alike.begin(), alike.end());
  std::vector<size_t> out;
  for (size_t i = 0; i < std::min(count, alike.size()); ++i) out.push_back(alike[i].second);
  return out;
}

float CatalogueIndex::Impl::embedding_similarity(size_t entry, const cv::Mat& embedding) const {
  if (embeddings.empty()) return 0;
  cv::Mat v;
  int first = int(entry) * detail::kPictureViews;
  embeddings.rowRange(first, first + detail::kPictureViews).convertTo(v, CV_32F);
  cv::Mat dots = v * embedding.t();
  double most = 0;
  cv::minMaxLoc(dots, nullptr, &most);
  return float(most);
}

std::vector<float> CatalogueIndex::Impl::patch_map(size_t entry, const cv::Mat& patches) const {
  if (embeddings.empty() || patches.empty()) return {};
  // Each row of `patches` must be FP32 and as wide as this half, or the product below fails.
  int first = int(entry) * detail::kPictureViews, half = embeddings.cols / 2;
  cv::Mat views;
  // The mean patch token is the second half of each view's embedding, stored at 1/sqrt(2).
  embeddings.rowRange(first, first + detail::kPictureViews)
      .colRange(half, embeddings.cols)
      .convertTo(views, CV_32F, std::sqrt(2.0));
  // One row per patch and one column per view; the row's maximum is that patch's best view.
  cv::Mat dots = patches * views.t();
  std::vector<float> out(size_t(dots.rows));
  for (int r = 0; r < dots.rows; ++r) {
    const float* d = dots.ptr<float>(r);
    out[size_t(r)] = *std::max_element(d, d + dots.cols);
  }
  return out;
}

float CatalogueIndex::Impl::patch_similarity(size_t entry, const cv::Mat& patches) const {
  auto best = patch_map(entry, patches);
  if (best.empty()) return 0;
  // Rounds down but keeps at least one: of 5 patches 2 count, and of a single patch that one.
  size_t kept = std::max<size_t>(1, best.size() / 2);
  // Only moves the highest values to the front without sorting them, which is enough for a mean:
  // 0.9, 0.1, 0.8, 0.2 gives 0.85.
  std::nth_element(best.begin(), best.begin() + long(kept), best.end(), std::greater<>());
  return std::accumulate(best.begin(), best.begin() + long(kept), 0.f) / float(kept);
}

float CatalogueIndex::Impl::texture_similarity(size_t entry, const cv::Mat& vlad) const {
  cv::Mat v;
  // dot() needs both sides in the same type, so the stored FP16 row is widened first; the result
  // is the score shortlist() ranks by, for one entry.
  vectors.row(static_cast<int>(entry)).convertTo(v, CV_32F);
  return static_cast<float>(vlad.dot(v));
}

float CatalogueIndex::Impl::surface_similarity(size_t entry, const detail::Surface& surface) const {
  cv::Mat v;
  surfaces.row(static_cast<int>(entry)).convertTo(v, CV_32F);
  return static_cast<float>(row_of(surface).dot(v));
}

}  // namespace talvero::recognition
