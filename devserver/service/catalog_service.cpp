/*
 * Answers catalogue reads: lists come from a snapshot in memory, single patterns, files and
 * documents from the store. The snapshot is shared by its callers and replaced when the
 * catalogue's version changes. A missing item becomes a 404 result.
 */
#include "service/catalog_service.h"

#include "core/texts.h"
#include "core/validate.h"

namespace talvero::service {

// The version is read again together with the listing, so the two belong together even if a write
// lands after the first check. The lock lets one caller rebuild while others wait. Those still
// holding the old snapshot keep it alive through their pointer.
std::shared_ptr<const CatalogSnapshot> CatalogService::snapshot() {
  int64_t version = catalog_.version();
  std::lock_guard lock(snapshot_m_);
  if (!snapshot_ || snapshot_->version() != version)
    snapshot_ = db_.read([&] {
      int64_t read_at = catalog_.version();
      return std::make_shared<const CatalogSnapshot>(read_at, catalog_.listing());
    });
  return snapshot_;
}

std::shared_ptr<const SharedBody> CatalogService::library(const std::string& search,
                                                          const std::string& series) {
  try {
    return snapshot()->library(fold_search_text(trim(search)), series);
  } catch (const store::DbError&) {
    // A catalogue that cannot be read is said so, never passed off as an empty one.
    return std::make_shared<SharedBody>(Json{
        {"items", Json::array()},
        {"sourceReadable", false},
        {"sourcePath", db_.path()}}.dump());
  }
}

Result<std::string> CatalogService::item(const std::string& id) {
  auto pattern = catalog_.visible(id);
  if (!pattern) return fail(404, text::kPatternNotFound);
  // The stored record is already JSON text, so it is wrapped as it is, without parsing.
  return R"({"item":)" + pattern->record + "}";
}

std::shared_ptr<const SharedBody> CatalogService::steel_reference() {
  return snapshot()->steel_reference();
}

// Carries the blob's path and details, not its content.
FileRef CatalogService::file_of(const store::BlobRef& blob) const {
  return FileRef{blobs_.path_of(blob.sha256), blob.mime, blob.bytes, blob.sha256, blob.name};
}

Result<FileRef> CatalogService::pattern_file(const std::string& material_id,
                                             const std::string& kind, int64_t n) {
  auto blob = catalog_.pattern_asset(material_id, kind, n);
  if (!blob)
    return fail(404, kind == "original" ? text::kOriginalNotFound : text::kPictureNotFound);
  return file_of(*blob);
}

Result<Json> CatalogService::product_media(const std::string& id) {
  auto pattern = catalog_.visible(id);
  if (!pattern) return fail(404, text::kPatternNotFound);
  Json categories = Json::array();
  auto rows = catalog_.media_of(pattern->id);
  // The fixed list sets the order of the categories and keeps empty ones in the answer; rows of
  // another category are left out.
  for (std::string_view key : {"sheet", "render", "product", "texture"}) {
    Json items = Json::array();
    for (auto& row : rows)
      if (row.category == key) items.push_back(Json::parse(row.item));
    categories.push_back({{"key", key}, {"items", std::move(items)}});
  }
  return Json{{"categories", std::move(categories)}};
}

Result<std::string> CatalogService::spaces() {
  auto body = catalog_.document("spaces");
  if (!body) return fail(404, text::kPictureNotFound);
  return *body;
}

Result<FileRef> CatalogService::media_file(const std::string& sha256) {
  auto blob = catalog_.media_blob(sha256);
  if (!blob) return fail(404, text::kPictureNotFound);
  return file_of(*blob);
}

}  // namespace talvero::service
