/* notify-recorder
 * A desktop notification service for the host tests, on the session bus the environment names:
 * it owns org.freedesktop.Notifications, prints every Notify call as one line
 *   notify<TAB>id<TAB>replaces<TAB>app<TAB>summary<TAB>body<TAB>actions
 * and, for a line "invoke ID" on standard input, clicks that notification (ActionInvoked with
 * the action "default"). It prints "ready" once it owns the name. */
#include <gio/gio.h>
#include <stdio.h>
#include <string.h>

/* GDBus checks incoming calls against this description: an unknown method or wrong argument types
   are answered with an error before on_call runs. The Notify arguments therefore have to match the
   format string that on_call unpacks them with. */
static const char introspection[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
    "</interface></node>";

static GDBusConnection* bus;
/* Starts at 1 because a replaces value of 0 stands for a new notification. */
static guint32 next_id = 1;

/* Only the two declared methods arrive here, so whatever is not GetCapabilities is Notify. */
static void on_call(GDBusConnection* connection, const gchar* sender, const gchar* path,
                    const gchar* interface, const gchar* method, GVariant* parameters,
                    GDBusMethodInvocation* invocation, gpointer data) {
  (void)connection, (void)sender, (void)path, (void)interface, (void)data;
  if (strcmp(method, "GetCapabilities") == 0) {
    const gchar* caps[] = {"actions", "body", NULL};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    return;
  }
  const gchar *app, *icon, *summary, *body;
  guint32 replaces;
  GVariantIter* actions;
  GVariant* hints;
  gint32 timeout;
  /* The strings are borrowed from parameters and stay valid as long as it does; the iterator and
     the hints are owned here and released below. */
  g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body,
                &actions, &hints, &timeout);
  /* With next_id at 1, a call replacing 0 gets id 1; a later call replacing 1 keeps id 1 and
     leaves next_id at 2. */
  guint32 id = replaces != 0 ? replaces : next_id++;
  printf("notify\t%u\t%u\t%s\t%s\t%s\t", id, replaces, app, summary, body);
  const gchar* action;
  gboolean first = TRUE;
  /* An action list of default and Open prints as default,Open. */
  while (g_variant_iter_next(actions, "&s", &action)) {
    printf("%s%s", first ? "" : ",", action);
    first = FALSE;
  }
  printf("\n");
  /* Output to a pipe is buffered in blocks, so without the flush a reader would wait for the line. */
  fflush(stdout);
  g_variant_iter_free(actions);
  g_variant_unref(hints);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
}

static gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer data) {
  (void)condition, (void)data;
  gchar* line = NULL;
  /* End of input or a read error stops the main loop and with it the program. */
  if (g_io_channel_read_line(channel, &line, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(data);
    return G_SOURCE_REMOVE;
  }
  guint32 id = 0;
  /* The line "invoke 3" gives id 3; lines of another form are skipped. */
  if (sscanf(line, "invoke %u", &id) == 1) {
    g_dbus_connection_emit_signal(bus, NULL, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "ActionInvoked",
                                  g_variant_new("(us)", id, "default"), NULL);
    g_dbus_connection_flush_sync(bus, NULL, NULL);
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

static void on_name(GDBusConnection* connection, const gchar* name, gpointer data) {
  (void)connection, (void)name, (void)data;
  printf("ready\n");
  fflush(stdout);
}

int main(void) {
  GError* error = NULL;
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
  if (bus == NULL) {
    fprintf(stderr, "notify-recorder: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, NULL);
  static const GDBusInterfaceVTable vtable = {on_call, NULL, NULL, {0}};
  /* The object is registered before the name is requested, so a client that calls as soon as the
     name is owned finds it. */
  g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0],
                                    &vtable, NULL, NULL, NULL);
  g_bus_own_name_on_connection(bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                               on_name, NULL, NULL, NULL);
  GMainLoop* loop = g_main_loop_new(NULL, FALSE);
  GIOChannel* input = g_io_channel_unix_new(0);
  /* The hang-up condition is watched too, so that closing standard input wakes the handler and
     ends the program. */
  g_io_add_watch(input, G_IO_IN | G_IO_HUP, on_input, loop);
  g_main_loop_run(loop);
  return 0;
}
