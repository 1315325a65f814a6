#include <faiss/IndexFlat.h>
#include <faiss/impl/io.h>
#include <faiss/index_io.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <opencv2/core.hpp>

#include "recognition/blas_threads.h"
#include "recognition/keypoint_scan.h"
#include "recognition/photo.h"
#include "recognition/summary.h"

namespace talvero::recognition {
namespace {

using Impl = Vocabulary::Impl;

// A vocabulary of another version is not read, and is trained again (TRV2 capped the keypoint
// lists at 1,024 however large the catalogue).
constexpr char kVocabularyMagic[4] = {'T', 'R', 'V', '3'};
constexpr char kSummaryMagic[4] = {'T', 'R', 'S', '3'};
constexpr int kMaxTrainingRows = 60000;
// A small catalogue gets as many keypoint lists as its sample has training keypoints for, up to
// kSampledLists; a large one a list per kCodesPerList of its keypoints, up to kMaxLists. The
// codes scanned per region keypoint are what a search's cost grows with at scale.
constexpr int kRowsPerList = 64;
constexpr int kSampledLists = 1024;
constexpr size_t kCodesPerList = 2048;
constexpr size_t kMaxLists = 8192;
// Keypoints that k-means places each list from (FAISS samples down to this many per list).
constexpr int kListRows = 32;

static_assert(detail::CodeBook::kParts == Impl::kCodeBytes &&
              detail::CodeBook::kCentroids == size_t{1} << Impl::kCodeBits);

size_t lists_for(size_t pictures) {
  return std::clamp<size_t>(pictures * detail::kPictureKeypoints / kCodesPerList, 1, kMaxLists);
}

void put_mat(std::string& out, const cv::Mat& m) {
  cv::Mat c = m.isContinuous() ? m : m.clone();
  out.append(reinterpret_cast<const char*>(c.data), c.total() * c.elemSize());
}

bool take_mat(std::string_view& in, cv::Mat& m, int rows, int cols) {
  size_t bytes = size_t(rows) * cols * sizeof(float);
  if (in.size() < bytes) return false;
  m.create(rows, cols, CV_32F);
  std::memcpy(m.data, in.data(), bytes);
  in.remove_prefix(bytes);
  return true;
}

}  // namespace

cv::Mat Impl::vlad(const cv::Mat& descriptors) const {
  cv::Mat out = cv::Mat::zeros(1, kLength, CV_32F);
  if (descriptors.empty()) return out;
  cv::Mat centred = descriptors - cv::repeat(mean, descriptors.rows, 1);
  cv::Mat projected = centred * basis.t();  // N x kDims
  float* acc = out.ptr<float>();
  for (int i = 0; i < projected.rows; ++i) {
    const float* p = projected.ptr<float>(i);
    int best = 0;
    float best_d = INFINITY;
    for (int c = 0; c < kWords; ++c) {
      const float* q = centres.ptr<float>(c);
      float d = 0;
      for (int k = 0; k < kDims; ++k) d += (p[k] - q[k]) * (p[k] - q[k]);
      if (d < best_d) best_d = d, best = c;
    }
    const float* q = centres.ptr<float>(best);
    for (int k = 0; k < kDims; ++k) acc[best * kDims + k] += p[k] - q[k];
  }
  for (int c = 0; c < kWords; ++c) {
    cv::Mat block = out.colRange(c * kDims, (c + 1) * kDims);
    double n = cv::norm(block);
    if (n > 0) block /= n;
  }
  for (int k = 0; k < kLength; ++k) acc[k] = std::copysign(std::sqrt(std::abs(acc[k])), acc[k]);
  double n = cv::norm(out);
  if (n > 0) out /= n;
  return out;
}

Vocabulary::Vocabulary(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Vocabulary::~Vocabulary() = default;

std::shared_ptr<const Vocabulary> Vocabulary::train(const std::vector<std::string>& sample,
                                                    size_t catalogue) {
  detail::keep_blas_on_calling_threads();
  std::vector<int> rows;
  for (auto& bytes : sample) {
    auto d = detail::deserialize(bytes);
    rows.push_back(d ? d->descriptors.rows : 0);
  }
  int total = std::accumulate(rows.begin(), rows.end(), 0);
  if (total < Impl::kWords * 40) return nullptr;
  // Even samples across pictures keep training time and memory bounded in a large catalogue:
  // one for the texture words, and for the keypoint lists the same or, when the catalogue
  // merits more lists than it has rows for, a larger one.
  int step = std::max(1, total / kMaxTrainingRows);
  int sampled = 0;
  for (int n : rows) sampled += (n + step - 1) / step;
  int lists = std::clamp(sampled / kRowsPerList, 1, kSampledLists);
  lists = std::max(lists, int(std::min<size_t>(lists_for(catalogue), size_t(total) / 16)));
  int list_step = std::clamp(total / (lists * kListRows), 1, step);
  cv::Mat data, list_data;
  for (size_t p = 0; p < sample.size(); ++p) {
    if (rows[p] == 0) continue;
    cv::Mat descriptors = detail::deserialize(sample[p])->descriptors;
    for (int i = 0; i < descriptors.rows; i += step) data.push_back(descriptors.row(i));
    if (list_step < step)
      for (int i = 0; i < descriptors.rows; i += list_step) list_data.push_back(descriptors.row(i));
  }
  if (list_step == step) list_data = data;
  auto impl = std::make_unique<Impl>();
  cv::PCA pca(data, cv::noArray(), cv::PCA::DATA_AS_ROW, Impl::kDims);
  impl->mean = pca.mean.clone();
  impl->basis = pca.eigenvectors.clone();
  cv::Mat projected = pca.project(data);
  cv::Mat labels;
  cv::theRNG().state = 0x7a1e5;  // the same catalogue trains the same vocabulary
  cv::kmeans(projected, Impl::kWords, labels,
             cv::TermCriteria(cv::TermCriteria::MAX_ITER + cv::TermCriteria::EPS, 40, 1e-4), 2,
             cv::KMEANS_PP_CENTERS, impl->centres);
  auto* quantizer = new faiss::IndexFlatL2(128);
  impl->keypoints = std::make_unique<faiss::IndexIVFPQ>(quantizer, 128, size_t(lists),
                                                        Impl::kCodeBytes, Impl::kCodeBits);
  impl->keypoints->own_fields = true;
  // A sample of the sample is enough to place the lists and the codes, and keeps training to
  // seconds on two cores for a small catalogue.
  impl->keypoints->cp.niter = 6;
  impl->keypoints->cp.max_points_per_centroid = kListRows;
  impl->keypoints->cp.min_points_per_centroid = 16;
  impl->keypoints->pq.cp.niter = 10;
  impl->keypoints->pq.cp.max_points_per_centroid = 64;
  // A small catalogue has fewer keypoints than k-means would like; its codes are still useful.
  impl->keypoints->pq.cp.min_points_per_centroid = 1;
  // These lists only file keypoints; the index's copy searches, and keeps what that needs.
  detail::drop_list_terms(*impl->keypoints);
  impl->keypoints->train(list_data.rows, list_data.ptr<float>());
  impl->codes.emplace(impl->keypoints->pq);
  return std::make_shared<Vocabulary>(std::move(impl));
}

bool Vocabulary::fits(size_t pictures) const {
  return 2 * impl_->keypoints->nlist > lists_for(pictures);
}

size_t Vocabulary::training_sample(size_t pictures) {
  return std::max<size_t>(400, lists_for(pictures) * kListRows / detail::kPictureKeypoints * 2);
}

std::shared_ptr<const Vocabulary> Vocabulary::load(std::string_view in) {
  detail::keep_blas_on_calling_threads();
  if (in.size() < 4 || std::memcmp(in.data(), kVocabularyMagic, 4) != 0) return nullptr;
  in.remove_prefix(4);
  auto impl = std::make_unique<Impl>();
  if (!take_mat(in, impl->mean, 1, 128) || !take_mat(in, impl->basis, Impl::kDims, 128) ||
      !take_mat(in, impl->centres, Impl::kWords, Impl::kDims))
    return nullptr;
  faiss::VectorIOReader reader;
  reader.data.assign(in.begin(), in.end());
  try {
    std::unique_ptr<faiss::Index> index(faiss::read_index(&reader));
    impl->keypoints.reset(dynamic_cast<faiss::IndexIVFPQ*>(index.get()));
    const auto* lists = impl->keypoints.get();
    if (!lists || lists->d != 128 || lists->pq.M != Impl::kCodeBytes ||
        lists->pq.nbits != Impl::kCodeBits || !lists->by_residual ||
        lists->metric_type != faiss::METRIC_L2)
      return nullptr;
    index.release();
    detail::drop_list_terms(*impl->keypoints);
    impl->codes.emplace(impl->keypoints->pq);
  } catch (const std::exception&) {
    return nullptr;
  }
  return std::make_shared<Vocabulary>(std::move(impl));
}

std::string Vocabulary::save() const {
  std::string out(kVocabularyMagic, 4);
  put_mat(out, impl_->mean);
  put_mat(out, impl_->basis);
  put_mat(out, impl_->centres);
  faiss::VectorIOWriter writer;
  faiss::write_index(impl_->keypoints.get(), &writer);
  out.append(reinterpret_cast<const char*>(writer.data.data()), writer.data.size());
  return out;
}

std::string Vocabulary::summarize(std::string_view description) const {
  auto d = detail::deserialize(description);
  if (!d) return {};
  return detail::encode_summary(detail::summarize(*impl_, *d));
}

std::optional<std::string> describe_picture(std::string_view bytes) {
  detail::keep_blas_on_calling_threads();
  auto decoded = detail::decode_photo(bytes, detail::kWorkSide * 2);
  auto* photo = std::get_if<detail::Decoded>(&decoded);
  if (!photo) return std::nullopt;
  return detail::serialize(detail::describe(photo->bgr, detail::kPictureKeypoints));
}

namespace detail {

Summary summarize(const Vocabulary::Impl& vocabulary, const Description& d) {
  Summary s{
      vocabulary.vlad(d.descriptors), d.colour, d.grain, d.surface, d.descriptors.rows, {}, {}};
  size_t n = size_t(d.descriptors.rows);
  if (n == 0) return s;
  cv::Mat rows = d.descriptors.isContinuous() ? d.descriptors : d.descriptors.clone();
  std::vector<faiss::Index::idx_t> lists(n);
  vocabulary.keypoints->quantizer->assign(n, rows.ptr<float>(), lists.data());
  // Each keypoint's code is of its residual from its list's centroid, as FAISS encodes it.
  const float* centroids =
      dynamic_cast<const faiss::IndexFlat&>(*vocabulary.keypoints->quantizer).get_xb();
  s.codes.resize(n * Vocabulary::Impl::kCodeBytes);
  float residual[128];
  for (size_t i = 0; i < n; ++i) {
    const float* x = rows.ptr<float>(int(i));
    const float* c = centroids + lists[i] * 128;
    for (size_t j = 0; j < 128; ++j) residual[j] = x[j] - c[j];
    vocabulary.codes->encode(residual, s.codes.data() + i * Vocabulary::Impl::kCodeBytes);
  }
  s.lists.assign(lists.begin(), lists.end());
  return s;
}

std::string encode_summary(const Summary& s) {
  std::string out(kSummaryMagic, 4);
  int32_t n = s.keypoints;
  out.append(reinterpret_cast<const char*>(&n), sizeof n);
  for (float v : s.colour.log_rgb) out.append(reinterpret_cast<const char*>(&v), sizeof v);
  for (float v : s.colour.spread) out.append(reinterpret_cast<const char*>(&v), sizeof v);
  out.append(reinterpret_cast<const char*>(s.grain.data()), sizeof s.grain);
  out.append(reinterpret_cast<const char*>(s.surface.data()), sizeof s.surface);
  cv::Mat half;
  s.vlad.convertTo(half, CV_16F);
  put_mat(out, half);
  out.append(reinterpret_cast<const char*>(s.lists.data()), s.lists.size() * sizeof(uint16_t));
  out.append(reinterpret_cast<const char*>(s.codes.data()), s.codes.size());
  return out;
}

std::optional<Summary> decode_summary(std::string_view in) {
  constexpr size_t kFixed = 4 + 4 + 24 + sizeof(Grain) + sizeof(Surface) + Impl::kLength * 2;
  constexpr size_t kPerKeypoint = sizeof(uint16_t) + Impl::kCodeBytes;
  if (in.size() < kFixed || std::memcmp(in.data(), kSummaryMagic, 4) != 0) return std::nullopt;
  Summary s;
  const char* p = in.data() + 4;
  int32_t n;
  std::memcpy(&n, p, 4);
  if (n < 0 || in.size() != kFixed + size_t(n) * kPerKeypoint) return std::nullopt;
  s.keypoints = n;
  std::memcpy(s.colour.log_rgb.data(), p + 4, 12);
  std::memcpy(s.colour.spread.data(), p + 16, 12);
  cv::Mat half(1, Impl::kLength, CV_16F);
  std::memcpy(s.grain.data(), p + 28, sizeof(Grain));
  std::memcpy(s.surface.data(), p + 28 + sizeof(Grain), sizeof(Surface));
  std::memcpy(half.data, p + 28 + sizeof(Grain) + sizeof(Surface), Impl::kLength * 2);
  half.convertTo(s.vlad, CV_32F);
  s.lists.resize(size_t(n));
  if (n > 0) std::memcpy(s.lists.data(), p + kFixed - 4, s.lists.size() * sizeof(uint16_t));
  s.codes.assign(p + kFixed - 4 + s.lists.size() * sizeof(uint16_t), in.data() + in.size());
  return s;
}

}  // namespace detail
}  // namespace talvero::recognition
