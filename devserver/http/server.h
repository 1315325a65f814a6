// The HTTP server on loopback: a few network threads carry every connection (Boost.Beast on
// Asio) and a worker pool runs the route handlers, so neither a slow client nor a slow handler
// holds up anybody else. Only the http/ layer's own files include Beast.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

#include "core/result.h"
#include "http/router.h"

namespace talvero::http {

inline constexpr std::string_view kApiBase = "/api/v1";

struct ServerLimits {
  size_t max_header_bytes = 16 * 1024;  // request line and fields together
  size_t max_header_fields = 100;
  // The whole request head must arrive within this time of its first byte.
  std::chrono::milliseconds head_deadline{10'000};
  // A keep-alive connection without a request is closed after this time.
  std::chrono::milliseconds idle_timeout{60'000};
  // A body may take `body_grace` to start, then must keep up `body_min_rate` bytes per second.
  std::chrono::milliseconds body_grace{10'000};
  size_t body_min_rate = 32 * 1024;
  // Each piece of an answer must be taken by the client within this time.
  std::chrono::milliseconds write_timeout{30'000};
  // After an answer that leaves a body unread, what the client still sends is read and dropped
  // for at most this long, so that it gets to read the answer before the connection closes.
  std::chrono::milliseconds linger{5'000};
  // On stop, requests in flight get this long to be answered.
  std::chrono::milliseconds stop_grace{10'000};
  int network_threads = 2;
  int workers = 16;
  int backlog = 1024;
  size_t max_connections = 10'000;
};

class HttpServer {
 public:
  explicit HttpServer(const Router& router, ServerLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds 127.0.0.1:port (0 picks a free port); the bound port, or a failure to print. A port
  // that another server listens on is refused.
  Result<int> bind(int port);
  // Serves until stop(), then returns once the requests in flight are answered.
  void run();
  // From any thread and at any moment, also before run(): run() then returns promptly.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvero::http
