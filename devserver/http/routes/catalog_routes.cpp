/*
 * Registers the catalog's read routes: the library, one item, the steel reference and the picture
 * files of a material. The handlers keep a reference to the services, which must therefore outlive
 * the router. Path segments of a picture are checked before the catalog service sees them.
 */
#include <charconv>
#include <regex>

#include "core/texts.h"
#include "http/reply.h"
#include "http/routes/routes.h"
#include "service/catalog_service.h"

namespace talvero::http {
namespace {

bool material_id(const std::string& id) {
  static const std::regex kMaterial("material-[a-f0-9]{24}");
  return std::regex_match(id, kMaterial);
}

// The whole text must be a number from 0 to 999999: "12" gives 12, while "12a", "-1" and seven
// digits give nothing.
std::optional<int64_t> asset_index(const std::string& text) {
  int64_t n = 0;
  if (text.empty() || text.size() > 6) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < 0) return std::nullopt;
  return n;
}

}  // namespace

void add_catalog_routes(Router& router, const Services& s) {
  router.add("GET", "/catalog/library", [&s](const Request& q) {
    return shared_json_reply(s.catalog.library(q.param("search"), q.param("series")));
  });

  router.add("GET", "/catalog/library/{id}", [&s](const Request& q) {
    return reply(s.catalog.item(q.capture(0)),
                 [](const std::string& body) { return raw_json_reply(body); });
  });

  router.add("GET", "/catalog/steel-reference",
             [&s](const Request&) { return shared_json_reply(s.catalog.steel_reference()); });

  router.add("GET", "/catalog/materials/{material}/assets/{kind}/{n}", [&s](const Request& q) {
    const std::string& kind = q.capture(1);
    auto n = asset_index(q.capture(2));
    bool known_kind = kind == "preview" || kind == "hd" || kind == "original";
    // A malformed id, kind or index gets the same 404, before any lookup.
    if (!known_kind || !n || !material_id(q.capture(0)))
      return failure_reply(fail(404, text::kPictureNotFound));
    auto serve = [&](bool is_private) {
      return reply(s.catalog.pattern_file(q.capture(0), kind, *n),
                   [&](const service::FileRef& f) { return file_reply(f, q, is_private); });
    };
    if (kind != "original") return serve(false);
    // Originals are for signed-in customers only.
    return as_customer(s, q, [&](const store::Customer&) {
      Response r = serve(true);
      // A 304 or a failure has no file, so only an answer that sends the picture names a download.
      if (r.file)
        r.headers.emplace_back("Content-Disposition",
                               "attachment; filename=\"" + r.file->name + "\"");
      return r;
    });
  });
}

}  // namespace talvero::http
