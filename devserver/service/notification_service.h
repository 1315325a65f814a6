// Progress notifications: written with the change they report (in its transaction), read and
// marked read by the customer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_fields.h"
#include "core/result.h"
#include "store/notifications_store.h"
#include "store/page.h"

namespace talvero::service {

// Inside a write transaction of the caller.
void notify(store::NotificationsStore& store, int64_t customer_id, std::string_view title,
            std::string_view body, std::optional<std::string> order_id, int64_t at);

class NotificationService {
 public:
  explicit NotificationService(store::Database& db) : db_(db), notes_(db) {}

  Json list(int64_t customer_id, const std::string& q, const std::string& status,
            const store::PageQuery& page);
  Result<Json> mark_read(int64_t customer_id, const std::string& id);  // {"unread"}
  Json mark_all_read(int64_t customer_id);
  void write(int64_t customer_id, std::string_view title, std::string_view body,
             std::optional<std::string> order_id);

 private:
  store::Database& db_;
  store::NotificationsStore notes_;
};

}  // namespace talvero::service
