#include "service/catalog_snapshot.h"

#include <algorithm>

#include "core/json_fields.h"

namespace talvero::service {
namespace {

// Answers of distinct queries kept per catalogue version (the whole library apart): a search
// answers a small part of the catalogue, so this holds hundreds of recent ones.
constexpr size_t kAnswerBudget = 64u << 20;

std::vector<std::string> folded_texts(const std::vector<store::ListingRow>& rows) {
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (auto& row : rows) out.push_back(fold_search_text(row.search_text));
  return out;
}

std::string categories_of(const std::vector<store::ListingRow>& rows) {
  // Each series once, in the order of its first pattern, labelled as that pattern labels it.
  Json out = Json::array();
  std::vector<std::string_view> seen;
  for (auto& row : rows) {
    if (row.series.empty() || std::find(seen.begin(), seen.end(), row.series) != seen.end())
      continue;
    seen.push_back(row.series);
    Json name{{"zh", row.series_zh.empty() ? row.series : row.series_zh}};
    if (!row.series_en.empty()) name["en"] = row.series_en;
    out.push_back({{"id", row.series}, {"name", std::move(name)}});
  }
  return out.dump();
}

std::string steel_reference_of(const std::vector<store::ListingRow>& rows) {
  Json items = Json::array();
  for (auto& row : rows)
    items.push_back({{"id", row.public_id},
                     {"sourceMatched", row.steel_matched},
                     {"steelOptions", Json::parse(row.steel_options)}});
  return Json{{"items", std::move(items)}}.dump();
}

}  // namespace

CatalogSnapshot::CatalogSnapshot(int64_t version, std::vector<store::ListingRow> rows)
    : version_(version),
      index_(folded_texts(rows)),
      categories_(categories_of(rows)),
      steel_(std::make_shared<SharedBody>(steel_reference_of(rows))) {
  patterns_.reserve(rows.size());
  for (auto& row : rows) patterns_.push_back({std::move(row.series), std::move(row.record)});
  everything_ = assemble("", "");
}

std::shared_ptr<const SharedBody> CatalogSnapshot::library(const std::string& folded_search,
                                                           const std::string& series) const {
  if (folded_search.empty() && series.empty()) return everything_;
  std::string key = folded_search + '\0' + series;
  {
    std::lock_guard lock(m_);
    if (auto it = answers_.find(key); it != answers_.end()) return it->second;
  }
  auto answer = assemble(folded_search, series);
  std::lock_guard lock(m_);
  auto [it, added] = answers_.emplace(key, answer);
  if (!added) return it->second;  // another request made it meanwhile
  // Keys count too: a query can be as long as a request head allows.
  cached_bytes_ += key.size() + answer->bytes().size();
  order_.push_back(std::move(key));
  while (cached_bytes_ > kAnswerBudget && order_.size() > 1) {
    auto oldest = answers_.find(order_.front());
    cached_bytes_ -= oldest->first.size() + oldest->second->bytes().size();
    answers_.erase(oldest);
    order_.pop_front();
  }
  return answer;
}

std::shared_ptr<const SharedBody> CatalogSnapshot::assemble(const std::string& folded_search,
                                                            const std::string& series) const {
  auto found = index_.find(folded_search);
  std::string out = R"({"items":[)";
  bool first = true;
  for (uint32_t pos : found) {
    const auto& p = patterns_[pos];
    if (!series.empty() && p.series != series) continue;
    if (!first) out += ',';
    first = false;
    out += p.record;
  }
  out += R"(],"categories":)" + categories_ + R"(,"sourceReadable":true})";
  return std::make_shared<SharedBody>(std::move(out));
}

}  // namespace talvero::service
