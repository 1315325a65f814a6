// Every route that reads a body, with any body: the first byte picks the route, the next parts
// fill its {…} segments, the rest is the body, sent by a signed-in customer or by nobody. A
// route answers every body with a status of its own; 500 means a handler threw.
#include <string>

#include "check.h"
#include "fuzz_app.h"
#include "http/router.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvero;
  static const std::vector<const http::Router::Route*> routes = [] {
    std::vector<const http::Router::Route*> out;
    for (const auto& route : fuzz::app().router().routes())
      if (route.method != "GET" && route.method != "HEAD") out.push_back(&route);
    return out;
  }();
  if (size < 2) return 0;
  const auto& route = *routes[data[0] % routes.size()];
  bool signed_in = data[1] & 1;
  std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

  http::Request request;
  request.method = route.method;
  for (const auto& segment : route.segments)
    request.path += "/" + std::string(segment.starts_with("{") ? fuzz::take_part(input) : segment);
  request.body = std::string(input);
  if (signed_in) request.authorization = "Bearer " + fuzz::customer_token();

  auto response = fuzz::app().router().dispatch(request);
  FUZZ_CHECK(response.status >= 200 && response.status < 600 && response.status != 500);
  return 0;
}
