// The one interface every platform backend implements: open the window described by the
// launch configuration and run until it closes.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "core/launch_config.h"

namespace talvero {

struct BackendOptions {
  // Only the test build of the host lets a WebDriver session take over the window.
  bool allow_automation = false;
};

// The system webview cannot start: what is missing and how to get it.
struct WebviewUnavailable {
  std::string explanation;
};

struct RunFailure {
  std::string description;
};

struct Finished {
  int exit_status = 0;
};

using RunResult = std::variant<Finished, WebviewUnavailable, RunFailure>;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual RunResult run(const LaunchConfig& config) = 0;
};

std::unique_ptr<Backend> make_platform_backend(BackendOptions options);

}  // namespace talvero
