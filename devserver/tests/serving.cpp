/*
 * Binds to port 0, so that the system picks a free port, before the thread starts; port_ is
 * therefore known once the constructor returns.
 */
#include "tests/serving.h"

#include <stdexcept>

namespace talvero::test {

Serving::Serving(const http::Router& router, http::ServerLimits limits)
    : server_(std::make_unique<http::HttpServer>(router, limits)) {
  auto port = server_->bind(0);
  if (!port) throw std::runtime_error(port.failure().message);
  port_ = *port;
  thread_ = std::thread([this] { server_->run(); });
}

Serving::~Serving() {
  stop();
}

void Serving::stop() {
  // A joined thread is no longer joinable, so the destructor's call does nothing after an explicit
  // stop().
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

}  // namespace talvero::test
