// Quotes of each customer and their history of versions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"
#include "store/page.h"

namespace talvero::store {

struct QuoteRow {
  int64_t id = 0;
  std::string public_id;
  int64_t customer_id = 0;
  std::string company, email, message, status;
  std::string product_ids;  // JSON array text
  int64_t created_at = 0;
};

struct QuoteVersionRow {
  std::string status;
  int64_t at = 0;
  std::string note;
};

class QuotesStore {
 public:
  explicit QuotesStore(Database& db) : db_(db) {}

  int64_t insert(const QuoteRow& row);
  void add_version(int64_t quote_id, const QuoteVersionRow& version);
  // q: lower-case text inside company, e-mail or id; status: all or a status code.
  Page<QuoteRow> page(int64_t customer_id, const std::string& q, const std::string& status,
                      const PageQuery& query);
  std::optional<QuoteRow> find(int64_t customer_id, const std::string& public_id);
  std::vector<QuoteVersionRow> versions(int64_t quote_id);
  void set_status(int64_t quote_id, const std::string& status);
  int64_t count(int64_t customer_id);

 private:
  Database& db_;
};

}  // namespace talvero::store
