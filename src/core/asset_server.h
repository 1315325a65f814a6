// Answers the private origin's requests from the asset table, platform-neutrally.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/asset_table.h"
#include "core/content_policy.h"

namespace talvero {

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  const std::string* header(std::string_view name) const;
};

class AssetServer {
 public:
  AssetServer(AssetTable table, ContentPolicy policy, NonceSource next_nonce)
      : table_(table), policy_(std::move(policy)), next_nonce_(std::move(next_nonce)) {}

  // path: the request's path, still percent-encoded, without query or fragment.
  AssetResponse answer(std::string_view path) const;

  const ContentPolicy& policy() const { return policy_; }

 private:
  AssetTable table_;
  ContentPolicy policy_;
  NonceSource next_nonce_;
};

// The path of a request address on the private origin ("talvero://localhost/a/b?x" → "/a/b").
std::string_view request_path_of(std::string_view uri);

}  // namespace talvero
