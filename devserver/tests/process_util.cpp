/*
 * Runs the server binary as a child process whose two output streams go to files, and learns of
 * its progress by polling. The constructor forks and execs, wait_ready searches the output file
 * for the listening line, and wait_exit reaps the child, killing it at the deadline. pid_ and
 * reaped_ tie these together: the destructor reaps only when wait_exit has not run, then removes
 * the files.
 */
#include "tests/process_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "core/files.h"

namespace talvero::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The zero port left by the initialiser makes bind pick a free one, which getsockname reads back.
int free_port() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

CoreProcess::CoreProcess(int port, const fs::path& dir, bool without_override,
                         const std::vector<std::string>& extra) {
  std::string stem = dir.string() + "." + std::to_string(port);
  out_ = stem + ".out";
  err_ = stem + ".err";
  // These strings must outlive the fork, since argv holds pointers into them, and the child may
  // not allocate.
  std::string port_text = std::to_string(port), dir_text = dir.string();
  std::string out_text = out_.string(), err_text = err_.string();
  std::vector<const char*> argv{TALVERO_CORE_DEV_BINARY, "serve",      "--port",
                                port_text.c_str(),       "--data-dir", dir_text.c_str()};
  for (auto& e : extra) argv.push_back(e.c_str());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {  // only async-signal-safe calls until exec
    int out = ::open(out_text.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_text.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Nothing else of the test's: another thread's socket, bound to the port a server is about
    // to take, kept it from listening there.
    ::close_range(3, ~0U, 0);
    // Root passes permission checks through these capabilities; a bounding set without them keeps
    // execv from granting them again.
    if (without_override && ::geteuid() == 0)
      for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);  // gone from the program exec'd next
    ::execv(argv[0], const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
}

CoreProcess::~CoreProcess() {
  if (!reaped_) wait_exit(std::chrono::milliseconds(0));
  std::error_code ec;
  fs::remove(out_, ec);
  fs::remove(err_, ec);
}

std::string CoreProcess::out() const {
  return read_file(out_).value_or("");
}

std::string CoreProcess::err() const {
  return read_file(err_).value_or("");
}

bool CoreProcess::wait_ready(std::chrono::milliseconds limit) const {
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (out().find("talvero-core-dev listening on") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Call at most once, as pid_ no longer names the child afterwards.
std::optional<int> CoreProcess::wait_exit(std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  int status = 0;
  reaped_ = true;
  // The body runs before the deadline is tested, so a zero limit still collects a child that has
  // already ended.
  do {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (Clock::now() < deadline);
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  return std::nullopt;
}

}  // namespace talvero::test
