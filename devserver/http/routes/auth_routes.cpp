/*
 * Registers the health, sign-up, sign-in and session routes, and holds the helpers with which
 * routes require a customer. The token goes from bearer_token to the auth service; as_customer
 * then either answers 401 itself or passes the customer on to the route's own code. The handlers
 * keep a reference to the services, which must therefore outlive the router.
 */
#include <string_view>

#include "core/fields.h"
#include "core/json_fields.h"
#include "core/texts.h"
#include "http/reply.h"
#include "http/routes/routes.h"
#include "service/auth_service.h"

namespace talvero::http {

// A missing header, another scheme, or nothing after the scheme gives an empty string. The
// scheme's case does not matter: "Bearer abc" and "BEARER abc" both give "abc".
std::string bearer_token(const Request& request) {
  std::string_view h = request.authorization;
  constexpr std::string_view kScheme = "bearer ";
  if (h.size() <= kScheme.size()) return {};
  // The cast is needed because tolower is undefined for negative values, which a char above 127
  // can be.
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(h[i])) != kScheme[i]) return {};
  return std::string(h.substr(kScheme.size()));
}

std::optional<store::Customer> signed_in(const Services& services, const Request& request) {
  return services.auth.authenticate(bearer_token(request));
}

// handle runs before this returns, so the lambdas passed in may capture the caller's locals by
// reference.
Response as_customer(const Services& services, const Request& request,
                     const std::function<Response(const store::Customer&)>& handle) {
  auto customer = signed_in(services, request);
  if (!customer) return failure_reply(fail(401, text::kSignInFirst));
  return handle(*customer);
}

namespace {

struct Credentials {
  std::string phone, pin, name;
};

// The first field that fails decides the answer. Login makes no use of the name, yet a name that
// fails its check still fails the login.
Result<Credentials> read_credentials(const std::string& body) {
  auto json = parse_object(body);
  if (!json) return json.failure();
  auto phone = text_field(*json, field::kPhone);
  if (!phone) return phone.failure();
  auto pin = text_field(*json, field::kPin);
  if (!pin) return pin.failure();
  auto name = optional_text_field(*json, field::kDisplayName);
  if (!name) return name.failure();
  return Credentials{*phone, *pin, *name};
}

Response token_reply(const Result<std::string>& token, int status) {
  return reply(token, [&](const std::string& t) { return json_reply({{"token", t}}, status); });
}

}  // namespace

void add_auth_routes(Router& router, const Services& s) {
  router.add_instant("GET", "/health", [](const Request&) {
    return json_reply({{"service", "talvero-core-api"}, {"ok", true}, {"mode", "local"}});
  });

  router.add("POST", "/auth/register", [&s](const Request& q) {
    auto c = read_credentials(q.body);
    if (!c) return failure_reply(c.failure());
    return token_reply(s.auth.register_customer(c->phone, c->pin, c->name), 201);
  });

  router.add("POST", "/auth/login", [&s](const Request& q) {
    auto c = read_credentials(q.body);
    if (!c) return failure_reply(c.failure());
    return token_reply(s.auth.login(c->phone, c->pin), 200);
  });

  router.add("POST", "/auth/logout", [&s](const Request& q) {
    std::string token = bearer_token(q);
    // Checked first so that a token the service does not accept gets 401 instead of a plain ok.
    if (!s.auth.authenticate(token)) return failure_reply(fail(401, text::kSignInFirst));
    s.auth.logout(token);
    return json_reply({{"ok", true}});
  });

  // Being signed out is an ordinary 200 answer here, with authenticated false; /me/session answers
  // 401 in the same case.
  router.add("GET", "/auth/session", [&s](const Request& q) {
    auto customer = signed_in(s, q);
    if (!customer) return json_reply({{"authenticated", false}});
    return json_reply({{"authenticated", true},
                       {"principal", {{"type", "customer"}, {"id", customer->public_id}}}});
  });

  router.add("GET", "/me/session", [&s](const Request& q) {
    return as_customer(s, q, [](const store::Customer& c) {
      return json_reply({{"id", c.public_id}, {"displayName", c.display_name}});
    });
  });
}

}  // namespace talvero::http
