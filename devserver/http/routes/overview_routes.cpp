/*
 * Answers /me/overview with the JSON that the overview service builds for the signed-in customer,
 * or 401 without one.
 */
#include "http/reply.h"
#include "http/routes/routes.h"
#include "service/overview_service.h"

namespace talvero::http {

void add_overview_routes(Router& router, const Services& s) {
  router.add("GET", "/me/overview", [&s](const Request& q) {
    return as_customer(
        s, q, [&](const store::Customer& c) { return json_reply(s.overview.overview(c)); });
  });
}

}  // namespace talvero::http
