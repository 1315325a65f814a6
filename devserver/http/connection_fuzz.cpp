// Bytes as a client sends them to the server's port: the request head, its body and whatever
// follows, read by the same connection code as every client's, and answered by the real routes.
// The connection ends once the client has said all it will; no answer is a 500.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "check.h"
#include "fuzz_app.h"
#include "http/server.h"

namespace {

int server_port() {
  static const int port = [] {
    auto* server = new talvero::http::HttpServer(talvero::fuzz::app().router());
    auto bound = server->bind(0);
    if (!bound) std::abort();
    std::thread([server] { server->run(); }).detach();
    return *bound;
  }();
  return port;
}

// libFuzzer's timer (SIGALRM) would interrupt this thread's connect and receive: the server's
// threads take it instead while an input is exchanged.
class TimerElsewhere {
 public:
  TimerElsewhere() {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, &before_);
  }
  ~TimerElsewhere() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  server_port();  // its threads are started before the timer is kept from this one
  TimerElsewhere timer;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  FUZZ_CHECK(fd >= 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(server_port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::fprintf(stderr, "cannot connect: %s\n", std::strerror(errno));
    std::abort();
  }
  // The server may answer and close before it has read everything: a failed send is an answer.
  for (size_t sent = 0; sent < size;) {
    auto n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += size_t(n);
  }
  ::shutdown(fd, SHUT_WR);
  timeval limit{60, 0};  // past the server's own deadlines (10 s for a head): a hang is a finding
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string answer;
  char buffer[16384];
  for (;;) {
    auto n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) break;
    if (n < 0) {
      if (errno != ECONNRESET)  // a timeout: the server kept a client that had said all
        std::fprintf(stderr, "no end of the answer: %s after %zu bytes\n", std::strerror(errno),
                     answer.size());
      FUZZ_CHECK(errno == ECONNRESET);
      break;
    }
    answer.append(buffer, size_t(n));
  }
  // Closed with a reset: a connection left in TIME_WAIT for each of a hundred thousand inputs
  // would use up the loopback's ports.
  linger reset{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(fd);
  FUZZ_CHECK(answer.empty() || answer.starts_with("HTTP/1.1 "));
  FUZZ_CHECK(answer.find("HTTP/1.1 500") == std::string::npos);
  return 0;
}
