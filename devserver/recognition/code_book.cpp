#include "recognition/code_book.h"

#include <algorithm>

namespace talvero::recognition::detail {
namespace {

// A plain loop over restricted pointers, which -O2 vectorises; inline in a caller, it does not.
void add_scaled(float* __restrict out, const float* __restrict in, float f, size_t n) {
  for (size_t s = 0; s < n; ++s) out[s] += f * in[s];
}

}  // namespace

CodeBook::CodeBook(const faiss::ProductQuantizer& pq)
    : transposed_(kTable * kPartDims), norms_(kTable, 0.f) {
  for (size_t m = 0; m < kParts; ++m)
    for (size_t c = 0; c < kCentroids; ++c)
      for (size_t j = 0; j < kPartDims; ++j) {
        float v = pq.centroids[(m * kCentroids + c) * kPartDims + j];
        transposed_[(m * kPartDims + j) * kCentroids + c] = v;
        norms_[m * kCentroids + c] += v * v;
      }
}

void CodeBook::products(const float* x, float* out) const {
  std::fill(out, out + kTable, 0.f);
  for (size_t m = 0; m < kParts; ++m)
    for (size_t j = 0; j < kPartDims; ++j)
      add_scaled(out + m * kCentroids, transposed_.data() + (m * kPartDims + j) * kCentroids,
                 x[m * kPartDims + j], kCentroids);
}

void CodeBook::encode(const float* x, uint8_t* code) const {
  float table[kTable];
  products(x, table);
  // |x - c|² = |x|² + |c|² - 2<x, c>, the first the same for every centroid of a part.
  for (size_t m = 0; m < kParts; ++m) {
    const float* dot = table + m * kCentroids;
    const float* norm = norms_.data() + m * kCentroids;
    size_t best = 0;
    float best_d = norm[0] - 2 * dot[0];
    for (size_t c = 1; c < kCentroids; ++c)
      if (float d = norm[c] - 2 * dot[c]; d < best_d) best_d = d, best = c;
    code[m] = static_cast<uint8_t>(best);
  }
}

}  // namespace talvero::recognition::detail
