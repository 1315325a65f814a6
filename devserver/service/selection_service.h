// Favorites and view history.
#pragma once

#include <cstdint>
#include <string>

#include "core/json_fields.h"
#include "core/result.h"
#include "store/catalog_store.h"
#include "store/selections_store.h"

namespace talvero::service {

class SelectionService {
 public:
  explicit SelectionService(store::Database& db) : db_(db), catalog_(db), selections_(db) {}

  Result<Done> add_favorite(int64_t customer_id, const std::string& pattern_id);
  Result<Done> record_view(int64_t customer_id, const std::string& pattern_id);
  Json list(store::Selection kind, int64_t customer_id, const std::string& q,
            const store::PageQuery& page);

 private:
  // Held by reference: the caller keeps the database alive as long as this service.
  store::Database& db_;
  store::CatalogStore catalog_;
  store::SelectionsStore selections_;
};

}  // namespace talvero::service
