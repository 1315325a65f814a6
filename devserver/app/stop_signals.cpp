#include "app/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "http/server.h"

namespace talvero {
namespace {

// Libraries start threads of their own before main (OpenBLAS's pool, for one), so blocking
// the signals in our threads cannot keep the default action away: a handler in every thread
// can. It only writes to a pipe, which a waiting thread reads. The pipe lives as long as the
// process, so a late signal never writes into a descriptor that was closed and reused.
constexpr char kSignal = 's';
constexpr char kRelease = 'r';  // from the destructor: no signal came, stop waiting

int pipe_fds[2] = {-1, -1};

extern "C" void on_stop_signal(int) {
  int saved = errno;
  char byte = kSignal;
  [[maybe_unused]] auto n = ::write(pipe_fds[1], &byte, 1);
  errno = saved;
}

void install_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The handler never blocks, even with the pipe full of signals nobody reads any more.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0 || ::fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK) != 0)
      throw std::runtime_error("cannot make a pipe for the stop signals");
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
  });
}

}  // namespace

StopSignals::StopSignals() {
  install_handlers();
  waiter_ = std::thread([this] { wait(); });
}

StopSignals::~StopSignals() {
  detach();
  char byte = kRelease;
  [[maybe_unused]] auto n = ::write(pipe_fds[1], &byte, 1);
  waiter_.join();
}

void StopSignals::wait() {
  char byte = 0;
  for (;;) {
    auto n = ::read(pipe_fds[0], &byte, 1);
    if (n == 1) break;
    if (n < 0 && errno == EINTR) continue;
    return;
  }
  if (byte != kSignal) return;
  std::lock_guard lock(mutex_);
  requested_ = true;
  if (server_) server_->stop();
}

bool StopSignals::attach(http::HttpServer& server) {
  std::lock_guard lock(mutex_);
  if (requested_) return false;
  server_ = &server;
  return true;
}

void StopSignals::detach() {
  std::lock_guard lock(mutex_);
  server_ = nullptr;
}

}  // namespace talvero
