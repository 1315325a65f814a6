/*
 * Validates cart lines one at a time and stops at the first fault, so the answer is either one
 * failure or the input as it came.
 */
#include "service/cart_lines.h"

#include <set>

#include "core/fields.h"
#include "core/texts.h"
#include "core/validate.h"

namespace talvero::service {

Result<Json> check_cart_lines(const Json& lines, store::CatalogStore& catalog) {
  if (!lines.is_array()) return wrong_type(field::kItems);
  if (lines.size() > kMaxCartLines) return fail(400, text::kCartTooManyLines);
  std::set<std::string> seen;
  for (const auto& line : lines) {
    if (!line.is_object()) return wrong_type(field::kItems);
    auto product = text_field(line, field::kItemProductId);
    if (!product) return product.failure();
    auto size = text_field(line, field::kItemSampleSize);
    if (!size) return size.failure();
    auto quantity = integer_field(line, field::kItemQuantity);
    if (!quantity) return quantity.failure();
    std::string trimmed = trim(*size);
    // Trimming serves the blank test alone. Length and control characters are tested on the raw
    // text, since that is what gets returned.
    if (trimmed.empty() || utf8_length(*size) > 32 || has_control_chars(*size))
      return fail(400, text::kCartBadSampleSize);
    if (*quantity < 1 || *quantity > 10) return fail(400, text::kCartBadQuantity);
    // insert reports false for an id already in the set.
    if (!seen.insert(*product).second) return fail(400, text::kCartDuplicateLine);
    if (!catalog.visible(*product)) return fail(400, text::kCartUnknownPattern);
  }
  return lines;
}

}  // namespace talvero::service
