#include "tests/http_client.h"

#include <httplib.h>
#include <strings.h>

namespace talvero::test {
namespace {

std::string full(const std::string& path) {
  return path.starts_with("//") ? path.substr(1) : "/api/v1" + path;
}

httplib::Headers with_token(Headers extra, const std::string& token) {
  httplib::Headers h;
  if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
  for (auto& [k, v] : extra) h.emplace(k, v);
  return h;
}

HttpResult convert(const httplib::Result& r) {
  HttpResult out;
  if (!r) return out;
  out.status = r->status;
  out.body = r->body;
  for (auto& [k, v] : r->headers) out.headers.emplace(k, v);
  return out;
}

}  // namespace

Json HttpResult::json() const {
  return Json::parse(body, nullptr, false);
}

std::string HttpResult::header(const std::string& name) const {
  for (auto& [k, v] : headers)
    if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
  return {};
}

bool HttpResult::has_header(const std::string& name) const {
  for (auto& [k, v] : headers)
    if (strcasecmp(k.c_str(), name.c_str()) == 0) return true;
  return false;
}

struct HttpClient::Impl {
  httplib::Client client;
  explicit Impl(int port) : client("127.0.0.1", port) {
    client.set_read_timeout(30);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
  }
};

HttpClient::HttpClient(int port) : impl_(std::make_unique<Impl>(port)) {}
HttpClient::~HttpClient() = default;

HttpResult HttpClient::get(const std::string& path, const std::string& token, Headers headers) {
  return convert(impl_->client.Get(full(path), with_token(std::move(headers), token)));
}

HttpResult HttpClient::post_raw(const std::string& path, const std::string& body,
                                const std::string& token, Headers headers) {
  return convert(impl_->client.Post(full(path), with_token(std::move(headers), token), body,
                                    "application/json"));
}

HttpResult HttpClient::put(const std::string& path, const std::string& token) {
  return convert(impl_->client.Put(full(path), with_token({}, token), "", "application/json"));
}

HttpResult HttpClient::options(const std::string& path, Headers headers) {
  return convert(impl_->client.Options(full(path), with_token(std::move(headers), "")));
}

}  // namespace talvero::test
