/*
 * Shows unread notices through the desktop's notification service on D-Bus and brings the window
 * forward when one is clicked. show_unread_notice sends the notice without waiting, and
 * on_notified later stores the id the service gave it in HostState. The next notice passes that id
 * on to replace the former one, and on_action_invoked compares it with the id of a clicked notice.
 * The bus connection is opened on first need and kept until stop_notifications.
 */
#include "platform/webkitgtk/desktop_notifications.h"

#include <string>

namespace talvero::webkitgtk {

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";

// The page goes to its service section; the frame listens for this event.
constexpr char kOpenService[] =
    "window.dispatchEvent(new CustomEvent('talvero:open-section', { detail: 'service' }));";

void on_action_invoked(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, gpointer data) {
  auto& state = *static_cast<HostState*>(data);
  guint32 id = 0;
  const gchar* action = nullptr;
  // "&s" makes action point into parameters, so it is not freed here.
  g_variant_get(parameters, "(u&s)", &id, &action);
  // The service can announce clicks on other programs' notices too, so the id has to match the
  // last one stored; 0 means that none has been stored.
  if (id == 0 || id != state.notice_id || g_strcmp0(action, "default") != 0) return;
  // A notice can outlast the window, and a click on it then has nothing to open.
  if (state.window == nullptr || state.view == nullptr) return;
  gtk_window_present(GTK_WINDOW(state.window));
  webkit_web_view_call_async_javascript_function(state.view, kOpenService, -1, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
}

void on_notified(GObject* bus, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (reply == nullptr) {
    g_clear_error(&error);  // no notification service: the urgency hint still says it
    return;
  }
  g_variant_get(reply, "(u)", &static_cast<HostState*>(data)->notice_id);
  g_variant_unref(reply);
}

// Opens the session bus once and subscribes to clicks along with it. A failure is not remembered,
// so the next notice tries again. The state owns the connection, and callers only borrow it.
GDBusConnection* session_bus(HostState& state) {
  if (state.session_bus != nullptr) return state.session_bus;
  GError* error = nullptr;
  state.session_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (state.session_bus == nullptr) {
    g_clear_error(&error);
    return nullptr;
  }
  state.action_subscription = g_dbus_connection_signal_subscribe(
      state.session_bus, kService, kService, "ActionInvoked", kPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, on_action_invoked, &state, nullptr);
  return state.session_bus;
}

gboolean on_focus_in(GtkWidget* window, GdkEvent*, gpointer) {
  gtk_window_set_urgency_hint(GTK_WINDOW(window), FALSE);
  // FALSE passes the event on, so that GTK's own focus handling still runs.
  return FALSE;
}

}  // namespace

void show_unread_notice(HostState& state, const UnreadNotice& notice) {
  // No notice is sent while the window is active, as the user is already there.
  if (state.window == nullptr || gtk_window_is_active(GTK_WINDOW(state.window))) return;
  // Set before the bus is tried, so the window still asks for attention on a desktop without a
  // session bus.
  gtk_window_set_urgency_hint(GTK_WINDOW(state.window), TRUE);
  auto* bus = session_bus(state);
  if (bus == nullptr) return;

  // g_variant_new below consumes both builders, so they are not cleared here; the early returns
  // stand above them for that reason.
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // Actions come in pairs of key and label. "default" is the key sent for a click on the notice
  // itself, and the one on_action_invoked looks for.
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", notice.summary.c_str());
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // The notification specification wants urgency as a byte, where 1 is normal.
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
  auto entry = std::string(state.config.identity->identifier);
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(entry.c_str()));
  // In the call below, a notice_id of 0 asks for a new notice, and the -1 after the hints leaves
  // the display time to the service.
  auto app_name = std::string(state.config.identity->product_name);
  // A newer count replaces the notice shown before, instead of piling up.
  g_dbus_connection_call(
      bus, kService, kPath, kService, "Notify",
      g_variant_new("(susssasa{sv}i)", app_name.c_str(), state.notice_id, entry.c_str(),
                    notice.summary.c_str(), notice.body.c_str(), &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_notified, &state);
}

// Needs state.window to be set already, since the signal is connected to that widget.
void watch_window_focus(HostState& state) {
  g_signal_connect(state.window, "focus-in-event", G_CALLBACK(on_focus_in), nullptr);
}

void stop_notifications(HostState& state) {
  if (state.session_bus == nullptr) return;
  // Must come before the connection is released. The session bus object is shared within the
  // process and can live on, and its subscription would still call on_action_invoked with a
  // pointer to this state.
  g_dbus_connection_signal_unsubscribe(state.session_bus, state.action_subscription);
  g_clear_object(&state.session_bus);
}

}  // namespace talvero::webkitgtk
