// Method + path routing with {name} segments, and each route's body limit.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "http/exchange.h"

namespace talvero::http {

using Handler = std::function<Response(const Request&)>;

inline constexpr size_t kSmallBody = 64 * 1024;

class Router {
 public:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Handler handler;
    size_t max_body;
    bool instant;  // answers from memory without waiting: runs on the network thread
  };

  void add(std::string method, std::string pattern, Handler handler, size_t max_body = kSmallBody);
  // A route that never waits (no database, no lock, no file), such as the health answer; the
  // server runs it on the network thread, so it answers even while every worker is busy.
  void add_instant(std::string method, std::string pattern, Handler handler);

  // The route for the request's method and path, with `request.captures` filled; nullptr when
  // there is none.
  const Route* find(Request& request) const;
  const std::vector<Route>& routes() const { return routes_; }
  // The route's response; 500 (logged) when the handler throws.
  static Response run(const Route& route, const Request& request);
  // find + run: 404 for an unknown route, 413 for a body over the route's limit.
  Response dispatch(Request& request) const;

 private:
  std::vector<Route> routes_;
};

}  // namespace talvero::http
