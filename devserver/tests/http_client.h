// A small HTTP/1.1 client for the tests, over one keep-alive connection.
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
  // Keeps repeated fields. Its keys compare by case, so look names up through header() or
  // has_header().
  std::multimap<std::string, std::string> headers;
  Json json() const;  // the body parsed, or null
  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const;
};

// Calls block and share one connection without a lock, so threads that send at the same time each
// need their own client.
class HttpClient {
 public:
  explicit HttpClient(int port);
  ~HttpClient();
  // Leaves the source without its Impl; it may then only be destroyed.
  HttpClient(HttpClient&&) noexcept;

  // Paths below /api/v1 unless they start with "//" (then below the origin).
  HttpResult send(const std::string& method, const std::string& path, const std::string& body,
                  const std::string& token = "", Headers headers = {});
  HttpResult get(const std::string& path, const std::string& token = "", Headers headers = {}) {
    return send("GET", path, "", token, std::move(headers));
  }
  // Sends the text exactly as given, which lets tests send bodies that are oversize or that a Json
  // value would not produce.
  HttpResult post_raw(const std::string& path, const std::string& body,
                      const std::string& token = "", Headers headers = {}) {
    return send("POST", path, body, token, std::move(headers));
  }
  HttpResult post(const std::string& path, const Json& body, const std::string& token = "") {
    return post_raw(path, body.dump(), token);
  }
  HttpResult put(const std::string& path, const std::string& token = "") {
    return send("PUT", path, "", token);
  }
  // Takes no token, as a browser's preflight carries no credentials.
  HttpResult options(const std::string& path, Headers headers) {
    return send("OPTIONS", path, "", "", std::move(headers));
  }

 private:
  // Defined in the .cpp file, which keeps Boost out of this header and lets a client move although
  // its io_context cannot.
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvero::test
