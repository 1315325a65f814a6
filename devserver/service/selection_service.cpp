/*
 * Saves a customer's favourites and pattern views, and lists either kind as a page of JSON. Both
 * writes first look the pattern up among the visible ones and store the id of the record found.
 * Lookup and insert share one write transaction, so the pattern cannot change in between.
 */
#include "service/selection_service.h"

#include "core/texts.h"
#include "core/validate.h"
#include "service/page_json.h"

namespace talvero::service {

Result<Done> SelectionService::add_favorite(int64_t customer_id, const std::string& pattern_id) {
  return db_.write([&]() -> Result<Done> {
    auto pattern = catalog_.visible(pattern_id);
    if (!pattern) return fail(404, text::kPatternNotFound);
    selections_.add_favorite(customer_id, pattern->id);
    return Done{};
  });
}

Result<Done> SelectionService::record_view(int64_t customer_id, const std::string& pattern_id) {
  return db_.write([&]() -> Result<Done> {
    auto pattern = catalog_.visible(pattern_id);
    if (!pattern) return fail(404, text::kPatternNotFound);
    selections_.touch_view(customer_id, pattern->id);
    return Done{};
  });
}

Json SelectionService::list(store::Selection kind, int64_t customer_id, const std::string& q,
                            const store::PageQuery& query) {
  // Only the store query runs inside the read; the JSON is built afterwards from the returned
  // page.
  auto page = db_.read([&] { return selections_.page(kind, customer_id, ascii_lower(q), query); });
  Json items = Json::array();
  for (auto& e : page.items) items.push_back({{"surfaceId", e.surface_id}, {"slug", e.slug}});
  return Json{{"items", std::move(items)}, {"page", page_json(page, query.limit)}};
}

}  // namespace talvero::service
