// What visual search keeps in the database: the records that have a picture to search for,
// each picture's description and summary, and the vocabulary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/db.h"

namespace talvero::store {

struct SearchableRecord {
  std::string public_id;
  std::string record;         // the CatalogItem as JSON text
  std::string steel_options;  // JSON array text of the steel reference
  std::string picture;        // SHA-256 of the picture searched for: hd, else preview
};

struct VocabularyRow {
  int64_t id = 0;
  std::string body;
  int64_t trained_on = 0;  // pictures it was trained from
};

struct PictureSummary {
  std::string sha256;
  std::string summary;
  std::string embedding;  // by the model asked for; empty when none was made
};

class RecognitionStore {
 public:
  explicit RecognitionStore(Database& db) : db_(db) {}

  // Visible records with a preview, in catalogue order.
  std::vector<SearchableRecord> searchable();
  // Pictures with a description that starts with `tag`, or an empty one (not decodable).
  std::vector<std::string> described(std::string_view tag);
  std::optional<std::string> description(const std::string& sha256);
  void put_description(const std::string& sha256, const std::string& description);
  // Summaries written with this vocabulary, at most `limit` in key order after `after`, each
  // with its embedding by `model` (none when `model` is empty).
  std::vector<PictureSummary> summaries(int64_t vocabulary, const std::string& model,
                                        const std::string& after, size_t limit);
  // Pictures with an embedding by `model` (an empty one: not decodable).
  std::vector<std::string> embedded(const std::string& model);
  void put_embedding(const std::string& sha256, const std::string& model,
                     const std::string& embedding);
  // Pictures whose summary is not for this vocabulary.
  size_t count_without_summary(int64_t vocabulary);
  // At most `limit`, in key order after `after`: a large catalogue's descriptions do not fit in
  // memory together, and paging by key reads each row once.
  std::vector<PictureSummary> descriptions_without_summary(int64_t vocabulary,
                                                           const std::string& after, size_t limit);
  void put_summary(const std::string& sha256, const std::string& summary, int64_t vocabulary);
  std::optional<VocabularyRow> vocabulary();  // the latest
  int64_t add_vocabulary(const std::string& body, int64_t trained_on);

 private:
  Database& db_;
};

}  // namespace talvero::store
