#include "http/server.h"

#include <httplib.h>

#include <fstream>

#include "core/texts.h"
#include "http/cors.h"
#include "http/reply.h"

namespace talvero::http {
namespace {

// A keep-alive connection holds a worker; the pool is sized for a browser plus benchmarks.
constexpr size_t kWorkers = 64;
constexpr size_t kFileChunk = 64 * 1024;

void apply(const Response& from, httplib::Response& to) {
  for (auto& [k, v] : from.headers) to.set_header(k, v);
  if (from.file) {
    auto file = std::make_shared<std::ifstream>(from.file->path, std::ios::binary);
    if (!*file) {
      apply(failure_reply(fail(404, text::kPictureNotFound)), to);
      return;
    }
    // Status stays unset, so the library answers 206 with Content-Range for a Range request.
    to.set_content_provider(static_cast<size_t>(from.file->bytes), from.content_type,
                            [file](size_t offset, size_t length, httplib::DataSink& sink) {
                              std::vector<char> buf(std::min(length, kFileChunk));
                              file->clear();
                              file->seekg(static_cast<std::streamoff>(offset));
                              file->read(buf.data(), static_cast<std::streamsize>(buf.size()));
                              auto got = file->gcount();
                              return got > 0 && sink.write(buf.data(), static_cast<size_t>(got));
                            });
    return;
  }
  to.status = from.status;
  if (from.content_type.empty())
    to.body.clear();
  else
    to.set_content(from.body, from.content_type);
}

Request convert(const httplib::Request& in) {
  Request out;
  out.method = in.method;
  out.path = in.path.substr(kApiBase.size());
  for (auto& [k, v] : in.params) out.query.emplace(k, v);  // the first value of a key counts
  out.body = in.body;
  out.authorization = in.get_header_value("Authorization");
  out.if_none_match = in.get_header_value("If-None-Match");
  return out;
}

}  // namespace

HttpServer::HttpServer(const Router& router)
    : router_(router), server_(std::make_unique<httplib::Server>()) {
  auto& s = *server_;
  s.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  s.set_keep_alive_timeout(5);
  s.set_keep_alive_max_count(100000);
  s.set_payload_max_length(router_.largest_body());
  s.set_tcp_nodelay(true);
  s.set_default_headers({{"X-Content-Type-Options", "nosniff"}});

  s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    auto origin = req.get_header_value("Origin");
    if (req.method == "OPTIONS" && req.has_header("Access-Control-Request-Method")) {
      for (auto& [k, v] : preflight_headers(origin)) res.set_header(k, v);
      res.status = origin_allowed(origin) ? 204 : 403;
      return httplib::Server::HandlerResponse::Handled;
    }
    for (auto& [k, v] : cors_headers(origin)) res.set_header(k, v);
    return httplib::Server::HandlerResponse::Unhandled;
  });

  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    if (!req.path.starts_with(std::string(kApiBase) + "/")) {
      apply(failure_reply(fail(404, text::kUnknownRoute)), res);
      return;
    }
    Request request = convert(req);
    apply(router_.dispatch(request), res);
  };
  s.Get(".*", handle);
  s.Post(".*", handle);
  s.Put(".*", handle);
  s.Patch(".*", handle);
  s.Delete(".*", handle);
  s.Options(".*", handle);

  // Answers the library makes itself (oversize body, bad range, bad request) in the JSON form.
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty() || res.content_length_ > 0) return;
    std::string_view message = res.status == 413   ? text::kBodyTooLarge
                               : res.status == 404 ? text::kUnknownRoute
                                                   : text::kRequestFailed;
    res.set_content(Json{{"message", message}}.dump(), "application/json; charset=utf-8");
  });
}

HttpServer::~HttpServer() {
  stop();
}

Result<int> HttpServer::bind(int port) {
  int bound = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                        : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0)
    return Failure{1, "cannot listen on 127.0.0.1:" + std::to_string(port) +
                          " (is another server already using it?)"};
  return bound;
}

void HttpServer::run() {
  server_->listen_after_bind();
}

void HttpServer::stop() {
  if (server_) server_->stop();
}

}  // namespace talvero::http
