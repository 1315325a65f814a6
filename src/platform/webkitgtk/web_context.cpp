/*
 * Creates the web context that the view runs in. The storage folders come first, then the sandbox,
 * the private scheme and download handling, all in place before the caller gets the context and a
 * web process can start. With automation allowed, a session that starts is given the application's
 * name and version and is pointed at the existing window's view.
 */
#include "platform/webkitgtk/web_context.h"

#include <string>

#include "core/identity.h"
#include "platform/startup_trace.h"
#include "platform/webkitgtk/downloads.h"
#include "platform/webkitgtk/scheme_handler.h"

namespace talvero::webkitgtk {

namespace {

// A base of /home/u/.cache and an identifier of app give /home/u/.cache/app.
std::string user_folder(const char* base, const LaunchConfig& config) {
  return std::string(base) + "/" + std::string(config.identity->identifier);
}

WebKitWebView* view_for_automation(WebKitAutomationSession*, gpointer data) {
  // One window: the session drives the window the host opened.
  return static_cast<HostState*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& state = *static_cast<HostState*>(data);
  auto* info = webkit_application_info_new();
  const auto& identity = *state.config.identity;
  webkit_application_info_set_name(info, std::string(identity.product_name).c_str());
  webkit_application_info_set_version(info, identity.numeric_version[0],
                                      identity.numeric_version[1], identity.numeric_version[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The view is read from the state when the session asks for it, so it has to exist by then.
  g_signal_connect(session, "create-web-view", G_CALLBACK(view_for_automation), data);
}

}  // namespace

WebKitWebContext* create_web_context(HostState& state) {
  auto data_folder = user_folder(g_get_user_data_dir(), state.config);
  auto cache_folder = user_folder(g_get_user_cache_dir(), state.config);
  auto* manager =
      webkit_website_data_manager_new("base-data-directory", data_folder.c_str(),
                                      "base-cache-directory", cache_folder.c_str(), nullptr);
  auto* context = webkit_web_context_new_with_website_data_manager(manager);
  // The context keeps its own reference to the manager.
  g_object_unref(manager);

  webkit_web_context_set_sandbox_enabled(context, TRUE);
  register_private_scheme(context, state);
  watch_downloads(context);
#ifdef TALVERO_STARTUP_TRACE
  // The plus turns the lambda into a function pointer, which the G_CALLBACK cast needs.
  g_signal_connect(context, "initialize-web-extensions",
                   G_CALLBACK(+[](WebKitWebContext*) { startup_mark("web-process-launch"); }),
                   nullptr);
#endif

  if (state.options.allow_automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &state);
  }
  return context;
}

}  // namespace talvero::webkitgtk
