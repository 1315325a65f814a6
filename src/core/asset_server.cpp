/*
 * Answers a request path from the asset table: the path is resolved to an asset, which is
 * decompressed and given its content type and caching rule. HTML also gets nonces and a matching
 * Content-Security-Policy. A path that resolves to nothing gives 404, and an asset that can't be
 * decompressed gives 500; neither may be cached.
 */
#include "core/asset_server.h"

#include "core/content_type.h"
#include "core/request_path.h"

namespace talvero {

namespace {

AssetResponse failure(int status, std::string body) {
  return {status,
          "text/plain",
          {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}},
          std::move(body)};
}

}  // namespace

// Names are compared exactly, including case. The pointer leads into this response's own headers,
// so it must not outlive them.
const std::string* AssetResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return &value;
  }
  return nullptr;
}

AssetResponse AssetServer::answer(std::string_view path) const {
  const auto* asset = resolve_request_path(table_, path);
  if (asset == nullptr) return failure(404, "not found");
  auto body = AssetTable::decompress(*asset);
  if (!body) return failure(500, "damaged asset " + std::string(asset->key));

  AssetResponse response;
  // Has to run before the body is moved from below, since the type may depend on its bytes.
  response.content_type = content_type_for(asset->key, *body);
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  // Hashed bundle files never change; everything else is asked for again.
  response.headers.emplace_back("Cache-Control", asset->key.starts_with("/assets/")
                                                     ? "public, max-age=31536000, immutable"
                                                     : "no-cache");
  if (response.content_type == "text/html") {
    // The header's policy and the body come from the same call, so their nonces agree.
    auto document = apply_nonces(std::move(*body), policy_, next_nonce_);
    response.headers.emplace_back("Content-Security-Policy", document.policy.text());
    response.body = std::move(document.body);
  } else {
    response.body = std::move(*body);
  }
  return response;
}

std::string_view request_path_of(std::string_view uri) {
  auto scheme_end = uri.find("://");
  auto rest = scheme_end == std::string_view::npos ? uri : uri.substr(scheme_end + 3);
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return "/";
  auto path = rest.substr(slash);
  return path.substr(0, path.find_first_of("?#"));
}

}  // namespace talvero
