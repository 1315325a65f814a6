// The product quantiser of the keypoint lists in the layout vectorised loops want: each part's
// code centroids transposed, with their squared lengths. FAISS, as Debian builds it for the
// baseline CPU, computes a distance per part and centroid with a scalar function call: encoding
// a picture's keypoints that way was a third of summarising it.
#pragma once

#include <faiss/impl/ProductQuantizer.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvero::recognition::detail {

class CodeBook {
 public:
  static constexpr size_t kParts = 16, kCentroids = 256, kPartDims = 128 / kParts;
  static constexpr size_t kTable = kParts * kCentroids;

  // `pq` of 16 parts of 8 bits over 128 dimensions.
  explicit CodeBook(const faiss::ProductQuantizer& pq);

  // out[m * kCentroids + c]: the inner product of part m of `x` (128 floats) with centroid c.
  void products(const float* x, float* out) const;
  // Squared lengths of the centroids, in the same order.
  const std::vector<float>& norms() const { return norms_; }
  // Each part's nearest centroid, as FAISS's encoder chooses it but for rounding at exact ties.
  void encode(const float* x, uint8_t* code) const;

 private:
  std::vector<float> transposed_;  // [part][component][centroid]
  std::vector<float> norms_;       // [part][centroid]
};

}  // namespace talvero::recognition::detail
