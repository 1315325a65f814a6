// Visual search over the visible catalogue: keeps the engine's index in step with the catalogue
// (built in the background, answered from the previous index meanwhile), runs searches on its
// own bounded workers with a per-client queue and a deadline, turns the engine's pictures back
// into records, with the records that share a picture as variants, and gives the memory that
// searches freed back to the system once they stop.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "recognition/engine.h"
#include "service/recognition_request.h"
#include "store/blob_store.h"
#include "store/db.h"

namespace talvero::service {

struct RecognitionOptions {
  size_t workers = 1;     // searches that run at once (each also uses OpenCV's threads)
  size_t queue = 6;       // searches waiting, all clients together
  size_t per_client = 2;  // searches running or waiting, per client
  std::chrono::milliseconds deadline{30000};
  // A first status or search waits this long for the first index instead of refusing.
  std::chrono::milliseconds first_index_wait{3000};
  // Memory that searches and index builds freed is given back after this long without either.
  std::chrono::milliseconds release_after{60000};
  // The pretrained embedding; null: the classical engine alone.
  std::shared_ptr<const recognition::Embedder> embedder{};
  std::string model{};  // what the status names it by (its hub id or folder)
};

// Candidates from this similarity on are answered: below the match line (kMatchThreshold) they
// are plausibly similar patterns, which the customer is told to check; under the floor they are
// noise. Chosen on the dev split's photos (docs/benchmarks.md).
inline constexpr double kCandidateFloor = 5;

struct MaterialRef {
  std::string id, code, series, steel_plate;
};

struct RecognitionCandidate {
  MaterialRef ref;
  double similarity = 0;
  std::vector<MaterialRef> variants;  // every record of its picture, when there are several
};

struct RecognitionRegion {
  recognition::Box box;
  std::vector<RecognitionCandidate> candidates;
};

struct RecognitionAnswer {
  std::vector<RecognitionRegion> regions;
  int64_t elapsed_ms = 0;
};

struct RecognitionStatus {
  bool available = false;
  bool update_pending = false;
  size_t indexed = 0;  // records with a picture in the index
  std::string model;   // the embedding's model; empty: the classical engine
};

class RecognitionService {
 public:
  RecognitionService(store::Database& db, const store::BlobStore& blobs,
                     RecognitionOptions options = {});
  ~RecognitionService();

  RecognitionStatus status();
  // `client` keys the per-client queue (the bearer token, or one key for guests).
  Result<RecognitionAnswer> search(SearchInput input, const std::string& client);
  // The long steps of bringing the index up to date: describing the pictures new to it,
  // embedding them with the model, and summarising pictures for its vocabulary (all of them
  // when it was trained again).
  enum class Step { kDescribing, kEmbedding, kSummarising };
  // Called as a step goes: how many pictures are done, of how many.
  using Progress = std::function<void(Step step, size_t done, size_t total)>;
  // Brings the index up to date on the calling thread; the number of indexed records.
  size_t refresh(const Progress& progress = {});

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvero::service
