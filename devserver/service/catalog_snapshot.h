// The visible catalogue at one catalogue version, and the answers made from it: each record
// serialized once, the text index, the series list, the steel reference, and the answers of
// recent queries, so that a repeated query costs neither SQL nor JSON.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/shared_body.h"
#include "service/library_index.h"
#include "store/catalog_store.h"

namespace talvero::service {

class CatalogSnapshot {
 public:
  // rows: the visible patterns in catalogue order, as read at `version`.
  CatalogSnapshot(int64_t version, std::vector<store::ListingRow> rows);

  int64_t version() const { return version_; }
  // The library answer for a folded search text (see fold_search_text) and a series key
  // (empty: every series).
  std::shared_ptr<const SharedBody> library(const std::string& folded_search,
                                            const std::string& series) const;
  const std::shared_ptr<const SharedBody>& steel_reference() const { return steel_; }

 private:
  struct Pattern {
    std::string series, record;
  };

  std::shared_ptr<const SharedBody> assemble(const std::string& folded_search,
                                             const std::string& series) const;

  int64_t version_;
  std::vector<Pattern> patterns_;
  LibraryIndex index_;
  std::string categories_;  // JSON array text
  std::shared_ptr<const SharedBody> steel_, everything_;

  // Recent answers by query, the oldest dropped first once they hold more than the budget.
  mutable std::mutex m_;
  mutable std::unordered_map<std::string, std::shared_ptr<const SharedBody>> answers_;
  mutable std::deque<std::string> order_;
  mutable size_t cached_bytes_ = 0;
};

}  // namespace talvero::service
