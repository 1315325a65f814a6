// Cross-origin access for an exact list of origins: the host's private origin and loopback
// pages of the interface under test. Other origins get no CORS headers at all.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvero::http {

bool origin_allowed(std::string_view origin);

using Headers = std::vector<std::pair<std::string, std::string>>;
// Headers for an ordinary response to a request carrying `origin` (may be empty).
Headers cors_headers(std::string_view origin);
// Headers of the 204 answer to an allowed preflight.
Headers preflight_headers(std::string_view origin);

}  // namespace talvero::http
