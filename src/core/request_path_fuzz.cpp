// Addresses of the private origin as the webview hands them over: the path read out of the
// address, its escapes decoded into valid UTF-8, an asset always found (the index document at
// worst), and the answer made under the content security policy.
#include <string>

#include "check.h"
#include "core/asset_server.h"
#include "core/request_path.h"
#include "core/testing/brotli_table.h"

namespace {

bool valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? c : c & (0x7f >> n);
    for (size_t k = 1; k < n; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 2) return false;
      cp = cp << 6 | (d & 0x3f);
    }
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvero;
  static const testing::BrotliTable files({
      {"/assets/index-CDyUjgsu.css", "body{color:red}"},
      {"/assets/index-DUAMPws3.js", "export {}"},
      {"/index.html", "<!doctype html><html><div id=\"root\"></div></html>"},
  });
  static const AssetServer server(files.table(), make_content_policy("https://core.talvero.test"),
                                  [] { return std::string("n0nce"); });
  std::string_view uri(reinterpret_cast<const char*>(data), size);

  auto path = request_path_of(uri);
  FUZZ_CHECK(valid_utf8(percent_decode_lossy(path)));
  FUZZ_CHECK(resolve_request_path(files.table(), path) != nullptr);
  auto answer = server.answer(path);
  FUZZ_CHECK(answer.status == 200);
  if (answer.content_type == "text/html")
    FUZZ_CHECK(answer.header("Content-Security-Policy") != nullptr);
  return 0;
}
