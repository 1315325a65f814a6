// Inside of the catalogue index: texture vectors in FAISS, colours beside them, and the
// shortlist that verification then narrows.
#pragma once

#include <faiss/IndexScalarQuantizer.h>

#include <memory>
#include <vector>

#include "recognition/engine.h"
#include "recognition/summary.h"

namespace talvero::recognition {

struct CatalogueIndex::Impl {
  std::shared_ptr<const Vocabulary> vocabulary;
  std::vector<std::string> keys;
  std::vector<detail::Colour> colours;
  std::vector<int> keypoints;
  std::unique_ptr<faiss::IndexScalarQuantizer> vectors;
  DescriptionSource descriptions;

  // Entries worth a closer look: the nearest by texture and the nearest by colour.
  std::vector<size_t> shortlist(const cv::Mat& vlad, const detail::Colour& colour,
                                const std::array<float, 3>& cast) const;
  float texture_similarity(size_t entry, const cv::Mat& vlad) const;
};

}  // namespace talvero::recognition
