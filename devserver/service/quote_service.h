// Quotes: the customer lists and reads them and decides a sent one; acceptance creates the
// order in the same transaction, so two racing decisions make at most one order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json_fields.h"
#include "core/result.h"
#include "service/order_service.h"
#include "store/accounts_store.h"
#include "store/notifications_store.h"
#include "store/quotes_store.h"

namespace talvero::service {

inline constexpr std::array<std::string_view, 6> kQuoteStatuses{
    "draft", "in_review", "quoted", "accepted", "rejected", "cancelled"};

class QuoteService {
 public:
  explicit QuoteService(store::Database& db) : db_(db), quotes_(db), notes_(db), orders_(db) {}

  Json list(const store::Customer& customer, const std::string& q, const std::string& status,
            const store::PageQuery& page);
  Result<Json> detail(const store::Customer& customer, const std::string& id);
  Result<Json> decide(const store::Customer& customer, const std::string& id,
                      const std::string& decision);
  // Staff side: a quote in any status with the history that led there.
  Result<Json> create(const store::Customer& customer, const std::string& status,
                      const std::vector<std::string>& product_ids, const std::string& message,
                      int64_t at);

 private:
  Json quote_json(const store::Customer& customer, const store::QuoteRow& row, bool versions);
  std::string accept_into_order(const store::Customer& customer, const store::QuoteRow& quote,
                                int64_t at);

  store::Database& db_;
  store::QuotesStore quotes_;
  store::NotificationsStore notes_;
  OrderService orders_;
};

}  // namespace talvero::service
