/*
 * Runs the window under GTK on the calling thread. It first checks for a display and a recent
 * enough WebKitGTK, so that these failures return before any host state exists. Then it builds
 * that state on its own stack, hands it by reference to the web context and the main window, and
 * stays in the GTK main loop until the loop is told to quit.
 */
#include <string>

#include "platform/backend.h"
#include "platform/startup_trace.h"
#include "platform/webkitgtk/host_state.h"
#include "platform/webkitgtk/main_window.h"
#include "platform/webkitgtk/web_context.h"

namespace talvero {

namespace {

// The script bridge replies to messages, which WebKitGTK offers from 2.40 on.
constexpr unsigned kMinimumMinor = 40;

constexpr char kNoDisplay[] =
    "TALVERO Desktop cannot open its window: no graphical display is available. "
    "Start it from a desktop session (X11 or Wayland).";

std::string runtime_too_old(unsigned major, unsigned minor) {
  return "TALVERO Desktop needs the WebKitGTK runtime 2." + std::to_string(kMinimumMinor) +
         " or newer, but " + std::to_string(major) + "." + std::to_string(minor) +
         " is installed. Update it with: sudo apt install libwebkit2gtk-4.1-0";
}

class WebKitGtkBackend final : public Backend {
 public:
  explicit WebKitGtkBackend(BackendOptions options) : options_(options) {}

  RunResult run(const LaunchConfig& config) override {
    // Unlike gtk_init, this returns when no display can be opened instead of ending the process,
    // so the caller gets an explanation to print.
    if (!gtk_init_check(nullptr, nullptr)) return WebviewUnavailable{kNoDisplay};
    // These calls report the library loaded at run time, which can differ from the headers used
    // for the build.
    auto major = webkit_get_major_version();
    auto minor = webkit_get_minor_version();
    // The major version must be exactly 2: 2.38 is refused, 2.40 passes, and 3.0 would be refused
    // too.
    if (major != 2 || minor < kMinimumMinor) {
      return WebviewUnavailable{runtime_too_old(major, minor)};
    }
    startup_mark("gtk-ready");
    webkitgtk::HostState state(config, options_);
    state.context = webkitgtk::create_web_context(state);
    startup_mark("context-ready");
    webkitgtk::open_main_window(state);
    gtk_main();
    g_object_unref(state.context);
    // An outcome that was left unset counts as a normal end with status 0.
    return state.outcome.value_or(Finished{0});
  }

 private:
  BackendOptions options_;
};

}  // namespace

std::unique_ptr<Backend> make_platform_backend(BackendOptions options) {
  return std::make_unique<WebKitGtkBackend>(options);
}

}  // namespace talvero
