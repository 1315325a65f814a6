// The engine's own scan of the keypoint lists, and its encoding of keypoints, against FAISS's
// search and encoder on the same lists: the votes rest on their answering as FAISS would.
#include <gtest/gtest.h>

#include <faiss/IndexFlat.h>
#include <faiss/IndexIVFPQ.h>
#include <faiss/utils/distances.h>

#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "recognition/blas_threads.h"
#include "recognition/code_book.h"
#include "recognition/keypoint_scan.h"
#include "recognition/summary.h"

namespace talvero::recognition::detail {
namespace {

using Idx = faiss::Index::idx_t;

// Non-negative rows around a few hundred centres, as RootSIFT keypoints of surfaces cluster.
std::vector<float> rows_near(const std::vector<float>& centres, size_t n, std::mt19937& rng) {
  std::normal_distribution<float> noise(0, 0.03f);
  std::uniform_int_distribution<size_t> pick(0, centres.size() / 128 - 1);
  std::vector<float> out(n * 128);
  for (size_t i = 0; i < n; ++i) {
    size_t c = pick(rng);
    for (size_t j = 0; j < 128; ++j)
      out[i * 128 + j] = std::max(0.f, centres[c * 128 + j] + noise(rng));
  }
  return out;
}

// Lists trained on 12,000 such rows, holding 6,000 others under ids that are not positions.
struct Lists {
  std::mt19937 rng{7};
  std::vector<float> centres = [this] {
    std::uniform_real_distribution<float> unit(0, 0.2f);
    std::vector<float> out(300 * 128);
    for (auto& v : out) v = unit(rng);
    return out;
  }();
  faiss::IndexFlatL2 quantizer{128};
  faiss::IndexIVFPQ lists{&quantizer, 128, 64, Vocabulary::Impl::kCodeBytes,
                          Vocabulary::Impl::kCodeBits};

  Lists() {
    keep_blas_on_calling_threads();  // as the engine does
    auto training = rows_near(centres, 12000, rng);
    lists.cp.niter = 4;
    lists.pq.cp.niter = 4;
    lists.train(12000, training.data());
    auto stored = rows_near(centres, 6000, rng);
    std::vector<Idx> ids(6000);
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = Idx(i) * 3 + 11;
    lists.add_with_ids(6000, stored.data(), ids.data());
    lists.nprobe = 4;
  }
};

TEST(KeypointScan, FindsWhatFaissFindsWithTheSameDistances) {
  Lists fixture;
  auto& rng = fixture.rng;
  auto& lists = fixture.lists;
  auto& centres = fixture.centres;
  auto queries = rows_near(centres, 300, rng);
  // Each list's term kept, as for a small catalogue, or made as the list is scanned; ten
  // neighbours, as the votes ask, and more than four lists hold: the rest are -1.
  for (auto [kept_terms, k] : {std::pair{KeypointScan::kKeptTerms, size_t{10}},
                               {KeypointScan::kKeptTerms, size_t{600}},
                               {size_t{0}, size_t{10}}}) {
    SCOPED_TRACE(testing::Message() << kept_terms << " kept, k " << k);
    KeypointScan scan(lists, kept_terms);
    EXPECT_EQ(lists.precomputed_table.size() > 0, kept_terms > 0);
    std::vector<float> want_d(300 * k), got_d(300 * k);
    std::vector<Idx> want_l(300 * k), got_l(300 * k);
    lists.search(300, queries.data(), Idx(k), want_d.data(), want_l.data());
    scan.search(300, queries.data(), k, got_d.data(), got_l.data());
    size_t missing = 0;
    for (size_t i = 0; i < want_l.size(); ++i) {
      missing += want_l[i] < 0;
      EXPECT_NEAR(got_d[i], want_d[i], 1e-5f * std::max(1.f, std::abs(want_d[i]))) << i;
    }
    // The coarse distances may round differently and swap near-ties; the rest are the same.
    for (size_t q = 0; q < 300; ++q) {
      float last = want_d[q * k + k - 1] * (1 - 1e-4f);
      std::set<Idx> want, got;
      for (size_t i = q * k; i < q * k + k; ++i) {
        if (want_d[i] < last) want.insert(want_l[i]);
        if (got_d[i] < last) got.insert(got_l[i]);
      }
      EXPECT_EQ(got, want) << "query " << q;
    }
    EXPECT_EQ(missing > 0, k == 600);
  }
}

// Every region of a search scans from its own thread, so the matrix products of the coarse
// assignment must stay right when many threads multiply at once. A BLAS built without locking
// (Debian's single-threaded OpenBLAS) shares its buffers between threads, and some products
// come out wrong.
TEST(KeypointScan, AssignsListsFromManyThreadsAtOnceAsFromOne) {
  Lists fixture;
  const size_t n = 300, probes = 4;
  auto queries = rows_near(fixture.centres, n, fixture.rng);
  std::vector<float> want_d(n * probes);
  std::vector<Idx> want_l(n * probes);
  fixture.quantizer.search(n, queries.data(), probes, want_d.data(), want_l.data());

  // More threads than cores, so that they are preempted inside the products.
  std::atomic<int> differing{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 32; ++t)
    threads.emplace_back([&] {
      std::vector<float> d(n * probes);
      std::vector<Idx> l(n * probes);
      for (int round = 0; round < 250; ++round) {
        fixture.quantizer.search(n, queries.data(), probes, d.data(), l.data());
        differing += d != want_d || l != want_l;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(differing, 0) << "of 8,000 assignments";
}

// Summaries encode their keypoints with the code book instead of FAISS's encoder: the codes
// must be FAISS's, but where two centroids are equally near.
TEST(CodeBook, EncodesResidualsAsFaissDoes) {
  Lists fixture;
  auto& pq = fixture.lists.pq;
  CodeBook book(pq);
  const size_t n = 3000;
  auto rows = rows_near(fixture.centres, n, fixture.rng);
  std::vector<Idx> lists(n);
  fixture.quantizer.assign(n, rows.data(), lists.data());
  std::vector<float> residuals(n * 128);
  fixture.lists.quantizer->compute_residual_n(n, rows.data(), residuals.data(), lists.data());
  std::vector<uint8_t> want(n * CodeBook::kParts), got(n * CodeBook::kParts);
  pq.compute_codes(residuals.data(), want.data(), n);
  for (size_t i = 0; i < n; ++i) book.encode(&residuals[i * 128], &got[i * CodeBook::kParts]);
  size_t differing = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] == got[i]) continue;
    ++differing;
    size_t m = i % CodeBook::kParts;
    const float* part = &residuals[(i / CodeBook::kParts) * 128 + m * CodeBook::kPartDims];
    auto distance = [&](uint8_t c) {
      return faiss::fvec_L2sqr(part, pq.get_centroids(m, c), CodeBook::kPartDims);
    };
    EXPECT_NEAR(distance(got[i]), distance(want[i]), 1e-5f) << "code " << i;
  }
  EXPECT_LE(differing, want.size() / 1000);
}

}  // namespace
}  // namespace talvero::recognition::detail
