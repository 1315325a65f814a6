// A list's query as the client sends it (the target's query string, its limit, filter, search
// and cursor): refused with a reason or read into bounds that hold, and every cursor this server
// reads is one it would write.
#include <string>

#include "check.h"
#include "core/cursor.h"
#include "http/paging_params.h"
#include "http/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvero;
  std::string_view input(reinterpret_cast<const char*>(data), size);

  if (auto key = decode_cursor(input)) {
    FUZZ_CHECK(*key >= 0);
    FUZZ_CHECK(decode_cursor(encode_cursor(*key)) == key);
  }

  auto target = http::read_target(input);
  http::Request request;
  request.path = target.path;
  request.query = target.query;
  auto params = http::list_params(request, {"all", "pending", "done"});
  if (params) {
    FUZZ_CHECK(params->page.limit >= 1 && params->page.limit <= 50);
    FUZZ_CHECK(!params->status.empty());
  } else {
    FUZZ_CHECK(params.failure().status == 400);
  }
  return 0;
}
