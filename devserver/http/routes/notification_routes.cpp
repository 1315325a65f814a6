/*
 * Lists a customer's notifications and marks them read, all at once or one by id. Each handler
 * runs inside as_customer, so a request without a valid token ends in a 401 before the service is
 * called. The customer id given to the service comes from that sign-in, never from the request's
 * path or body.
 */
#include "http/paging_params.h"
#include "http/reply.h"
#include "http/routes/routes.h"
#include "service/notification_service.h"

namespace talvero::http {

void add_notification_routes(Router& router, const Services& s) {
  router.add("GET", "/me/notifications", [&s](const Request& q) {
    return as_customer(s, q, [&](const store::Customer& c) {
      return reply(list_params(q, {"all", "unread", "read"}), [&](const ListParams& p) {
        return json_reply(s.notifications.list(c.id, p.q, p.status, p.page));
      });
    });
  });

  router.add("POST", "/me/notifications/seen", [&s](const Request& q) {
    return as_customer(s, q, [&](const store::Customer& c) {
      return json_reply(s.notifications.mark_all_read(c.id));
    });
  });

  router.add("POST", "/me/notifications/{id}/read", [&s](const Request& q) {
    return as_customer(s, q, [&](const store::Customer& c) {
      return reply(s.notifications.mark_read(c.id, q.capture(0)),
                   [](const Json& body) { return json_reply(body); });
    });
  });
}

}  // namespace talvero::http
