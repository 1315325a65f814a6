// The catalogue as the client reads it: library, single pattern, steel reference, pattern
// pictures and originals, product media and application spaces.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "core/json_fields.h"
#include "core/result.h"
#include "core/shared_body.h"
#include "service/catalog_snapshot.h"
#include "service/file_ref.h"
#include "store/blob_store.h"
#include "store/catalog_store.h"

namespace talvero::service {

class CatalogService {
 public:
  CatalogService(store::Database& db, const store::BlobStore& blobs)
      : db_(db), catalog_(db), blobs_(blobs) {}

  // Answers are built from the stored JSON texts without re-parsing them, once per catalogue
  // version: the library's for each recent query, the steel reference's once.
  std::shared_ptr<const SharedBody> library(const std::string& search, const std::string& series);
  Result<std::string> item(const std::string& id);
  std::shared_ptr<const SharedBody> steel_reference();
  // kind: preview, hd or original.
  Result<FileRef> pattern_file(const std::string& material_id, const std::string& kind, int64_t n);
  Result<Json> product_media(const std::string& id);
  Result<std::string> spaces();
  Result<FileRef> media_file(const std::string& sha256);

 private:
  FileRef file_of(const store::BlobRef& blob) const;
  // The snapshot of the catalogue's current version, made anew when a write (of this server
  // or the staff console) has changed it. Throws store::DbError.
  std::shared_ptr<const CatalogSnapshot> snapshot();

  store::Database& db_;
  store::CatalogStore catalog_;
  const store::BlobStore& blobs_;
  std::mutex snapshot_m_;
  std::shared_ptr<const CatalogSnapshot> snapshot_;
};

}  // namespace talvero::service
