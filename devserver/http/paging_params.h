// Query keys of every paged list: limit (1-50, default 50), q, the list's filter and cursor.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/result.h"
#include "http/exchange.h"
#include "store/page.h"

namespace talvero::http {

struct ListParams {
  store::PageQuery page;
  std::string q;
  std::string status;
};

// `statuses`: the filter values the list accepts under the key `status` ("all" first, the
// default); empty when the list has no filter.
Result<ListParams> list_params(const Request& request,
                               std::initializer_list<std::string_view> statuses = {});

}  // namespace talvero::http
