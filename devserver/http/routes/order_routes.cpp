/*
 * Places orders and lists them for the signed-in customer. A new order passes through a chain of
 * checks, each of which ends the request with its own failure, and the order service is called
 * only after the last one. The listing goes from the request's parameters straight to the service.
 */
#include "core/fields.h"
#include "core/stages.h"
#include "core/texts.h"
#include "core/validate.h"
#include "http/paging_params.h"
#include "http/reply.h"
#include "http/routes/routes.h"
#include "service/order_service.h"

namespace talvero::http {
namespace {

// The contact's texts as they will be stored (see free_text); fields of another type are left
// for the order service to report.
Result<Json> stored_contact(const Json& contact) {
  // Works on a copy, so the parsed request body keeps the texts as they were sent.
  Json out = contact;
  for (auto key :
       {field::kContactName, field::kContactPhone, field::kContactAddress, field::kContactNote}) {
    // Drops everything up to the first dot: a key "contact.name" would look up "name". Without a
    // dot, find returns npos, npos + 1 wraps to 0 and the whole key is used.
    auto it = out.find(std::string(key.substr(key.find('.') + 1)));
    if (it == out.end() || !it->is_string()) continue;
    auto text = free_text(it->get<std::string>());
    // One refused text fails the whole contact; no partly converted copy is returned.
    if (!text) return fail(400, text::kControlCharacters);
    *it = std::move(*text);
  }
  return out;
}

}  // namespace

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
          auto stored = stored_contact(**contact);
          if (!stored) return failure_reply(stored.failure());
          return reply(s.orders.place(c, **items, *stored), [&](const Json& order) {
            // A summary request gets only the id and stage label, under the same "item" key and
            // with the same 201 as the full order.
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
