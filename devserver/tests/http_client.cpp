/*
 * Implements the tests' blocking HTTP client on Boost.Beast. A send builds the request and hands
 * it to an exchange, which connects if there is no open stream, writes, reads one answer and keeps
 * the stream for the next call. The stream and its read buffer are shared by successive calls, so
 * calls on one client must not overlap. If a reused connection fails, the request is tried once
 * more on a new one; a final failure shows as status 0.
 */
#include "tests/http_client.h"

#include <strings.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <limits>
#include <optional>

namespace talvero::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;

namespace {

// "/health" becomes "/api/v1/health", while "//favicon.ico" loses one slash and becomes
// "/favicon.ico".
std::string full(const std::string& path) {
  return path.starts_with("//") ? path.substr(1) : "/api/v1" + path;
}

}  // namespace

Json HttpResult::json() const {
  return Json::parse(body, nullptr, false);
}

// Field names are compared without regard to case, as HTTP requires. An absent field and an empty
// one both give "", so has_header is needed to tell them apart.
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
  int port;
  asio::io_context io;
  std::optional<beast::tcp_stream> stream;
  // Kept between exchanges because a read may take in bytes beyond the answer it was parsing.
  beast::flat_buffer buffer;

  // One exchange; false when the connection failed before an answer arrived.
  bool exchange(bhttp::request<bhttp::string_body>& request, bool head, HttpResult& out) {
    beast::error_code ec;
    if (!stream) {
      stream.emplace(io);
      // Bytes left from the old connection would otherwise be parsed as the start of the new one's
      // first answer.
      buffer.clear();
      stream->expires_after(std::chrono::seconds(30));
      stream->connect(
          asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<uint16_t>(port)),
          ec);
      if (ec) return false;
      stream->socket().set_option(asio::ip::tcp::no_delay(true), ec);
    }
    stream->expires_after(std::chrono::seconds(30));
    bhttp::write(*stream, request, ec);
    // An oversize body may be refused before it is all sent: the answer is still there to read.
    if (ec && ec != asio::error::broken_pipe && ec != asio::error::connection_reset) return false;
    bhttp::response_parser<bhttp::string_body> parser;
    parser.body_limit(std::numeric_limits<uint64_t>::max());  // Beast 1.74 misreads boost::none
    // An answer to HEAD may announce a length but has no body; without this the read would wait
    // for one.
    parser.skip(head);
    bhttp::read(*stream, buffer, parser, ec);
    if (ec) return false;
    auto& response = parser.get();
    out.status = static_cast<int>(response.result_int());
    out.body = std::move(response.body());
    for (auto& field : response)
      out.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    // The server will close this connection, so the next call has to open another.
    if (!response.keep_alive()) stream.reset();
    return true;
  }
};

HttpClient::HttpClient(int port) : impl_(std::make_unique<Impl>()) {
  impl_->port = port;
}
// Defaulted here rather than in the header because destroying the unique_ptr needs the complete
// Impl.
HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;

HttpResult HttpClient::send(const std::string& method, const std::string& path,
                            const std::string& body, const std::string& token, Headers headers) {
  bhttp::request<bhttp::string_body> request;
  request.method_string(method);
  request.target(full(path));
  request.version(11);
  request.set(bhttp::field::host, "127.0.0.1:" + std::to_string(impl_->port));
  if (!token.empty()) request.set(bhttp::field::authorization, "Bearer " + token);
  if (method != "GET" && method != "HEAD" && method != "OPTIONS")
    request.set(bhttp::field::content_type, "application/json");
  // Added, not set: a header given by the caller stands beside one of the same name set above.
  for (auto& [k, v] : headers) request.insert(k, v);
  request.body() = body;
  // Derives the length field from the body, so it must come after the body is assigned.
  request.prepare_payload();

  HttpResult out;
  // Noted before the exchange, which opens a stream itself; afterwards a new connection would look
  // like a reused one.
  bool reused = impl_->stream.has_value();
  if (impl_->exchange(request, method == "HEAD", out)) return out;
  // Drops the failed stream so that the second exchange connects again. The result is still blank,
  // since it is filled only after a complete read.
  impl_->stream.reset();
  // A kept-alive connection the server has closed meanwhile: once more on a new one.
  if (reused && impl_->exchange(request, method == "HEAD", out)) return out;
  impl_->stream.reset();
  return HttpResult{};
}

}  // namespace talvero::test
