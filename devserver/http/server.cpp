#include "http/server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <thread>
#include <vector>

#include "http/connection.h"

namespace talvero::http {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;
using namespace std::chrono_literals;

struct HttpServer::Impl {
  using Guard = asio::executor_work_guard<asio::io_context::executor_type>;

  ServerLimits limits;
  asio::thread_pool workers;
  ConnectionHost host;
  // One event loop per network thread; a connection lives on one of them.
  std::vector<std::unique_ptr<asio::io_context>> loops;
  std::vector<Guard> guards;  // keep the loops running while they wait for connections
  tcp::acceptor acceptor;
  asio::steady_timer retry;
  asio::steady_timer drain;
  std::chrono::steady_clock::time_point drain_deadline;
  size_t next_loop = 0;

  Impl(const Router& router, ServerLimits l)
      : limits(l),
        workers(static_cast<size_t>(std::max(1, l.workers))),
        host(router, limits, workers),
        loops(make_loops(std::max(1, l.network_threads))),
        acceptor(*loops[0]),
        retry(*loops[0]),
        drain(*loops[0]) {
    for (auto& loop : loops) guards.emplace_back(loop->get_executor());
  }

  static std::vector<std::unique_ptr<asio::io_context>> make_loops(int n) {
    std::vector<std::unique_ptr<asio::io_context>> out;
    for (int i = 0; i < n; ++i) out.push_back(std::make_unique<asio::io_context>(1));
    return out;
  }

  void accept() {
    auto& loop = *loops[next_loop++ % loops.size()];
    acceptor.async_accept(loop, [this](error_code ec, tcp::socket socket) {
      if (host.stopping) return;
      if (ec) {  // out of descriptors, say: try again shortly instead of spinning
        retry.expires_after(50ms);
        retry.async_wait([this](error_code e) {
          if (!e && !host.stopping) accept();
        });
        return;
      }
      if (host.count() < limits.max_connections) {
        error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto connection = std::make_shared<Connection>(std::move(socket), host);
        asio::post(connection->executor(), [connection] { connection->start(); });
      }
      accept();
    });
  }

  // On the first loop: no new connections; the open ones finish what they are answering.
  void begin_stop() {
    error_code ignored;
    acceptor.close(ignored);
    retry.cancel();
    host.stop_all(false);
    drain_deadline = std::chrono::steady_clock::now() + limits.stop_grace;
    await_drained();
  }

  void await_drained() {
    if (host.count() == 0) {
      guards.clear();  // the loops return once their last handlers ran
      return;
    }
    if (std::chrono::steady_clock::now() >= drain_deadline) {
      for (auto& loop : loops) loop->stop();
      return;
    }
    drain.expires_after(10ms);
    drain.async_wait([this](error_code ec) {
      if (!ec) await_drained();
    });
  }
};

HttpServer::HttpServer(const Router& router, ServerLimits limits)
    : impl_(std::make_unique<Impl>(router, limits)) {}

HttpServer::~HttpServer() = default;

Result<int> HttpServer::bind(int port) {
  auto& acceptor = impl_->acceptor;
  tcp::endpoint endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
  error_code ec;
  acceptor.open(endpoint.protocol(), ec);
  // SO_REUSEADDR only skips connections in TIME_WAIT: a port another server listens on stays
  // refused (no SO_REUSEPORT, which would split the connections between both servers).
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(impl_->limits.backlog, ec);
  if (ec) {
    error_code ignored;
    acceptor.close(ignored);
    return Failure{1, "cannot listen on 127.0.0.1:" + std::to_string(port) +
                          " (is another server already using it?)"};
  }
  int bound = acceptor.local_endpoint().port();
  impl_->accept();
  return bound;
}

void HttpServer::run() {
  std::vector<std::thread> threads;
  for (size_t i = 1; i < impl_->loops.size(); ++i)
    threads.emplace_back([loop = impl_->loops[i].get()] { loop->run(); });
  impl_->loops[0]->run();
  for (auto& t : threads) t.join();
  // Handlers still running after a forced stop finish here, before the router may go away.
  impl_->workers.join();
}

void HttpServer::stop() {
  if (impl_->host.stopping.exchange(true)) return;
  asio::post(*impl_->loops[0], [impl = impl_.get()] { impl->begin_stop(); });
}

}  // namespace talvero::http
