/* x11-drag-source FILE
 * A small window at (1400, 100) whose button can be dragged, offering FILE as a text/uri-list
 * drag from another program. Lets the host tests drop a real file onto the window. Prints
 * "accepted" once a target under the pointer has said it would take the drop, so that the
 * button is released only then: released earlier, the drop is refused. */
#include <gtk/gtk.h>

static gchar* uri;

static void offer(G_GNUC_UNUSED GtkWidget* widget, G_GNUC_UNUSED GdkDragContext* context,
                  GtkSelectionData* data, G_GNUC_UNUSED guint info, G_GNUC_UNUSED guint time,
                  G_GNUC_UNUSED gpointer unused) {
  gchar* uris[] = {uri, NULL};
  gtk_selection_data_set_uris(data, uris);
}

static void on_action(G_GNUC_UNUSED GdkDragContext* context, GdkDragAction action,
                      G_GNUC_UNUSED gpointer unused) {
  if (action) {
    g_print("accepted\n");
    fflush(stdout);
  }
}

static void on_begin(G_GNUC_UNUSED GtkWidget* widget, GdkDragContext* context,
                     G_GNUC_UNUSED gpointer unused) {
  g_signal_connect(context, "action-changed", G_CALLBACK(on_action), NULL);
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    g_printerr("usage: x11-drag-source FILE\n");
    return 2;
  }
  uri = g_filename_to_uri(argv[1], NULL, NULL);
  if (!uri) {
    g_printerr("x11-drag-source: %s is not an absolute path\n", argv[1]);
    return 2;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "x11-drag-source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), 1400, 100);
  GtkWidget* button = gtk_button_new_with_label("drag me");
  GtkTargetEntry targets[] = {{"text/uri-list", 0, 0}};
  gtk_drag_source_set(button, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
  g_signal_connect(button, "drag-data-get", G_CALLBACK(offer), NULL);
  g_signal_connect(button, "drag-begin", G_CALLBACK(on_begin), NULL);
  gtk_container_add(GTK_CONTAINER(window), button);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
