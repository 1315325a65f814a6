// A bare TCP connection to the server, for what an ordinary client never sends: requests that
// trickle in, stop half-way or break the rules.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace talvero::test {

class RawConnection {
 public:
  explicit RawConnection(int port);  // connected, or not ok()
  ~RawConnection();
  RawConnection(RawConnection&& other) noexcept;
  RawConnection(const RawConnection&) = delete;

  bool ok() const { return fd_ >= 0; }
  bool send(std::string_view bytes);  // false once the connection is gone
  // What arrives until `needle` has arrived, the server closes, or `limit` passes.
  std::string read_until(std::string_view needle, std::chrono::milliseconds limit);
  // True when the server closes the connection within `limit` (what it sends meanwhile is
  // dropped).
  bool closed_within(std::chrono::milliseconds limit);

  // `n` connections opened at the same moment (non-blocking connects, then a wait for all).
  static std::vector<RawConnection> burst(int port, int n);

 private:
  RawConnection() = default;
  int fd_ = -1;
  bool eof_ = false;
};

}  // namespace talvero::test
