/*
 * Lets a signed-in customer list quotes, read one and send a decision on one. Each handler hands
 * the customer to the quote service together with the id or filters from the request, and the
 * service's result becomes the response.
 */
#include "core/fields.h"
#include "http/paging_params.h"
#include "http/reply.h"
#include "http/routes/routes.h"
#include "service/quote_service.h"

namespace talvero::http {

void add_quote_routes(Router& router, const Services& s) {
  router.add("GET", "/quotes/mine", [&s](const Request& q) {
    return as_customer(s, q, [&](const store::Customer& c) {
      auto params = list_params(
          q, {"all", "draft", "in_review", "quoted", "accepted", "rejected", "cancelled"});
      return reply(params, [&](const ListParams& p) {
        return json_reply(s.quotes.list(c, p.q, p.status, p.page));
      });
    });
  });

  router.add("GET", "/quotes/mine/{id}", [&s](const Request& q) {
    return as_customer(s, q, [&](const store::Customer& c) {
      // The quote is wrapped under "item" here, while the list and the decision's answer go out
      // just as the service returns them.
      return reply(s.quotes.detail(c, q.capture(0)), [](const Json& quote) {
        return json_reply({{"item", quote}});
      });
    });
  });

  router.add("POST", "/quotes/drafts/{id}/decision", [&s](const Request& q) {
    return as_customer(s, q, [&](const store::Customer& c) {
      auto body = parse_object(q.body);
      if (!body) return failure_reply(body.failure());
      // Only the field itself is read here; which decision values count is left to the service.
      auto decision = text_field(*body, field::kDecision);
      if (!decision) return failure_reply(decision.failure());
      return reply(s.quotes.decide(c, q.capture(0), *decision),
                   [](const Json& answer) { return json_reply(answer); });
    });
  });
}

}  // namespace talvero::http
