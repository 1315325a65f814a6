// The HTTP server on loopback: a worker pool, keep-alive, CORS and the router. Only server.cpp
// includes the HTTP library.
#pragma once

#include <memory>
#include <string>

#include "core/result.h"
#include "http/router.h"

namespace httplib {
class Server;
}

namespace talvero::http {

inline constexpr std::string_view kApiBase = "/api/v1";

class HttpServer {
 public:
  explicit HttpServer(const Router& router);
  ~HttpServer();

  // Binds 127.0.0.1:port (0 picks a free port); the bound port, or a failure to print.
  Result<int> bind(int port);
  void run();  // serves until stop()
  void stop();

 private:
  const Router& router_;
  std::unique_ptr<httplib::Server> server_;
};

}  // namespace talvero::http
