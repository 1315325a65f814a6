/*
 * Answers requests for product media, spaces and picture files by passing each one to the catalog
 * service and turning its result into a response through reply. No handler here asks for a
 * signed-in customer.
 */
#include <regex>

#include "core/texts.h"
#include "http/reply.h"
#include "http/routes/routes.h"
#include "service/catalog_service.h"

namespace talvero::http {

void add_media_routes(Router& router, const Services& s) {
  router.add("GET", "/media/products/{id}", [&s](const Request& q) {
    if (q.has_param("audience") && q.param("audience") != "public")
      return failure_reply(fail(400, text::kBadAudience));
    return reply(s.catalog.product_media(q.capture(0)),
                 [](const Json& body) { return json_reply(body); });
  });

  router.add("GET", "/media/spaces", [&s](const Request&) {
    return reply(s.catalog.spaces(), [](const std::string& body) { return raw_json_reply(body); });
  });

  router.add("GET", "/media/assets/{sha256}", [&s](const Request& q) {
    static const std::regex kSha("[a-f0-9]{64}");
    // The whole capture has to match, so 63 digits or one uppercase letter already gives a 404
    // before the catalog is asked.
    if (!std::regex_match(q.capture(0), kSha))
      return failure_reply(fail(404, text::kPictureNotFound));
    return reply(s.catalog.media_file(q.capture(0)),
                 [&](const service::FileRef& f) { return file_reply(f, q, false); });
  });
}

}  // namespace talvero::http
