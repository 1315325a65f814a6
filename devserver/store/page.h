// One page of a keyset-paged list: rows, the count of all matching rows, and the sort key of
// the last row when more follow.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace talvero::store {

struct PageQuery {
  int limit = 50;
  std::optional<int64_t> after;  // sort key of the last row already shown
};

template <class T>
struct Page {
  std::vector<T> items;
  int64_t total = 0;
  std::optional<int64_t> next;
};

// Rows were read with limit + 1: the extra row only tells that another page exists.
template <class T, class KeyFn>
void finish_page(Page<T>& page, int limit, KeyFn key) {
  if (static_cast<int>(page.items.size()) > limit) {
    page.items.resize(static_cast<size_t>(limit));
    page.next = key(page.items.back());
  }
}

}  // namespace talvero::store
