// The library's text search: a trigram index over each pattern's search text (code, names and
// series labels), so a query reads the few patterns that can hold it instead of every one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace talvero::service {

// Text as the search compares it: ASCII letters in lower case, the full-width forms of ASCII
// (ＴＶ－１０１) as ASCII, the ideographic space as a space. Other characters stay as they are.
std::string fold_search_text(std::string_view text);

class LibraryIndex {
 public:
  // Each pattern's folded search text, in catalogue order.
  explicit LibraryIndex(std::vector<std::string> texts);

  // The positions, ascending, of the texts that contain `folded_query`; all of them when it is
  // empty. Queries shorter than a trigram read every text.
  std::vector<uint32_t> find(std::string_view folded_query) const;

 private:
  std::vector<std::string> texts_;
  std::unordered_map<uint32_t, std::vector<uint32_t>> postings_;  // trigram → positions
};

}  // namespace talvero::service
