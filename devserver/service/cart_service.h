// The sample cart: read, and replaced whole by each write.
#pragma once

#include <cstdint>

#include "core/json_fields.h"
#include "core/result.h"
#include "store/cart_store.h"
#include "store/catalog_store.h"

namespace talvero::service {

class CartService {
 public:
  explicit CartService(store::Database& db) : db_(db), catalog_(db), carts_(db) {}

  Json current(int64_t customer_id);  // {"item": cart or null}
  // productIds must repeat the lines' ids in order.
  Result<Json> replace(int64_t customer_id, const Json& product_ids, const Json& lines);

 private:
  store::Database& db_;
  store::CatalogStore catalog_;
  store::CartStore carts_;
};

// The cart as the client reads it; shared with the account overview.
Json cart_json(const store::CartRow& row);
inline constexpr const char* kCartStatus = "active";

}  // namespace talvero::service
