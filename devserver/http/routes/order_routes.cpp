#include "core/fields.h"
#include "core/stages.h"
#include "http/paging_params.h"
#include "http/reply.h"
#include "http/routes/routes.h"
#include "service/order_service.h"

namespace talvero::http {

void add_order_routes(Router& router, const Services& s) {
  router.add(
      "POST", "/orders",
      [&s](const Request& q) {
        return as_customer(s, q, [&](const store::Customer& c) {
          auto body = parse_object(q.body);
          if (!body) return failure_reply(body.failure());
          auto items = array_field(*body, field::kItems);
          if (!items) return failure_reply(items.failure());
          auto contact = object_field(*body, field::kContact);
          if (!contact) return failure_reply(contact.failure());
          return reply(s.orders.place(c, **items, **contact), [&](const Json& order) {
            if (q.summary())
              return json_reply(
                  {{"item", {{"id", order["id"]}, {"stageLabel", order["stageLabel"]}}}}, 201);
            return json_reply({{"item", order}}, 201);
          });
        });
      },
      512 * 1024);

  router.add("GET", "/orders", [&s](const Request& q) {
    return as_customer(s, q, [&](const store::Customer& c) {
      auto params = list_params(q, {"all", "to_schedule", "scheduled", "to_produce",
                                    "in_production", "qc", "to_ship", "shipped", "received"});
      return reply(params, [&](const ListParams& p) {
        return json_reply(s.orders.list(c.id, p.status, p.page));
      });
    });
  });
}

}  // namespace talvero::http
