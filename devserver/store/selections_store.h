// Favorites and recently viewed patterns of each customer, newest first.
#pragma once

#include <cstdint>
#include <string>

#include "store/db.h"
#include "store/page.h"

namespace talvero::store {

enum class Selection { kFavorites, kViews };

struct SelectionEntry {
  int64_t key = 0;
  std::string surface_id;
  std::string slug;
};

inline constexpr int kViewHistoryLimit = 60;

class SelectionsStore {
 public:
  explicit SelectionsStore(Database& db) : db_(db) {}

  void add_favorite(int64_t customer_id, int64_t pattern_id);
  // Moves the pattern to the front and keeps the newest kViewHistoryLimit entries.
  void touch_view(int64_t customer_id, int64_t pattern_id);
  // q: lower-case text matched inside the pattern id or slug ("" matches all).
  Page<SelectionEntry> page(Selection kind, int64_t customer_id, const std::string& q,
                            const PageQuery& query);
  int64_t count(Selection kind, int64_t customer_id);

 private:
  Database& db_;
};

}  // namespace talvero::store
