// The `page` member of every paged list.
#pragma once

#include "core/cursor.h"
#include "core/json_fields.h"
#include "store/page.h"

namespace talvero::service {

template <class T>
Json page_json(const store::Page<T>& page, int limit) {
  return Json{{"limit", limit},
              {"total", page.total},
              {"nextCursor", page.next ? Json(encode_cursor(*page.next)) : Json(nullptr)}};
}

}  // namespace talvero::service
