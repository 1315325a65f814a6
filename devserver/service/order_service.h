// Orders: placed from the cart or by accepting a quote, moved through the eight production
// stages by staff, each step written to the timeline and notified.
#pragma once

#include <cstdint>
#include <string>

#include "core/json_fields.h"
#include "core/result.h"
#include "core/stages.h"
#include "store/accounts_store.h"
#include "store/catalog_store.h"
#include "store/notifications_store.h"
#include "store/orders_store.h"

namespace talvero::service {

class OrderService {
 public:
  explicit OrderService(store::Database& db) : db_(db), catalog_(db), orders_(db), notes_(db) {}

  Result<Json> place(const store::Customer& customer, const Json& items, const Json& contact);
  Json list(int64_t customer_id, const std::string& status, const store::PageQuery& page);
  // Staff side.
  Result<Json> move_to_stage(const std::string& order_id, const Stage& stage);
  Result<Json> set_logistics(const std::string& order_id, const std::string& carrier,
                             const std::string& tracking_no);

  // Inside the caller's write transaction (quote acceptance, demo history).
  store::OrderRow create(const store::Customer& customer, const Json& items, const Json& contact,
                         std::string_view note, std::optional<int64_t> quote_id, int64_t at);
  Json order_json(const store::OrderRow& row);

 private:
  store::Database& db_;
  store::CatalogStore catalog_;
  store::OrdersStore orders_;
  store::NotificationsStore notes_;
};

}  // namespace talvero::service
