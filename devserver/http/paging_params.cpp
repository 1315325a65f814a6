/*
 * Reads a list's paging, search and filter keys from the query and fails with 400 at the first
 * value that does not pass.
 */
#include "http/paging_params.h"

#include <algorithm>
#include <charconv>

#include "core/cursor.h"
#include "core/texts.h"
#include "core/validate.h"

namespace talvero::http {

Result<ListParams> list_params(const Request& request,
                               std::initializer_list<std::string_view> statuses) {
  ListParams out;
  if (request.has_param("limit")) {
    std::string text = request.param("limit");
    int limit = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), limit);
    // The end check refuses trailing text: "20x" parses as 20 but stops before the x. An empty
    // limit fails as well; it does not count as absent.
    if (ec != std::errc() || end != text.data() + text.size() || limit < 1 || limit > 50)
      return fail(400, text::kBadLimit);
    out.page.limit = limit;
  }
  std::string cursor = request.param("cursor");
  if (!cursor.empty()) {
    auto key = decode_cursor(cursor);
    if (!key) return fail(400, text::kBadCursor);
    out.page.after = *key;
  }
  out.q = trim(request.param("q"));
  if (utf8_length(out.q) > 160) return fail(400, text::kBadQuery);
  // Without filter values a status key is ignored and out.status stays empty. "all" stands in only
  // for an absent key, not for an empty one.
  if (statuses.size() > 0) {
    out.status = request.has_param("status") ? request.param("status") : "all";
    if (std::find(statuses.begin(), statuses.end(), out.status) == statuses.end())
      return fail(400, text::kBadStatusFilter);
  }
  return out;
}

}  // namespace talvero::http
