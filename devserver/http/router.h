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
  void add(std::string method, std::string pattern, Handler handler, size_t max_body = kSmallBody);
  // Answers the request: the route's response, 404 for an unknown route, 413 for a body over
  // the route's limit, 500 (logged) when a handler throws.
  Response dispatch(Request& request) const;
  size_t largest_body() const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Handler handler;
    size_t max_body;
  };
  std::vector<Route> routes_;
};

}  // namespace talvero::http
