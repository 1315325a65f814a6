/*
 * Records a customer's favorites and viewed items and lists both. The two PUT routes share one
 * form of acknowledgement and the two GET routes share one handler factory, so they differ only in
 * the service call or the selection kind.
 */
#include "http/paging_params.h"
#include "http/reply.h"
#include "http/routes/routes.h"
#include "service/selection_service.h"

namespace talvero::http {
namespace {

// The handler outlives this call, so kind is captured by value; s is kept by reference and has to
// live as long as the router uses the handler.
Handler list_route(const Services& s, store::Selection kind) {
  return [&s, kind](const Request& q) {
    return as_customer(s, q, [&](const store::Customer& c) {
      auto params = list_params(q, {"all"});
      return reply(params, [&](const ListParams& p) {
        return json_reply(s.selections.list(kind, c.id, p.q, p.page));
      });
    });
  };
}

// Done carries nothing to send, so a success echoes the id from the path as surfaceId.
Response acknowledge(const Result<Done>& done, const std::string& id) {
  return reply(done, [&](const Done&) { return json_reply({{"ok", true}, {"surfaceId", id}}); });
}

}  // namespace

void add_selection_routes(Router& router, const Services& s) {
  router.add("PUT", "/me/favorites/{id}", [&s](const Request& q) {
    return as_customer(s, q, [&](const store::Customer& c) {
      return acknowledge(s.selections.add_favorite(c.id, q.capture(0)), q.capture(0));
    });
  });
  router.add("PUT", "/me/views/{id}", [&s](const Request& q) {
    return as_customer(s, q, [&](const store::Customer& c) {
      return acknowledge(s.selections.record_view(c.id, q.capture(0)), q.capture(0));
    });
  });
  router.add("GET", "/me/favorites", list_route(s, store::Selection::kFavorites));
  router.add("GET", "/me/views", list_route(s, store::Selection::kViews));
}

}  // namespace talvero::http
