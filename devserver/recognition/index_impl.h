// Inside of the catalogue index: texture vectors, every picture's keypoints in FAISS, colours
// beside them, and the shortlists that verification then narrows.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "recognition/engine.h"
#include "recognition/keypoint_scan.h"
#include "recognition/summary.h"

namespace talvero::recognition {

struct CatalogueIndex::Impl {
  std::shared_ptr<const Vocabulary> vocabulary;
  std::vector<std::string> keys;
  std::vector<detail::Colour> colours;
  std::vector<detail::Grain> grains;
  std::vector<int> keypoints;
  // One FP16 texture vector per entry. Scanned here rather than by FAISS, whose FP16 decoding
  // is scalar code on Debian's build: OpenCV's conversion and product are about four times as
  // fast over 100,000 vectors.
  cv::Mat vectors;
  cv::Mat surfaces;  // one FP16 surface per entry, scanned the same way
  std::unique_ptr<faiss::IndexIVFPQ> keypoint_lists;    // ids: entry << kKeypointBits | keypoint
  std::unique_ptr<detail::KeypointScan> keypoint_scan;  // searches keypoint_lists
  DescriptionSource descriptions;
  // With an embedder: detail::kPictureViews FP16 rows per entry (zeros for an entry without
  // an embedding of this embedder's), scanned as the texture vectors are.
  std::shared_ptr<const Embedder> embedder;
  cv::Mat embeddings;

  static constexpr int kKeypointBits = 12;

  // Pictures whose keypoints are among the nearest of the region's, with the weight of their
  // votes, most voted first. A repeat within one picture votes once per region keypoint, and
  // no catalogue-wide ratio test throws repeating surfaces away.
  std::vector<std::pair<size_t, float>> votes(const cv::Mat& descriptors) const;

  // Entries worth a closer look: the nearest by texture words, by surface, and by grain and
  // colour.
  std::vector<size_t> shortlist(const cv::Mat& vlad, const detail::Surface& surface,
                                const detail::Colour& colour, const detail::Grain& grain,
                                const std::array<float, 3>& cast) const;
  // The entries that look most like a region patch by patch, among those nearest to its
  // embedding (the best of their views), most alike first.
  std::vector<size_t> nearest_embeddings(const cv::Mat& embedding, const cv::Mat& patches,
                                         size_t count) const;
  float embedding_similarity(size_t entry, const cv::Mat& embedding) const;
  // How much of a region looks like an entry: each of the region's patch tokens against the
  // entry's mean patch token (the best of its views), the mean of the better half, so that
  // what surrounds a sheet in the region does not count against it.
  float patch_similarity(size_t entry, const cv::Mat& patches) const;
  // Each patch token's cosine with the entry's mean patch token (the best of its views).
  std::vector<float> patch_map(size_t entry, const cv::Mat& patches) const;
  float texture_similarity(size_t entry, const cv::Mat& vlad) const;
  float surface_similarity(size_t entry, const detail::Surface& surface) const;
};

}  // namespace talvero::recognition
