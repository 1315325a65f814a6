#include "service/library_index.h"

#include <algorithm>

namespace talvero::service {
namespace {

// Trigrams of bytes: a substring of valid UTF-8 is one of its bytes, so Chinese names (three
// bytes a character) need no tokenizer of their own.
uint32_t trigram_at(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(text[k])); };
  return byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
}

}  // namespace

std::string fold_search_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
      continue;
    }
    // U+3000 is E3 80 80; U+FF01–U+FF5E are EF BC 81–EF BD 9E, ASCII 0x21–0x7E in order.
    if (c == 0xE3 && text.substr(i, 3) == "\xE3\x80\x80") {
      out += ' ';
      i += 2;
      continue;
    }
    if (c == 0xEF && i + 2 < text.size()) {
      auto b1 = static_cast<unsigned char>(text[i + 1]),
           b2 = static_cast<unsigned char>(text[i + 2]);
      unsigned code = 0xFF00 + ((b1 & 0x03u) << 6) + (b2 & 0x3Fu);
      if ((b1 == 0xBC || b1 == 0xBD) && (b2 & 0xC0) == 0x80 && code >= 0xFF01 && code <= 0xFF5E) {
        auto ascii = static_cast<char>(code - 0xFF01 + 0x21);
        out += ascii >= 'A' && ascii <= 'Z' ? static_cast<char>(ascii - 'A' + 'a') : ascii;
        i += 2;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  return out;
}

LibraryIndex::LibraryIndex(std::vector<std::string> texts) : texts_(std::move(texts)) {
  for (uint32_t pos = 0; pos < texts_.size(); ++pos) {
    std::string_view text = texts_[pos];
    for (size_t i = 0; i + 3 <= text.size(); ++i) {
      auto& list = postings_[trigram_at(text, i)];
      if (list.empty() || list.back() != pos) list.push_back(pos);
    }
  }
}

std::vector<uint32_t> LibraryIndex::find(std::string_view folded_query) const {
  std::vector<uint32_t> out;
  auto contains = [&](uint32_t pos) {
    return std::string_view(texts_[pos]).find(folded_query) != std::string_view::npos;
  };
  if (folded_query.size() < 3) {
    for (uint32_t pos = 0; pos < texts_.size(); ++pos)
      if (contains(pos)) out.push_back(pos);
    return out;
  }
  // The query's rarest trigram gives the candidates; each is then checked whole, since
  // trigrams that are all there need not stand in the query's order.
  const std::vector<uint32_t>* rarest = nullptr;
  for (size_t i = 0; i + 3 <= folded_query.size(); ++i) {
    auto it = postings_.find(trigram_at(folded_query, i));
    if (it == postings_.end()) return out;
    if (!rarest || it->second.size() < rarest->size()) rarest = &it->second;
  }
  std::copy_if(rarest->begin(), rarest->end(), std::back_inserter(out), contains);
  return out;
}

}  // namespace talvero::service
