// Fills an empty data directory with the demo catalogue: records, pictures, originals, product
// media and application spaces. Deterministic: the same patterns and pictures every time.
#pragma once

#include "store/blob_store.h"
#include "store/db.h"

namespace talvero::seed {

struct SeedOptions {
  // Picture size factor; tests pass a small one so sanitizer builds seed quickly.
  double picture_scale = 1.0;
};

// Does nothing when the catalogue is already there.
void seed_catalog(store::Database& db, const store::BlobStore& blobs, const SeedOptions& options);

// The path of a pattern's picture or original: kind preview, hd or original, number n.
std::string asset_path(const std::string& id, std::string_view kind, int n);

// The id under which a demo pattern code is published.
std::string pattern_id_of(std::string_view code);

}  // namespace talvero::seed
