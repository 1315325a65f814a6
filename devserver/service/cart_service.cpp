/*
 * Reads a customer's cart and replaces it whole, storing the lines as JSON text that cart_json
 * parses again for both answers.
 */
#include "service/cart_service.h"

#include "core/clock.h"
#include "core/fields.h"
#include "core/texts.h"
#include "service/cart_lines.h"

namespace talvero::service {

Json cart_json(const store::CartRow& row) {
  return Json{{"items", Json::parse(row.lines)},
              {"status", kCartStatus},
              {"updatedAt", iso_time(row.updated_at)}};
}

Json CartService::current(int64_t customer_id) {
  auto row = carts_.get(customer_id);
  return Json{{"item", row ? cart_json(*row) : Json(nullptr)}};
}

Result<Json> CartService::replace(int64_t customer_id, const Json& product_ids, const Json& lines) {
  if (!product_ids.is_array()) return wrong_type(field::kProductIds);
  for (const auto& id : product_ids)
    if (!id.is_string()) return wrong_type(field::kProductIds);
  return db_.write([&]() -> Result<Json> {
    // Comes before the comparison below, which indexes lines as an array of objects with a
    // productId.
    auto checked = check_cart_lines(lines, catalog_);
    if (!checked) return checked.failure();
    // Equal sizes keep product_ids[i] in range. Ids a, b against lines b, a fail in the loop, as
    // order counts.
    if (product_ids.size() != lines.size()) return fail(400, text::kCartIdsMismatch);
    for (size_t i = 0; i < lines.size(); ++i)
      if (product_ids[i] != lines[i]["productId"]) return fail(400, text::kCartIdsMismatch);
    store::CartRow row{lines.dump(), static_cast<int64_t>(lines.size()), now_ms()};
    carts_.put(customer_id, row);
    return cart_json(row);
  });
}

}  // namespace talvero::service
