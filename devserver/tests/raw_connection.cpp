/*
 * Drives plain IPv4 loopback sockets by hand, with a poll before each read so that a silent server
 * costs a test no more than its limit. A connection is one descriptor, -1 when there is none, and
 * a flag that stays set once a read has met the end of the stream or an error. Waiting for a close
 * is a read that looks for nothing, so both rest on that flag. The public constructor connects
 * blocking; a burst connects non-blocking and then turns its sockets back, so that sends and reads
 * behave alike on both.
 */
#include "tests/raw_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace talvero::test {
namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Held at zero because poll takes a negative timeout as "wait for ever".
int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

}  // namespace

RawConnection::RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  auto address = loopback(port);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

// The source is left at -1, so its destructor does not close the descriptor that moved here.
RawConnection::RawConnection(RawConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), eof_(other.eof_) {}

RawConnection::~RawConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // Writing to a closed peer then fails with an error instead of a SIGPIPE that would end the
    // test process.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string RawConnection::read_until(std::string_view needle, std::chrono::milliseconds limit) {
  std::string got;
  auto deadline = Clock::now() + limit;
  // All that has arrived is searched again, so a needle split over two reads is found. An empty
  // needle needs its own test, since find would match it at once.
  while (!eof_ && (needle.empty() || got.find(needle) == std::string::npos)) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, remaining_ms(deadline)) <= 0) break;
    char buffer[65536];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      eof_ = true;
      break;
    }
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

bool RawConnection::closed_within(std::chrono::milliseconds limit) {
  read_until("", limit);
  return eof_;
}

std::vector<RawConnection> RawConnection::burst(int port, int n) {
  std::vector<RawConnection> out;
  auto address = loopback(port);
  for (int i = 0; i < n; ++i) {
    RawConnection c;
    c.fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ::connect(c.fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    out.push_back(std::move(c));
  }
  // The connects are already under way, so waiting in turn costs little. POLLOUT comes for success
  // and failure alike; SO_ERROR tells which.
  for (auto& c : out) {
    pollfd p{c.fd_, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    if (::poll(&p, 1, 30'000) != 1 ||
        ::getsockopt(c.fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      ::close(c.fd_);
      // A failed connection keeps its place as not ok(), so the result still has n entries.
      c.fd_ = -1;
      continue;
    }
    ::fcntl(c.fd_, F_SETFL, ::fcntl(c.fd_, F_GETFL) & ~O_NONBLOCK);
  }
  return out;
}

}  // namespace talvero::test
