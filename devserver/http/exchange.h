// The HTTP exchange as routes see it, apart from the HTTP library: routes and their tests never
// include Beast or Asio.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/shared_body.h"
#include "service/file_ref.h"

namespace talvero::http {

struct Request {
  std::string method;
  std::string path;  // below /api/v1
  std::map<std::string, std::string> query;
  std::string body;
  std::string authorization;
  std::string if_none_match;
  std::vector<std::string> captures;  // the {…} segments of the route, in order

  const std::string& capture(size_t i) const { return captures.at(i); }
  std::string param(const std::string& key) const {
    auto it = query.find(key);
    return it == query.end() ? std::string() : it->second;
  }
  bool has_param(const std::string& key) const { return query.count(key) > 0; }
  bool summary() const { return param("response") == "summary"; }
};

struct Response {
  int status = 200;
  std::string body;
  std::string content_type = "application/json; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<service::FileRef> file;  // streamed with ranges instead of `body`
  // In place of `body`: bytes shared with other answers, whose compressed forms are kept.
  std::shared_ptr<const SharedBody> shared;
};

}  // namespace talvero::http
