/*
 * Decides which page origins get CORS headers and builds those headers. The preflight headers
 * extend the ordinary ones, and both rest on the same origin test, so a change to that test
 * reaches both kinds of answer.
 */
#include "http/cors.h"

#include <charconv>

namespace talvero::http {
namespace {

bool loopback_page(std::string_view origin) {
  for (std::string_view host : {"http://127.0.0.1", "http://localhost"}) {
    if (!origin.starts_with(host)) continue;
    auto rest = origin.substr(host.size());
    if (rest.empty()) return true;
    if (rest[0] != ':' || rest.size() < 2 || rest.size() > 6 || rest[1] == '0') return false;
    unsigned port = 0;
    auto [end, ec] = std::from_chars(rest.data() + 1, rest.data() + rest.size(), port);
    return ec == std::errc() && end == rest.data() + rest.size() && port > 0 && port < 65536;
  }
  return false;
}

}  // namespace

bool origin_allowed(std::string_view origin) {
  return origin == "talvero://localhost" || loopback_page(origin);
}

Headers cors_headers(std::string_view origin) {
  if (origin.empty()) return {};
  // Vary goes out for refused origins too: the headers depend on the origin, so a cache must not
  // reuse the answer for another one.
  Headers h{{"Vary", "Origin"}};
  if (!origin_allowed(origin)) return h;
  h.emplace_back("Access-Control-Allow-Origin", std::string(origin));
  // The original download reads its size, digest tag and file name.
  h.emplace_back("Access-Control-Expose-Headers",
                 "Content-Length, Content-Type, Content-Disposition, ETag, Accept-Ranges, "
                 "Content-Range");
  return h;
}

Headers preflight_headers(std::string_view origin) {
  Headers h = cors_headers(origin);
  if (!origin_allowed(origin)) return h;
  h.emplace_back("Access-Control-Allow-Methods", "GET, POST, PUT, OPTIONS");
  h.emplace_back("Access-Control-Allow-Headers", "Authorization, Content-Type");
  h.emplace_back("Access-Control-Max-Age", "600");
  return h;
}

}  // namespace talvero::http
