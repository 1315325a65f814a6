// SIGINT and SIGTERM for `serve`: from construction on, either signal, whichever thread the
// kernel hands it to, stops the server cleanly instead of killing the process. Before a server
// is attached it ends the start instead.
#pragma once

#include <mutex>
#include <thread>

namespace talvero::http {
class HttpServer;
}

namespace talvero {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The server that a signal stops from now on; false when a signal came already.
  bool attach(http::HttpServer& server);
  void detach();

 private:
  void wait();

  std::mutex mutex_;
  bool requested_ = false;
  http::HttpServer* server_ = nullptr;
  std::thread waiter_;
};

}  // namespace talvero
