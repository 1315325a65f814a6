// The server as its own process (talvero-core-dev serve), for start, stop and refusals.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace talvero::test {

// A loopback port nothing listens on right now.
int free_port();

// `talvero-core-dev serve --port P --data-dir DIR [extra…]`, its output in files beside DIR;
// without the pretrained model unless `extra` names one, so that starts and stops are timed
// without its load. Killed (if it still runs) and its output files removed when the object ends.
class CoreProcess {
 public:
  // `without_override`: when run as root, without the capabilities that ignore file
  // permissions, so that a read-only directory is read-only for the server too.
  CoreProcess(int port, const std::filesystem::path& dir, bool without_override = false,
              const std::vector<std::string>& extra = {"--no-model"});
  ~CoreProcess();
  CoreProcess(const CoreProcess&) = delete;

  pid_t pid() const { return pid_; }
  std::string out() const;  // standard output so far
  std::string err() const;
  bool wait_ready(std::chrono::milliseconds limit) const;  // the ready line appeared
  // The wait status once the process ends within `limit`; otherwise it is killed and nullopt.
  std::optional<int> wait_exit(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::filesystem::path out_, err_;
};

}  // namespace talvero::test
