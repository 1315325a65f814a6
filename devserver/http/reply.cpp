/*
 * Builds each Response from JSON, shared bytes, a failure or a file. The JSON builders all go
 * through raw_json_reply, which forbids caching; file_reply sets its own cache rule and answers
 * 304 when the client already holds the entity.
 */
#include "http/reply.h"

#include "http/content_coding.h"

namespace talvero::http {

Response json_reply(const Json& body, int status) {
  // Invalid UTF-8 in a string is written as the replacement character; the default error handler
  // would throw instead.
  return raw_json_reply(body.dump(-1, ' ', false, Json::error_handler_t::replace), status);
}

Response raw_json_reply(std::string body, int status) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

Response shared_json_reply(std::shared_ptr<const SharedBody> body) {
  Response r = raw_json_reply({});
  r.shared = std::move(body);
  return r;
}

Response failure_reply(const Failure& failure) {
  return json_reply(Json{{"message", failure.message}}, failure.status);
}

Response file_reply(const service::FileRef& file, const Request& request, bool is_private) {
  Response r;
  std::string etag = "\"" + file.sha256 + "\"";
  r.headers.emplace_back("ETag", etag);
  r.headers.emplace_back("Cache-Control",
                         is_private ? "private, no-cache" : "public, max-age=86400");
  // The client may hold the compressed form, whose tag names the same entity.
  if (names_entity(request.if_none_match, etag)) {
    // ETag and Cache-Control are already set, so the 304 carries them too.
    r.status = 304;
    r.content_type.clear();
    return r;
  }
  r.content_type = file.mime;
  r.file = file;
  return r;
}

}  // namespace talvero::http
