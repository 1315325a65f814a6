/*
 * Turns files dropped on the web view from other programs into records the page can ask for. The
 * view's drag signal delivers a list of URIs; each one that names a regular local file is
 * described, and the resulting list goes to the drop store in the host state, where the scheme
 * handler later looks files up by request path.
 */
#include "platform/webkitgtk/file_drops.h"

#include <string>
#include <vector>

namespace talvero::webkitgtk {

namespace {

std::optional<DroppedFile> describe(const char* uri) {
  gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
  if (path == nullptr) return std::nullopt;  // not a local file
  auto* file = g_file_new_for_path(path);
  auto* info =
      g_file_query_info(file,
                        G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_SIZE
                                                       "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE
                                                       "," G_FILE_ATTRIBUTE_STANDARD_DISPLAY_NAME,
                        G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  // Stays empty for a folder, a device or a file that cannot be queried, so that only regular
  // files are offered.
  std::optional<DroppedFile> dropped;
  if (info != nullptr && g_file_info_get_file_type(info) == G_FILE_TYPE_REGULAR) {
    const char* content_type = g_file_info_get_content_type(info);
    gchar* mime = content_type != nullptr ? g_content_type_get_mime_type(content_type) : nullptr;
    dropped = DroppedFile{DroppedFiles::new_id(), path, g_file_info_get_display_name(info),
                          static_cast<std::uint64_t>(g_file_info_get_size(info)),
                          mime != nullptr ? mime : ""};
    g_free(mime);
  }
  if (info != nullptr) g_object_unref(info);
  g_object_unref(file);
  g_free(path);
  return dropped;
}

void on_drag_data_received(GtkWidget*, GdkDragContext* drag, gint, gint, GtkSelectionData* data,
                           guint, guint, gpointer host) {
  // Drags that start inside the page are the page's own business.
  if (gtk_drag_get_source_widget(drag) != nullptr) return;
  gchar** uris = gtk_selection_data_get_uris(data);
  // Null means that the drag carried no URI list, such as dragged text.
  if (uris == nullptr) return;
  std::vector<DroppedFile> files;
  for (gchar** uri = uris; *uri != nullptr; ++uri) {
    // Dropping a document, a folder and a web link together yields one entry.
    if (auto file = describe(*uri)) files.push_back(std::move(*file));
  }
  g_strfreev(uris);
  static_cast<HostState*>(host)->drops.offer(std::move(files));
}

}  // namespace

void watch_file_drops(HostState& state) {
  g_signal_connect(state.view, "drag-data-received", G_CALLBACK(on_drag_data_received), &state);
}

}  // namespace talvero::webkitgtk
