#include <algorithm>
#include <numeric>

#include "recognition/index_impl.h"
#include "recognition/scoring.h"

namespace talvero::recognition {
namespace {

constexpr size_t kByTexture = 24;
constexpr size_t kByColour = 12;

}  // namespace

CatalogueIndex::CatalogueIndex(std::shared_ptr<const Vocabulary> vocabulary,
                               std::vector<IndexEntry> entries, DescriptionSource descriptions)
    : impl_(std::make_unique<Impl>()) {
  impl_->vocabulary = std::move(vocabulary);
  impl_->descriptions = std::move(descriptions);
  impl_->vectors = std::make_unique<faiss::IndexScalarQuantizer>(
      Vocabulary::Impl::kLength, faiss::ScalarQuantizer::QT_fp16, faiss::METRIC_INNER_PRODUCT);
  std::vector<float> block;
  block.reserve(entries.size() * Vocabulary::Impl::kLength);
  for (auto& e : entries) {
    auto s = detail::decode_summary(e.summary);
    if (!s) continue;  // written by another version: left out until it is described again
    impl_->keys.push_back(std::move(e.key));
    impl_->colours.push_back(s->colour);
    impl_->keypoints.push_back(s->keypoints);
    block.insert(block.end(), s->vlad.ptr<float>(), s->vlad.ptr<float>() + s->vlad.cols);
  }
  if (!impl_->keys.empty())
    impl_->vectors->add(static_cast<faiss::Index::idx_t>(impl_->keys.size()), block.data());
}

CatalogueIndex::~CatalogueIndex() = default;
size_t CatalogueIndex::size() const {
  return impl_->keys.size();
}
const std::string& CatalogueIndex::key(size_t entry) const {
  return impl_->keys.at(entry);
}
const Vocabulary& CatalogueIndex::vocabulary() const {
  return *impl_->vocabulary;
}

std::vector<size_t> CatalogueIndex::Impl::shortlist(const cv::Mat& vlad,
                                                    const detail::Colour& colour,
                                                    const std::array<float, 3>& cast) const {
  std::vector<size_t> out;
  size_t n = keys.size();
  if (n == 0) return out;
  size_t k = std::min(kByTexture, n);
  std::vector<float> distances(k);
  std::vector<faiss::Index::idx_t> labels(k);
  vectors->search(1, vlad.ptr<float>(), static_cast<faiss::Index::idx_t>(k), distances.data(),
                  labels.data());
  for (auto l : labels)
    if (l >= 0) out.push_back(static_cast<size_t>(l));
  std::vector<std::pair<float, size_t>> by_colour(n);
  for (size_t i = 0; i < n; ++i) by_colour[i] = {detail::colour_cost(colour, cast, colours[i]), i};
  size_t c = std::min(kByColour, n);
  std::partial_sort(by_colour.begin(), by_colour.begin() + c, by_colour.end());
  for (size_t i = 0; i < c; ++i)
    if (std::find(out.begin(), out.end(), by_colour[i].second) == out.end())
      out.push_back(by_colour[i].second);
  return out;
}

float CatalogueIndex::Impl::texture_similarity(size_t entry, const cv::Mat& vlad) const {
  std::vector<float> v(Vocabulary::Impl::kLength);
  vectors->reconstruct(static_cast<faiss::Index::idx_t>(entry), v.data());
  return static_cast<float>(vlad.dot(cv::Mat(1, Vocabulary::Impl::kLength, CV_32F, v.data())));
}

}  // namespace talvero::recognition
