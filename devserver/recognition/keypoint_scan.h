// The nearest catalogue keypoints of a region's keypoints, searched in the FAISS IVF-PQ lists
// that hold them. FAISS's own search computes the same tables and sums, but Debian builds it for
// the baseline CPU without vectorising them: each query's table cost a function call per
// 8-float part and centroid, an eighth of a whole search's CPU time. Here the tables are loops
// of known length that the compiler vectorises, with additions in FAISS's order: the neighbours
// are FAISS's, and distances differ only by how the coarse quantiser's products round, which
// may swap neighbours at equal distance.
#pragma once

#include <faiss/IndexIVFPQ.h>

#include <vector>

namespace talvero::recognition::detail {

class KeypointScan {
 public:
  // `lists` as a vocabulary trains them (L2, codes of residuals, Vocabulary::Impl's code
  // sizes); given its per-list tables if it has none. Keeps a reference.
  explicit KeypointScan(faiss::IndexIVFPQ& lists);

  // For each of the `n` rows, its `k` nearest stored ids, nearest first, as
  // faiss::IndexIVFPQ::search answers: -1 and the largest float where fewer are stored.
  void search(size_t n, const float* rows, size_t k, float* distances,
              faiss::Index::idx_t* labels) const;

 private:
  const faiss::IndexIVFPQ& lists_;
  std::vector<float> transposed_;  // centroids as [part][component][centroid]
};

}  // namespace talvero::recognition::detail
