// The content security policy sent with every HTML document of the private origin.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace talvero {

struct PolicyDirective {
  std::string name;
  std::vector<std::string> sources;
};

struct ContentPolicy {
  std::vector<PolicyDirective> directives;

  // Directives in order, joined by "; ".
  std::string text() const;
};

// The origin ("scheme://host[:port]") of an http(s) base address such as
// "https://core.example.com/api/v1".
Expected<std::string> origin_of(std::string_view base_address);

// The policy of the host, letting the page reach exactly the default server and the local
// development server on port 4000.
ContentPolicy make_content_policy(std::string_view default_server_origin);

// Placeholders a document may carry where a script or style element wants a nonce.
inline constexpr std::string_view kScriptNoncePlaceholder = "__TALVERO_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__TALVERO_STYLE_NONCE__";

struct NoncedDocument {
  std::string body;
  ContentPolicy policy;
};

// Fresh, unguessable nonce text for each call.
using NonceSource = std::function<std::string()>;
NonceSource random_nonce_source();

// Replaces every placeholder by a fresh nonce and adds each nonce to script-src or style-src
// (with 'self' when the directive lacks it). A document without placeholders keeps the policy.
NoncedDocument apply_nonces(std::string body, ContentPolicy policy, const NonceSource& next_nonce);

}  // namespace talvero
