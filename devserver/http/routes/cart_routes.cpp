/*
 * Lets a signed-in customer read the current sample cart or replace it. Both arrays must be
 * present in the body before the service is called.
 */
#include "core/fields.h"
#include "http/reply.h"
#include "http/routes/routes.h"
#include "service/cart_service.h"

namespace talvero::http {

void add_cart_routes(Router& router, const Services& s) {
  router.add("GET", "/sample-carts/current", [&s](const Request& q) {
    return as_customer(s, q,
                       [&](const store::Customer& c) { return json_reply(s.cart.current(c.id)); });
  });

  // The limit given last, 512 KiB, takes the place of the router's 64 KiB default.
  router.add(
      "POST", "/sample-carts",
      [&s](const Request& q) {
        return as_customer(s, q, [&](const store::Customer& c) {
          auto body = parse_object(q.body);
          if (!body) return failure_reply(body.failure());
          auto ids = array_field(*body, field::kProductIds);
          if (!ids) return failure_reply(ids.failure());
          auto lines = array_field(*body, field::kItems);
          if (!lines) return failure_reply(lines.failure());
          // The summary counts the items of the cart the service returned, not the lines sent.
          // Both forms sit under "item", while the GET route returns its JSON unwrapped.
          return reply(s.cart.replace(c.id, **ids, **lines), [&](const Json& cart) {
            if (q.summary())
              return json_reply(
                  {{"item",
                    {{"itemCount", cart["items"].size()}, {"updatedAt", cart["updatedAt"]}}}});
            return json_reply({{"item", cart}});
          });
        });
      },
      512 * 1024);
}

}  // namespace talvero::http
