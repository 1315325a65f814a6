// The pattern catalogue: records (as their JSON text), pictures and media, and hidden flags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"

namespace talvero::store {

struct PatternRow {
  std::string public_id;
  std::string slug;
  std::string series;
  std::string search_text;  // lower-case code, names and series labels
  std::string record;       // the CatalogItem as JSON text
  bool steel_matched = false;
  std::string steel_options;  // JSON array text
};

struct BlobRef {
  std::string sha256;
  std::string mime;
  int64_t bytes = 0;
  std::string name;  // the file name offered when saving an original
};

struct PatternRef {
  int64_t id = 0;
  std::string public_id;
  std::string slug;
  std::string record;
};

// A visible pattern as the library and the steel reference answer it.
struct ListingRow {
  std::string public_id;
  std::string series;
  std::string series_zh, series_en;  // the record's labels; empty when it has none
  std::string search_text;
  std::string record;
  bool steel_matched = false;
  std::string steel_options;
};

struct MediaRow {
  std::string category;
  std::string item;
};

class CatalogStore {
 public:
  explicit CatalogStore(Database& db) : db_(db) {}

  int64_t insert_pattern(const PatternRow& row);
  void add_blob(const BlobRef& blob);
  void add_pattern_asset(int64_t pattern_id, const std::string& kind, int n,
                         const std::string& sha256, const std::string& name);
  void add_media_item(std::optional<int64_t> pattern_id, const std::string& category,
                      const std::string& sha256, const std::string& item);
  void put_document(const std::string& name, const std::string& body);
  int64_t pattern_count();

  // Raised by every change of patterns or their pictures, also from another process.
  int64_t version();
  // Visible patterns in catalogue order.
  std::vector<ListingRow> listing();
  std::optional<PatternRef> visible(const std::string& public_id);
  // Whether a pattern is hidden; nullopt when there is no such pattern.
  std::optional<bool> hidden(const std::string& public_id);
  bool slug_taken(const std::string& slug);
  std::optional<BlobRef> pattern_asset(const std::string& public_id, const std::string& kind,
                                       int64_t n);
  std::vector<MediaRow> media_of(int64_t pattern_id);
  std::optional<BlobRef> media_blob(const std::string& sha256);
  std::optional<std::string> document(const std::string& name);
  // Hides or shows a pattern by id or slug; false when there is none.
  bool set_hidden(const std::string& id_or_slug, bool hidden);

 private:
  Database& db_;
};

}  // namespace talvero::store
