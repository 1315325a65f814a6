/*
 * Turns catalogue rows into the JSON answers and file references the client asks for. Stored JSON
 * is pasted into library and item answers as text, while the steel reference and product media
 * parse it to fit it into a larger value. Lookups that find nothing become a 404, and blob rows
 * pass through file_of, which joins the stored metadata to a path on disk.
 */
#include "service/catalog_service.h"

#include "core/texts.h"
#include "core/validate.h"

namespace talvero::service {

std::string CatalogService::library(const std::string& search, const std::string& series) {
  std::vector<std::string> records;
  Json categories = Json::array();
  try {
    // Both reads sit in one try, so a failure in the second also drops the records already
    // fetched.
    records = catalog_.library(series, ascii_lower(trim(search)));
    for (auto& row : catalog_.series()) {
      // A series without a zh name shows its key instead, and an empty en name is left out.
      Json name{{"zh", row.zh.empty() ? row.key : row.zh}};
      if (!row.en.empty()) name["en"] = row.en;
      categories.push_back({{"id", row.key}, {"name", std::move(name)}});
    }
  } catch (const store::DbError&) {
    // A catalogue that cannot be read is said so, never passed off as an empty one.
    return Json{{"items", Json::array()}, {"sourceReadable", false}, {"sourcePath", db_.path()}}
        .dump();
  }
  // Records A and B give {"items":[A,B],"categories":...}; each record must itself be valid JSON,
  // or the whole answer is not.
  std::string out = R"({"items":[)";
  for (size_t i = 0; i < records.size(); ++i) {
    if (i) out += ',';
    out += records[i];
  }
  out += R"(],"categories":)" + categories.dump() + R"(,"sourceReadable":true})";
  return out;
}

Result<std::string> CatalogService::item(const std::string& id) {
  auto pattern = catalog_.visible(id);
  if (!pattern) return fail(404, text::kPatternNotFound);
  return R"({"item":)" + pattern->record + "}";
}

std::string CatalogService::steel_reference() {
  Json items = Json::array();
  for (auto& row : catalog_.steel_reference())
    items.push_back({{"id", row.public_id},
                     {"sourceMatched", row.matched},
                     {"steelOptions", Json::parse(row.options)}});
  return Json{{"items", std::move(items)}}.dump();
}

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
  // Fixes the order of the groups. A group without rows still appears with an empty list, and rows
  // of another category are left out.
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
