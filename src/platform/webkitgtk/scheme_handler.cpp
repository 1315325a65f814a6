/*
 * Answers the web view's requests for the private scheme. Registration hands the host state to the
 * request callback, which refuses addresses outside the private origin, then tries the files the
 * user dropped, then the asset server. Answers held in memory go through one function and dropped
 * files are streamed from disk by another; both end in a WebKit response with explicit headers.
 */
#include "platform/webkitgtk/scheme_handler.h"

#include <libsoup/soup.h>

#include <string>

#include "core/bridge_protocol.h"
#include "core/identity.h"
#include "platform/startup_trace.h"

namespace talvero::webkitgtk {

namespace {

// The headers replace WebKit's own, so they carry the content type too: with nosniff, a style
// sheet without one is refused.
void set_headers(WebKitURISchemeResponse* response, const std::string& content_type,
                 const std::vector<std::pair<std::string, std::string>>& headers) {
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  auto* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(soup_headers, "Content-Type", content_type.c_str());
  for (const auto& [name, value] : headers) {
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);  // takes ownership
}

void finish(WebKitURISchemeRequest* request, AssetResponse answer) {
  // The size is taken before the move, which may empty the body. The string then lives on the heap
  // because WebKit may read the stream after this function returns; the GBytes owns it and deletes
  // it with its last reference.
  auto size = static_cast<gint64>(answer.body.size());
  auto* body = new std::string(std::move(answer.body));
  auto* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer b) { delete static_cast<std::string*>(b); }, body);
  auto* stream = g_memory_input_stream_new_from_bytes(bytes);
  auto* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  set_headers(response, answer.content_type, answer.headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serve_dropped_file(WebKitURISchemeRequest* request, const DroppedFile& file) {
  auto* handle = g_file_new_for_path(file.path.c_str());
  GError* error = nullptr;
  // The file is opened on request, not at the drop, so one deleted or made unreadable in between
  // gets a 404.
  auto* stream = g_file_read(handle, nullptr, &error);
  g_object_unref(handle);
  if (stream == nullptr) {
    g_error_free(error);
    finish(request, {404, "text/plain", {{"X-Content-Type-Options", "nosniff"}}, "gone"});
    return;
  }
  auto* response =
      webkit_uri_scheme_response_new(G_INPUT_STREAM(stream), static_cast<gint64>(file.size));
  // A file whose type could not be determined at the drop has an empty type and goes out as plain
  // bytes.
  set_headers(response, file.type.empty() ? "application/octet-stream" : file.type,
              {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}});
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void answer(WebKitURISchemeRequest* request, gpointer data) {
  auto& state = *static_cast<HostState*>(data);
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  startup_mark("asset-asked");
  // The bare origin without a path is accepted as well.
  if (!is_private_origin_document(uri) && uri != kPrivateOrigin) {
    finish(request, {404, "text/plain", {{"X-Content-Type-Options", "nosniff"}}, "not found"});
    return;
  }
  auto path = request_path_of(uri);
  // Dropped files come first, so a path the drop store knows does not reach the asset server.
  if (auto file = state.drops.lookup(path)) {
    serve_dropped_file(request, *file);
    return;
  }
  finish(request, state.assets.answer(path));
}

}  // namespace

void register_private_scheme(WebKitWebContext* context, HostState& state) {
  std::string scheme(kPrivateScheme);
  // The callback keeps a plain pointer to the state and no destroy function, so the state has to
  // stay alive while the context can still make requests.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer, &state, nullptr);
  // Secure, so the page is a secure context (crypto.subtle); CORS-enabled, so module scripts
  // and fetches of the origin work.
  auto* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace talvero::webkitgtk
