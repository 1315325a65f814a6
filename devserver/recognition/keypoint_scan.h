// The nearest catalogue keypoints of a region's keypoints, searched in the FAISS IVF-PQ lists
// that hold them. FAISS's own search computes the same tables and sums, but Debian builds it for
// the baseline CPU without vectorising them: each query's table cost a function call per
// 8-float part and centroid, an eighth of a whole search's CPU time. Here the tables are loops
// of known length that the compiler vectorises, with additions in FAISS's order: the neighbours
// are FAISS's, and distances differ only by how the coarse quantiser's products round, which
// may swap neighbours at equal distance. A catalogue with many lists has each list's term made
// as the list is scanned, where FAISS would keep a table of them.
#pragma once

#include <faiss/IndexIVFPQ.h>

#include <vector>

#include "recognition/code_book.h"

namespace talvero::recognition::detail {

// Leaves `lists` without FAISS's precomputed table of list terms, and frees it.
void drop_list_terms(faiss::IndexIVFPQ& lists);

class KeypointScan {
 public:
  // Up to this many lists, each list's term is kept (16 KiB a list, FAISS's precomputed
  // table); beyond, the table would be a large part of the index, and each term is made as its
  // list is scanned: a tenth of the scan's time at 100,000 pictures, about 5,000 codes a list.
  static constexpr size_t kKeptTerms = 2048;

  // `lists` as a vocabulary trains them (a flat L2 quantiser, codes of residuals,
  // Vocabulary::Impl's code sizes), given or stripped of their terms as `kept_terms` says.
  // Keeps a reference.
  explicit KeypointScan(faiss::IndexIVFPQ& lists, size_t kept_terms = kKeptTerms);

  // For each of the `n` rows, its `k` nearest stored ids, nearest first, as
  // faiss::IndexIVFPQ::search answers: -1 and the largest float where fewer are stored.
  void search(size_t n, const float* rows, size_t k, float* distances,
              faiss::Index::idx_t* labels) const;

 private:
  // The list's part of every code's distance: FAISS's precomputed table, or made in `scratch`.
  const float* list_term(faiss::Index::idx_t key, std::vector<float>& scratch) const;

  const faiss::IndexIVFPQ& lists_;
  const float* centroids_;  // the lists' own, 128 floats each
  CodeBook book_;
};

}  // namespace talvero::recognition::detail
