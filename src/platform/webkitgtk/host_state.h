// What the Linux backend's signal handlers share while the window lives.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "core/asset_server.h"
#include "core/close_request.h"
#include "core/dropped_files.h"
#include "core/launch_config.h"
#include "platform/backend.h"

namespace talvero::webkitgtk {

struct HostState {
  HostState(const LaunchConfig& launch, BackendOptions backend_options)
      : config(launch),
        options(backend_options),
        assets(launch.assets, launch.policy, random_nonce_source()) {}

  const LaunchConfig& config;
  BackendOptions options;
  AssetServer assets;
  DroppedFiles drops;
  CloseRequestGate close_gate;
  GCancellable* close_question = nullptr;  // the page is being asked whether to close
  guint close_timeout = 0;

  WebKitWebContext* context = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool page_loaded_once = false;
  // The desktop notification of unread messages: the session bus once used, the id of the
  // notice shown (replaced by the next one) and the subscription to its clicks.
  GDBusConnection* session_bus = nullptr;
  guint32 notice_id = 0;
  guint action_subscription = 0;
  // Set when the window closed because the webview could not start.
  std::optional<RunResult> outcome;
};

// Destroys the main window once the current signal has returned.
void destroy_window_soon(HostState& state);

}  // namespace talvero::webkitgtk
