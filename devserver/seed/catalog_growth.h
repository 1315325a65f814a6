// Growing the catalogue from the staff console: generated patterns for benchmarks, and patterns
// imported from a folder of pictures. Each run is one write transaction.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/blob_store.h"
#include "store/db.h"

namespace talvero::seed {

// Patterns whose pictures are made so far, of all; called from any thread, one call at a time.
using GrowthProgress = std::function<void(size_t made, size_t total)>;

// Adds `count` generated patterns, numbered after those already there, each with a preview, an
// hd picture and a PNG original, saying every so often how many have their pictures. Answers
// the number added.
size_t grow_catalog(store::Database& db, const store::BlobStore& blobs, size_t count,
                    const GrowthProgress& progress = {});

struct ImportOutcome {
  std::string file;
  std::string id;    // empty when the file was skipped
  std::string note;  // why it was skipped
};

// One pattern per PNG, JPEG or WebP file of `dir` (in name order): code and Chinese name from
// the file's stem, the file itself as its original, preview and hd made from it.
std::vector<ImportOutcome> import_patterns(store::Database& db, const store::BlobStore& blobs,
                                           const std::filesystem::path& dir,
                                           const std::string& series);

}  // namespace talvero::seed
