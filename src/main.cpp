// Start-up: build the launch configuration on its own thread, then hand it to the platform
// backend, which runs the window on this thread until it closes.
#include <cstdio>
#include <optional>
#include <string_view>
#include <variant>

#include "core/build_settings.h"
#include "core/embedded_assets.h"
#include "core/launch_config.h"
#include "platform/backend.h"
#include "platform/startup_trace.h"
#include "platform/thread_with_stack.h"

namespace {

// 8 shifted left by 20 bits is 8,388,608 bytes, or 8 MiB.
constexpr std::size_t kLaunchStackBytes = 8u << 20;

// Joins several lambdas into one callable for std::visit. The using line makes their call
// operators overload each other, and a RunResult alternative that no lambda accepts stops the
// build.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// The arguments are read only in the automation build, hence maybe_unused; elsewhere the defaults
// are returned.
talvero::BackendOptions backend_options([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  talvero::BackendOptions options;
#ifdef TALVERO_AUTOMATION_BUILD
  // WebKitWebDriver starts the test build with --automation; the release build reads nothing.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") options.allow_automation = true;
  }
#endif
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  talvero::startup_mark("main");
  std::optional<talvero::Expected<talvero::LaunchConfig>> built;
  // The lambda writes built from the other thread without a lock. That works because
  // run_with_stack waits for the thread to end before it returns, so nothing here reads built at
  // the same time.
  auto started = talvero::run_with_stack(kLaunchStackBytes, [&] {
    built.emplace(
        talvero::build_launch_config(talvero::kEmbeddedAssets, talvero::kDefaultServerBase));
  });
  if (!started || !built || !built->ok()) {
    const auto& why = !started ? started.failure() : built->failure();
    std::fprintf(stderr, "TALVERO Desktop: cannot build the launch configuration: %s\n",
                 why.description.c_str());
    return talvero::kExitLaunchConfigFailed;
  }

  talvero::startup_mark("configured");
  auto backend = talvero::make_platform_backend(backend_options(argc, argv));
  // The configuration stays inside built, a local of main, so the reference given to run is valid
  // until run returns.
  auto result = backend->run(built->value());
  // Only Finished brings its own exit status. The two failures print their text to stderr and exit
  // with 1, which differs from the 101 of a configuration that could not be built.
  return std::visit(Overloaded{
                        [](const talvero::Finished& finished) { return finished.exit_status; },
                        [](const talvero::WebviewUnavailable& unavailable) {
                          std::fprintf(stderr, "%s\n", unavailable.explanation.c_str());
                          return 1;
                        },
                        [](const talvero::RunFailure& failure) {
                          std::fprintf(stderr,
                                       "error while running TALVERO Windows workspace: %s\n",
                                       failure.description.c_str());
                          return 1;
                        },
                    },
                    result);
}
