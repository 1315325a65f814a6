/*
 * Sends each download of a web context to a file in the user's Downloads folder. Watching the
 * context attaches a handler to every download as it starts; once WebKit asks where the file goes,
 * that handler picks a target path and answers with a file URI.
 */
#include "platform/webkitgtk/downloads.h"

#include <glib/gstdio.h>

#include <filesystem>
#include <string>

#include "core/download_target.h"

namespace talvero::webkitgtk {

namespace {

std::filesystem::path downloads_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // Without a configured download directory the folder is Downloads under the home directory, so
  // /home/u gives /home/u/Downloads.
  std::filesystem::path path = folder != nullptr
                                   ? std::filesystem::path(folder)
                                   : std::filesystem::path(g_get_home_dir()) / "Downloads";
  g_mkdir_with_parents(path.c_str(), 0700);
  return path;
}

gboolean decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer) {
  auto target = download_target(
      downloads_folder(), suggested_name != nullptr ? suggested_name : "",
      [](const std::filesystem::path& p) { return g_file_test(p.c_str(), G_FILE_TEST_EXISTS); });
  // A file that appears between the check and the write makes the download fail instead.
  webkit_download_set_allow_overwrite(download, FALSE);
  // WebKit takes the destination as a URI here; a path that cannot become one cancels the
  // download.
  gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
  if (uri == nullptr) {
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), nullptr);
}

}  // namespace

void watch_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace talvero::webkitgtk
