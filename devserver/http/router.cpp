/*
 * Keeps routes in the order they were added and finds the one for a request by comparing paths
 * segment by segment. Patterns and request paths go through the same split, so the same slash
 * rules hold for both. Handlers are called through run, which turns their exceptions into a 500
 * answer.
 */
#include "http/router.h"

#include <cstdio>
#include <exception>

#include "core/texts.h"
#include "http/reply.h"

namespace talvero::http {
namespace {

// Empty pieces are dropped, so "/a//b/" and "a/b" both give a and b. At the last piece slash
// becomes the path's length and start moves one past it, which ends the loop.
std::vector<std::string> split(std::string_view path) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) out.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

bool is_capture(const std::string& segment) {
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

}  // namespace

void Router::add(std::string method, std::string pattern, Handler handler, size_t max_body) {
  routes_.push_back(Route{std::move(method), split(pattern), std::move(handler), max_body, false});
}

void Router::add_instant(std::string method, std::string pattern, Handler handler) {
  routes_.push_back(Route{std::move(method), split(pattern), std::move(handler), 0, true});
}

// The first fitting route wins, so a fixed segment must be added before a capture that would also
// take it. The result points into routes_, and adding a route later can invalidate it.
const Router::Route* Router::find(Request& request) const {
  auto parts = split(request.path);
  for (const auto& route : routes_) {
    if (route.method != request.method || route.segments.size() != parts.size()) continue;
    // Collected apart from the request, so a route that fails on a later segment leaves no
    // captures behind.
    std::vector<std::string> captures;
    bool match = true;
    for (size_t i = 0; match && i < parts.size(); ++i) {
      if (is_capture(route.segments[i]))
        captures.push_back(parts[i]);
      else
        match = route.segments[i] == parts[i];
    }
    if (!match) continue;
    request.captures = std::move(captures);
    return &route;
  }
  return nullptr;
}

Response Router::run(const Route& route, const Request& request) {
  try {
    return route.handler(request);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "talvero-core-dev: %s %s failed: %s\n", request.method.c_str(),
                 request.path.c_str(), e.what());
    return failure_reply(fail(500, text::kInternalError));
  }
}

Response Router::dispatch(Request& request) const {
  const Route* route = find(request);
  if (!route) return failure_reply(fail(404, text::kUnknownRoute));
  if (request.body.size() > route->max_body) return failure_reply(fail(413, text::kBodyTooLarge));
  return run(*route, request);
}

}  // namespace talvero::http
