/*
 * Reads and replaces one cart row per customer; the lines text and the line count are stored as
 * the caller gives them, neither checked against the other.
 */
#include "store/cart_store.h"

namespace talvero::store {

std::optional<CartRow> CartStore::get(int64_t customer_id) {
  auto s =
      db_.conn().prepare("SELECT lines, line_count, updated_at FROM carts WHERE customer_id = ?1");
  if (!s.bind(1, customer_id).step()) return std::nullopt;
  return CartRow{s.text(0), s.i64(1), s.i64(2)};
}

// On conflict all three values are overwritten, not merged, so the caller passes the complete
// cart.
void CartStore::put(int64_t customer_id, const CartRow& row) {
  db_.conn()
      .prepare(
          "INSERT INTO carts(customer_id, lines, line_count, updated_at) VALUES(?1, ?2, ?3, ?4)"
          " ON CONFLICT(customer_id) DO UPDATE SET lines = ?2, line_count = ?3, updated_at = ?4")
      .bind(1, customer_id)
      .bind(2, row.lines)
      .bind(3, row.line_count)
      .bind(4, row.updated_at)
      .run();
}

}  // namespace talvero::store
