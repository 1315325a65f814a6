// Visual search: the readiness probe and the search, signed in or not.
#include "http/reply.h"
#include "http/routes/routes.h"
#include "service/recognition_service.h"

namespace talvero::http {
namespace {

// A photo of 6 MiB in Base64, with room for the rest of the request.
constexpr size_t kSearchBody = service::kMaxPhotoBase64 + 64 * 1024;

// The path must keep matching the catalog's asset route: kind "preview", index 0, which is served
// without signing in.
std::string thumbnail_of(const std::string& id) {
  return "/api/v1/catalog/materials/" + id + "/assets/preview/0";
}

Json reference(const service::MaterialRef& r) {
  return Json{{"id", r.id},
              {"code", r.code},
              {"series", r.series},
              {"steelPlate", r.steel_plate},
              {"thumbnail", thumbnail_of(r.id)}};
}

// Shapes the answer as regions, each with its box and candidates, in the order the service gave
// them. `variants` is left out when a candidate has none, so clients must treat the key as
// optional.
Json render(const service::RecognitionAnswer& answer) {
  Json regions = Json::array();
  for (auto& region : answer.regions) {
    Json candidates = Json::array();
    for (auto& c : region.candidates) {
      Json item = reference(c.ref);
      item["similarity"] = c.similarity;
      if (!c.variants.empty()) {
        Json variants = Json::array();
        for (auto& v : c.variants) variants.push_back(reference(v));
        item["variants"] = std::move(variants);
      }
      candidates.push_back(std::move(item));
    }
    // The box goes out as an array, so the order x, y, width, height is part of the interface.
    auto& b = region.box;
    regions.push_back(
        Json{{"bbox", {b.x, b.y, b.width, b.height}}, {"candidates", std::move(candidates)}});
  }
  return Json{{"regions", std::move(regions)}, {"elapsedMs", answer.elapsed_ms}};
}

}  // namespace

void add_recognition_routes(Router& router, const Services& s) {
  router.add("GET", "/recognition/status", [&s](const Request&) {
    auto status = s.recognition.status();
    // An empty model name means the classical engine: `engine` is then "classical" and `model` is
    // null, not an empty string.
    return json_reply(Json{{"enabled", true},
                           {"available", status.available},
                           {"maxBytes", service::kMaxPhotoBytes},
                           {"maxRegions", recognition::kMaxRegions},
                           {"indexedCount", status.indexed},
                           {"catalogUpdatePending", status.update_pending},
                           // For operators: which engine answers (the client reads neither).
                           {"engine", status.model.empty() ? "classical" : "embedding"},
                           {"model", status.model.empty() ? Json(nullptr) : Json(status.model)}});
  });
  // The body limit is passed explicitly because a Base64 photo can far exceed the router's 64 KiB
  // default.
  router.add(
      "POST", "/recognition/search",
      [&s](const Request& q) {
        // The body is parsed and then validated before the customer is looked up, so a malformed
        // request returns its failure without touching accounts or the search queue.
        auto body = parse_object(q.body);
        if (!body) return failure_reply(body.failure());
        auto input = service::read_search_request(*body);
        if (!input) return failure_reply(input.failure());
        // Searches queue per customer; guests share one queue.
        auto customer = signed_in(s, q);
        // A missing or invalid token is no error here: the search runs as "guest". The prefix
        // keeps a customer's key apart from the guests' key, whatever the public id is.
        std::string client = customer ? "customer:" + customer->public_id : "guest";
        return reply(s.recognition.search(std::move(*input), client),
                     [](auto& answer) { return json_reply(render(answer)); });
      },
      kSearchBody);
}

}  // namespace talvero::http
