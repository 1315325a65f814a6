#include "recognition/keypoint_scan.h"

#include <faiss/IndexFlat.h>
#include <faiss/utils/Heap.h>

#include <algorithm>

#include "recognition/summary.h"

namespace talvero::recognition::detail {
namespace {

using Heap = faiss::CMax<float, faiss::Index::idx_t>;
constexpr size_t kParts = CodeBook::kParts;
constexpr size_t kCentroids = CodeBook::kCentroids;
constexpr size_t kTable = CodeBook::kTable;

// A plain loop over restricted pointers, which -O2 vectorises; inline in the scan, it does not.
void sum_scaled(float* __restrict out, const float* __restrict a, const float* __restrict b,
                float f, size_t n) {
  for (size_t s = 0; s < n; ++s) out[s] = a[s] + f * b[s];
}

}  // namespace

void drop_list_terms(faiss::IndexIVFPQ& lists) {
  lists.use_precomputed_table = -1;
  lists.precomputed_table.resize(0);  // clear() only zeroes it
}

KeypointScan::KeypointScan(faiss::IndexIVFPQ& lists, size_t kept_terms)
    : lists_(lists),
      centroids_(dynamic_cast<const faiss::IndexFlat&>(*lists.quantizer).get_xb()),
      book_(lists.pq) {
  if (lists.nlist > kept_terms) {
    drop_list_terms(lists);
  } else if (lists.use_precomputed_table != 1) {
    lists.use_precomputed_table = 1;
    lists.precompute_table();
  }
}

const float* KeypointScan::list_term(faiss::Index::idx_t key, std::vector<float>& scratch) const {
  if (lists_.use_precomputed_table == 1) return lists_.precomputed_table.data() + key * kTable;
  // |r|² + 2<c, r> part by part, as FAISS precomputes it.
  book_.products(centroids_ + key * 128, scratch.data());
  const auto& norms = book_.norms();
  for (size_t t = 0; t < kTable; ++t) scratch[t] = norms[t] + 2 * scratch[t];
  return scratch.data();
}

void KeypointScan::search(size_t n, const float* rows, size_t k, float* distances,
                          faiss::Index::idx_t* labels) const {
  const size_t probes = lists_.nprobe;
  std::vector<float> coarse(n * probes);
  std::vector<faiss::Index::idx_t> keys(n * probes);
  lists_.quantizer->search(static_cast<faiss::Index::idx_t>(n), rows,
                           static_cast<faiss::Index::idx_t>(probes), coarse.data(), keys.data());
  std::vector<float> products(kTable), table(kTable), term(kTable);
  for (size_t i = 0; i < n; ++i) {
    const float* x = rows + i * 128;
    book_.products(x, products.data());  // the row's with every centroid of each of its parts
    float* dist = distances + i * k;
    faiss::Index::idx_t* label = labels + i * k;
    faiss::heap_heapify<Heap>(k, dist, label);
    for (size_t p = 0; p < probes; ++p) {
      const faiss::Index::idx_t key = keys[i * probes + p];
      if (key < 0) continue;
      const size_t size = lists_.invlists->list_size(key);
      if (size == 0) continue;
      // |x - c - r|² = |x - c|² + (|r|² + 2<c, r>) - 2<x, r>, the middle term the list's own.
      sum_scaled(table.data(), list_term(key, term), products.data(), -2.f, kTable);
      faiss::InvertedLists::ScopedCodes codes(lists_.invlists, key);
      faiss::InvertedLists::ScopedIds ids(lists_.invlists, key);
      const uint8_t* code = codes.get();
      const float base = coarse[i * probes + p];
      for (size_t e = 0; e < size; ++e, code += kParts) {
        float d = 0;  // as FAISS sums: the parts, then the list's term
        for (size_t m = 0; m < kParts; ++m) d += table[m * kCentroids + code[m]];
        d = base + d;
        if (d < dist[0]) faiss::heap_replace_top<Heap>(k, dist, label, d, ids[e]);
      }
    }
    faiss::heap_reorder<Heap>(k, dist, label);
  }
}

}  // namespace talvero::recognition::detail
