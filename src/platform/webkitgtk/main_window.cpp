/*
 * Builds the main window and its web view from the launch configuration and ties both to the host
 * state. Opening creates the window, then the view with its bridge, fonts and signal handlers, and
 * only then starts the load. From then on the handlers decide what the page may navigate to, open
 * or use, and they track loading. Destroying the window clears the shared pointers and leaves the
 * GTK main loop. The web context in the state has to exist before the window is opened.
 */
#include "platform/webkitgtk/main_window.h"

#include <string>

#include "core/bridge_protocol.h"
#include "platform/startup_trace.h"
#include "platform/webkitgtk/bridge.h"
#include "platform/webkitgtk/desktop_notifications.h"
#include "platform/webkitgtk/file_drops.h"
#include "platform/webkitgtk/platform_fonts.h"

namespace talvero::webkitgtk {

namespace {

constexpr char kWebProcessMissing[] =
    "TALVERO Desktop cannot start its web view: the WebKitGTK web process did not start. "
    "Reinstall the runtime with: sudo apt install --reinstall libwebkit2gtk-4.1-0";

bool may_navigate_to(const HostState& state, std::string_view uri) {
  if (is_private_origin_document(uri)) return true;
  // Blob addresses the page made itself, for its downloads.
  if (uri.starts_with("blob:talvero://localhost/")) return true;
  // WebDriver sessions start on a blank page.
  return state.options.allow_automation && uri == "about:blank";
}

// Returning TRUE tells WebKit that the decision has been made here; FALSE leaves it to the default
// handling, which covers permitted navigations and response decisions.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto& state = *static_cast<HostState*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr || !may_navigate_to(state, uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

// The camera for the visual search: video only, asked by the window's own document (the user
// pressed "use camera" there). Every other request is refused.
gboolean decide_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  // The type check comes first because the casts and queries after it are valid only for a user
  // media request. A request for camera and microphone together fails the audio test and is denied
  // as a whole.
  bool camera_only = WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) &&
                     webkit_user_media_permission_is_for_video_device(
                         WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request)) &&
                     !webkit_user_media_permission_is_for_audio_device(
                         WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request)) &&
                     !webkit_user_media_permission_is_for_display_device(
                         WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
  if (camera_only && uri != nullptr && is_private_origin_document(uri)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// Null tells WebKit that no view was created, so a script's window.open gets no window.
GtkWidget* no_new_windows(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& state = *static_cast<HostState*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    startup_mark("load-started");
    state.close_gate.page_reset();
  }
  if (event == WEBKIT_LOAD_COMMITTED) startup_mark("load-committed");
  if (event == WEBKIT_LOAD_FINISHED) {
    startup_mark("load-finished");
    state.page_loaded_once = true;
  }
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                               gpointer data) {
  auto& state = *static_cast<HostState*>(data);
  state.close_gate.page_reset();  // a dead page must never hold the window open
  // Until a first load has finished, a lost process counts as one that could not start: the
  // outcome is recorded and the window goes. After that it counts as a crash, and the page is
  // reloaded.
  if (!state.page_loaded_once) {
    state.outcome = WebviewUnavailable{kWebProcessMissing};
    destroy_window_soon(state);
    return;
  }
  webkit_web_view_reload(view);
}

// A WebDriver session that ends closes its browsing context this way.
void on_automation_close(WebKitWebView*, gpointer data) {
  destroy_window_soon(*static_cast<HostState*>(data));
}

// The close question and the notifications are let go first, while the state still points at the
// window and view. Clearing the pointers afterwards turns a destroy_window_soon callback that is
// still queued into a no-op.
void on_window_destroyed(GtkWidget*, gpointer data) {
  auto& state = *static_cast<HostState*>(data);
  abandon_close_question(state);
  stop_notifications(state);
  state.window = nullptr;
  state.view = nullptr;
  gtk_main_quit();
}

WebKitWebView* create_view(HostState& state) {
  const auto& window = *state.config.window;
  auto* settings = webkit_settings_new_with_settings(
      "enable-javascript", window.scripts ? TRUE : FALSE,  //
      "enable-developer-extras", FALSE,                    //
      "javascript-can-open-windows-automatically", FALSE,  //
      "enable-back-forward-navigation-gestures", FALSE,    //
      "enable-media-stream", TRUE,                         // the camera, see below
      "enable-write-console-messages-to-stdout", FALSE,    // the client writes no log
      // Painted in the web process without GL: the interface is flat pages and CSS
      // transitions, and the GL compositor (Mesa's on machines without a GPU) more than
      // doubled the web process's memory while starting no faster.
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
  // The test build films a generated picture instead of a camera that a test machine lacks.
  if (state.options.allow_automation) {
    g_object_set(settings, "enable-mock-capture-devices", TRUE, nullptr);
  }
  auto* content = create_bridge(state);
  use_platform_fonts(content);
  // The context, content manager and automation flag can be set only during construction, so the
  // bridge's content manager has to be ready before the view is made.
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state.context, "user-content-manager",
                   content, "settings", settings, "is-controlled-by-automation",
                   state.options.allow_automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(settings);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &state);
  g_signal_connect(view, "permission-request", G_CALLBACK(decide_permission), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(no_new_windows), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &state);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &state);
  if (state.options.allow_automation) {
    g_signal_connect(view, "close", G_CALLBACK(on_automation_close), &state);
  }
  return view;
}

}  // namespace

// Waits for an idle turn of the main loop, so that the view is not destroyed inside one of its own
// signal handlers. Two calls queue two callbacks: the first destroys the window, whose destroy
// handler sets the pointer to null, and the second then does nothing. gtk_widget_destroy emits no
// delete-event, so on_close_requested does not run on this path.
void destroy_window_soon(HostState& state) {
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto& host = *static_cast<HostState*>(data);
        if (host.window != nullptr) gtk_widget_destroy(host.window);
        return G_SOURCE_REMOVE;
      },
      &state);
}

void open_main_window(HostState& state) {
  const auto& settings = *state.config.window;
  auto* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* gtk = GTK_WINDOW(window);
  gtk_window_set_title(gtk, std::string(settings.title).c_str());
  gtk_window_set_icon_name(gtk, std::string(state.config.identity->identifier).c_str());
  gtk_window_set_default_size(gtk, settings.inner_size.width, settings.inner_size.height);
  GdkGeometry limits{};
  limits.min_width = settings.min_inner_size.width;
  limits.min_height = settings.min_inner_size.height;
  // Only the limits named in hints are applied, so without a maximum size the zeroes in max_width
  // and max_height have no effect.
  auto hints = GDK_HINT_MIN_SIZE;
  if (settings.max_inner_size) {
    limits.max_width = settings.max_inner_size->width;
    limits.max_height = settings.max_inner_size->height;
    hints = static_cast<GdkWindowHints>(hints | GDK_HINT_MAX_SIZE);
  }
  gtk_window_set_geometry_hints(gtk, nullptr, &limits, hints);
  gtk_window_set_position(gtk, settings.centred ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_resizable(gtk, settings.resizable);
  gtk_window_set_decorated(gtk, settings.decorations);
  gtk_window_set_deletable(gtk, settings.closable);
  gtk_window_set_accept_focus(gtk, settings.focusable);
  gtk_window_set_keep_above(gtk, settings.always_on_top);
  gtk_window_set_keep_below(gtk, settings.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(gtk, settings.skip_taskbar);
  if (settings.maximized) gtk_window_maximize(gtk);
  if (settings.fullscreen) gtk_window_fullscreen(gtk);

  state.window = window;
  state.view = create_view(state);
  startup_mark("view-ready");
  // The container takes over the view's floating reference, so destroying the window also destroys
  // the view.
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(state.view));
  watch_file_drops(state);
  watch_window_focus(state);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_close_requested), &state);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), &state);

  // Loading starts after the handlers are connected, so that they see its first events and policy
  // decisions.
  webkit_web_view_load_uri(state.view, state.config.start_address().c_str());
  startup_mark("load-requested");
  // A window configured as not visible still loads its page.
  if (settings.visible) {
    gtk_widget_show_all(window);
    if (settings.focused) gtk_window_present(gtk);
    startup_mark("window-shown");
  }
}

}  // namespace talvero::webkitgtk
