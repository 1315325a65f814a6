// The sample cart of each customer: its lines as the JSON text the customer last wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/db.h"

namespace talvero::store {

struct CartRow {
  std::string lines;  // JSON array text
  int64_t line_count = 0;
  int64_t updated_at = 0;
};

class CartStore {
 public:
  explicit CartStore(Database& db) : db_(db) {}

  std::optional<CartRow> get(int64_t customer_id);
  void put(int64_t customer_id, const CartRow& row);

 private:
  Database& db_;
};

}  // namespace talvero::store
