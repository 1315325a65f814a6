// The one place where answers and failures become HTTP responses.
#pragma once

#include <string>

#include "core/json_fields.h"
#include "core/result.h"
#include "http/exchange.h"

namespace talvero::http {

Response json_reply(const Json& body, int status = 200);
Response raw_json_reply(std::string body, int status = 200);
Response shared_json_reply(std::shared_ptr<const SharedBody> body);
Response failure_reply(const Failure& failure);  // {"message": …}
Response file_reply(const service::FileRef& file, const Request& request, bool is_private);

// Calls `render` only on success; a failure becomes its JSON message and status. `render` gets a
// reference into `result`, often a temporary of the caller's, so it must not keep that reference
// beyond the call.
template <class T, class Render>
Response reply(const Result<T>& result, Render render) {
  if (!result) return failure_reply(result.failure());
  return render(result.value());
}

}  // namespace talvero::http
