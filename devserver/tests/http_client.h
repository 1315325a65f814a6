// A small HTTP client for the tests (the only test code that sees the HTTP library).
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace talvero::test {

using Json = nlohmann::json;
using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpResult {
  int status = 0;  // 0: no answer
  std::string body;
  std::multimap<std::string, std::string> headers;
  Json json() const;  // the body parsed, or null
  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const;
};

class HttpClient {
 public:
  explicit HttpClient(int port);
  ~HttpClient();

  // Paths below /api/v1 unless they start with "//" (then below the origin).
  HttpResult get(const std::string& path, const std::string& token = "", Headers headers = {});
  HttpResult post_raw(const std::string& path, const std::string& body,
                      const std::string& token = "", Headers headers = {});
  HttpResult post(const std::string& path, const Json& body, const std::string& token = "") {
    return post_raw(path, body.dump(), token);
  }
  HttpResult put(const std::string& path, const std::string& token = "");
  HttpResult options(const std::string& path, Headers headers);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvero::test
