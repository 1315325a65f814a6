/*
 * Builds the content security policy, renders it as header text and extends it with nonces for one
 * document. make_content_policy yields the base policy; apply_nonces works on its own copy, swaps
 * placeholders in the body for nonces and lists the same nonces in the directives, so body and
 * policy must be sent together. origin_of reduces a configured address to the origin form that the
 * policy lists as a source.
 */
#include "core/content_policy.h"

#include <algorithm>

#include "core/random_token.h"

namespace talvero {

namespace {

constexpr std::string_view kLocalDevServers[] = {"http://127.0.0.1:4000", "http://localhost:4000"};

bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Appends an empty directive when the name is missing. The reference points into the vector, so a
// later append may invalidate it.
PolicyDirective& directive(ContentPolicy& policy, std::string_view name) {
  auto it = std::find_if(policy.directives.begin(), policy.directives.end(),
                         [&](const PolicyDirective& d) { return d.name == name; });
  if (it != policy.directives.end()) return *it;
  policy.directives.push_back({std::string(name), {}});
  return policy.directives.back();
}

void add_nonce(ContentPolicy& policy, std::string_view directive_name, const std::string& nonce) {
  auto& d = directive(policy, directive_name);
  // A directive that was absent would otherwise hold only the nonce and block the origin's own
  // files, which default-src might have allowed until then.
  if (std::find(d.sources.begin(), d.sources.end(), "'self'") == d.sources.end()) {
    d.sources.insert(d.sources.begin(), "'self'");
  }
  d.sources.push_back("'nonce-" + nonce + "'");
}

// Replaces each occurrence of the placeholder by its own nonce; returns the nonces used.
std::vector<std::string> replace_placeholders(std::string& body, std::string_view placeholder,
                                              const NonceSource& next_nonce) {
  std::vector<std::string> used;
  for (auto at = body.find(placeholder); at != std::string::npos; at = body.find(placeholder, at)) {
    used.push_back(next_nonce());
    body.replace(at, placeholder.size(), used.back());
    // Moves past the inserted nonce so that its text is not searched again.
    at += used.back().size();
  }
  return used;
}

}  // namespace

std::string ContentPolicy::text() const {
  std::string out;
  for (const auto& d : directives) {
    // Non-empty output means a directive was already written, so no separator leads or trails.
    if (!out.empty()) out += "; ";
    out += d.name;
    for (const auto& source : d.sources) {
      out += ' ';
      out += source;
    }
  }
  return out;
}

Expected<std::string> origin_of(std::string_view base) {
  std::string_view scheme;
  if (base.starts_with("https://")) {
    scheme = "https://";
  } else if (base.starts_with("http://")) {
    scheme = "http://";
  } else {
    return Failure{"the server address must start with http:// or https://"};
  }
  auto rest = base.substr(scheme.size());
  auto authority = rest.substr(0, rest.find('/'));
  auto colon = authority.find(':');
  auto host = authority.substr(0, colon);
  // Only plain names and dotted addresses pass: "user@host" fails on "@", and a bracketed IPv6
  // address fails on "[".
  if (host.empty() || !std::all_of(host.begin(), host.end(), is_host_char)) {
    return Failure{"the server address has no valid host name"};
  }
  if (colon != std::string_view::npos) {
    auto port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return Failure{"the server address has an invalid port"};
    }
  }
  return std::string(scheme) + std::string(authority);
}

ContentPolicy make_content_policy(std::string_view default_server_origin) {
  std::vector<std::string> servers{std::string(default_server_origin)};
  for (auto local : kLocalDevServers) {
    // Skips a local address that is already the default server, which would otherwise be listed
    // twice.
    if (local != default_server_origin) servers.emplace_back(local);
  }
  auto with_servers = [&](std::vector<std::string> sources) {
    sources.insert(sources.end(), servers.begin(), servers.end());
    return sources;
  };
  return ContentPolicy{{
      {"default-src", {"'self'"}},
      {"script-src", {"'self'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"img-src", with_servers({"'self'", "data:", "blob:"})},
      {"font-src", {"'self'", "data:"}},
      {"connect-src", with_servers({"'self'"})},
      {"object-src", {"'none'"}},
      {"base-uri", {"'none'"}},
      {"form-action", {"'self'"}},
      {"frame-ancestors", {"'none'"}},
  }};
}

NonceSource random_nonce_source() {
  // 22 characters of 6 bits: 132 random bits, above the 128 a nonce needs.
  return [] { return random_token(22); };
}

// All script placeholders are replaced before any style placeholder, so nonces are drawn in that
// order and not in document order.
NoncedDocument apply_nonces(std::string body, ContentPolicy policy, const NonceSource& next_nonce) {
  for (const auto& nonce : replace_placeholders(body, kScriptNoncePlaceholder, next_nonce)) {
    add_nonce(policy, "script-src", nonce);
  }
  for (const auto& nonce : replace_placeholders(body, kStyleNoncePlaceholder, next_nonce)) {
    add_nonce(policy, "style-src", nonce);
  }
  return {std::move(body), std::move(policy)};
}

}  // namespace talvero
