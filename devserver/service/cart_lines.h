// Cart lines as the client writes them (sample cart and order placement): checked, and kept
// with any further fields exactly as sent.
#pragma once

#include <string>
#include <vector>

#include "core/json_fields.h"
#include "core/result.h"
#include "store/catalog_store.h"

namespace talvero::service {

inline constexpr size_t kMaxCartLines = 100;

// Checks every line: an object with a known pattern `productId`, a short `sampleSize` and a
// `quantity` of 1-10; no pattern twice. Answers the lines unchanged.
Result<Json> check_cart_lines(const Json& lines, store::CatalogStore& catalog);

}  // namespace talvero::service
