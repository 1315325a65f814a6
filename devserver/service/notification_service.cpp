/*
 * Stores notices for a customer and answers reads and read marks as JSON that includes the unread
 * count. notify just inserts, so other services call it inside their own write to make the notice
 * and the change it reports succeed or fail together; write wraps it in a transaction for callers
 * that have none.
 */
#include "service/notification_service.h"

#include "core/clock.h"
#include "core/ids.h"
#include "core/texts.h"
#include "core/validate.h"
#include "service/page_json.h"

namespace talvero::service {

void notify(store::NotificationsStore& store, int64_t customer_id, std::string_view title,
            std::string_view body, std::optional<std::string> order_id, int64_t at) {
  // The notice starts unread, and its timestamp comes from the caller so it can match the change
  // it reports.
  store.insert(customer_id,
               store::NotificationRow{0, new_id("notice"), std::string(title), std::string(body),
                                      std::move(order_id), at, false});
}

Json NotificationService::list(int64_t customer_id, const std::string& q, const std::string& status,
                               const store::PageQuery& query) {
  return db_.read([&] {
    // q is lowered before it reaches the store; letters outside ASCII stay as they are.
    auto page = notes_.page(customer_id, ascii_lower(q), status, query);
    Json items = Json::array();
    for (auto& n : page.items) {
      Json item{{"id", n.public_id},
                {"title", n.title},
                {"body", n.body},
                {"at", iso_time(n.at)},
                {"read", n.read}};
      if (n.order_public_id) item["orderId"] = *n.order_public_id;
      items.push_back(std::move(item));
    }
    return Json{{"items", std::move(items)},
                {"unread", notes_.unread(customer_id)},
                {"page", page_json(page, query.limit)}};
  });
}

Result<Json> NotificationService::mark_read(int64_t customer_id, const std::string& id) {
  return db_.write([&]() -> Result<Json> {
    if (!notes_.mark_read(customer_id, id)) return fail(404, text::kNotificationNotFound);
    return Json{{"unread", notes_.unread(customer_id)}};
  });
}

Json NotificationService::mark_all_read(int64_t customer_id) {
  return db_.write([&] {
    // Marked before counting, in one write, so the count returned already reflects it.
    notes_.mark_all_read(customer_id);
    return Json{{"unread", notes_.unread(customer_id)}};
  });
}

void NotificationService::write(int64_t customer_id, std::string_view title, std::string_view body,
                                std::optional<std::string> order_id) {
  db_.write([&] { notify(notes_, customer_id, title, body, std::move(order_id), now_ms()); });
}

}  // namespace talvero::service
