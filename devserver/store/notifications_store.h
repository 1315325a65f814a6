// Progress notifications of each customer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/db.h"
#include "store/page.h"

namespace talvero::store {

struct NotificationRow {
  int64_t id = 0;
  std::string public_id, title, body;
  std::optional<std::string> order_public_id;
  int64_t at = 0;
  bool read = false;
};

class NotificationsStore {
 public:
  explicit NotificationsStore(Database& db) : db_(db) {}

  void insert(int64_t customer_id, const NotificationRow& row);
  // q: lower-case text inside title or body; status: all, unread or read.
  Page<NotificationRow> page(int64_t customer_id, const std::string& q, const std::string& status,
                             const PageQuery& query);
  int64_t unread(int64_t customer_id);
  bool mark_read(int64_t customer_id, const std::string& public_id);
  void mark_all_read(int64_t customer_id);

 private:
  Database& db_;
};

}  // namespace talvero::store
