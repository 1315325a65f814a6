// An HTTP server over a given router and limits, on a free port, for tests that need other
// routes or limits than the shared fixture's. Stopped when the object ends.
#pragma once

#include <memory>
#include <thread>

#include "http/server.h"
#include "tests/http_client.h"

namespace talvero::test {

class Serving {
 public:
  explicit Serving(const http::Router& router, http::ServerLimits limits = {});
  ~Serving();

  int port() const { return port_; }
  HttpClient client() const { return HttpClient(port_); }
  http::HttpServer& server() { return *server_; }
  // Stops the server and waits until it has finished (at most once).
  void stop();

 private:
  std::unique_ptr<http::HttpServer> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace talvero::test
