/*
 * Checks path resolution, percent decoding and the full answers of AssetServer against a small
 * in-memory table of compressed files. Each server test builds its files in a local first and then
 * a server over their table; the table is only a span, so that local has to outlive the server.
 * The policy and the nonce are fixed, which lets the tests compare header text exactly.
 */
#include "core/asset_server.h"

#include <gtest/gtest.h>

#include "core/request_path.h"
#include "core/testing/brotli_table.h"

namespace talvero {
namespace {

constexpr char kIndex[] = "<!doctype html><html lang=\"zh-CN\"><div id=\"root\"></div></html>";
constexpr char kCss[] = "body{color:red}";
constexpr char kPng[] = "\x89PNG\r\n\x1a\n....";
constexpr char kWordmark[] = "/assets/talvero-wordmark-BEJ1suBN.png";

// The keys stand in ascending byte order, as the binary search in AssetTable::find needs, and the
// damaged-stream test reaches "/index.html" by its position, 5. A new entry that sorts before it
// shifts that position.
testing::BrotliTable app_files() {
  return testing::BrotliTable({
      {"/assets/index-CDyUjgsu.css", kCss},
      {"/assets/index-DUAMPws3.js", "export {}"},
      {kWordmark, std::string(kPng, sizeof kPng - 1)},
      {"/docs/index.html", "<!doctype html><p>docs</p>"},
      {"/guide.html", "<!doctype html><p>guide</p>"},
      {"/index.html", kIndex},
      {"/noext", "GIF89a......"},
      {"/unknown.bin", "\x01\x02\x03"},
  });
}

// None of the files above carries a nonce placeholder, so the policy an answer sends equals the
// server's own policy and the fixed nonce never shows up.
AssetServer server_for(const AssetTable& table) {
  return AssetServer(table, make_content_policy("https://core.talvero.test"),
                     [] { return std::string("n0nce"); });
}

struct PathCase {
  const char* path;
  const char* served_key;
};

class RequestPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(RequestPaths, ServeTheExpectedAsset) {
  auto files = app_files();
  // The result points to an entry of the table, so files must stay alive while asset is read.
  const auto* asset = resolve_request_path(files.table(), GetParam().path);
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->key, GetParam().served_key);
}

// The cases cover an exact key, one trailing slash removed, escapes decoded with either letter
// case, ".html" appended ("/guide"), "/index.html" appended ("/docs") and, failing all these, the
// index. Paths with ".." are only compared with keys, whether escaped or not, so they match
// nothing and get the index too.
INSTANTIATE_TEST_SUITE_P(
    EveryPathFindsAnAsset, RequestPaths,
    ::testing::Values(PathCase{"/", "/index.html"}, PathCase{"", "/index.html"},
                      PathCase{"/index.html", "/index.html"},
                      PathCase{"/assets/index-CDyUjgsu.css/", "/assets/index-CDyUjgsu.css"},
                      PathCase{"/assets/talvero%2Dwordmark-BEJ1suBN.png", kWordmark},
                      PathCase{"/assets/talvero%2dwordmark-BEJ1suBN.png", kWordmark},
                      PathCase{"/settings", "/index.html"},
                      PathCase{"/settings/deep/link", "/index.html"},
                      PathCase{"/assets/missing-module.js", "/index.html"},
                      PathCase{"/guide", "/guide.html"}, PathCase{"/docs", "/docs/index.html"},
                      PathCase{"/docs/", "/docs/index.html"},
                      // Only one trailing slash goes; the second leaves an unknown path.
                      PathCase{"/assets/index-CDyUjgsu.css//", "/index.html"},
                      PathCase{"/%E0%A4%A", "/index.html"}, PathCase{"/%ff%fe", "/index.html"},
                      PathCase{"/%zz", "/index.html"}, PathCase{"/../../etc/passwd", "/index.html"},
                      PathCase{"/%2e%2e/%2e%2e/etc/passwd", "/index.html"}));

TEST(PercentDecoding, InvalidSequencesBecomeReplacementCharacters) {
  EXPECT_EQ(percent_decode_lossy("/a%20b"), "/a b");
  EXPECT_EQ(percent_decode_lossy("/%E5%B2%9A"), "/岚");
  EXPECT_EQ(percent_decode_lossy("/%ff"), "/\xEF\xBF\xBD");
  // A sequence cut short yields one replacement character for each of its bytes, here two for E5
  // B2, not one for the whole sequence.
  EXPECT_EQ(percent_decode_lossy("/%E5%B2"), "/\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(percent_decode_lossy("/%C0%AF"), "/\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong "/"
  // ED A0 80 would encode the surrogate U+D800, which UTF-8 forbids, so each of the three bytes is
  // replaced.
  EXPECT_EQ(percent_decode_lossy("/%ED%A0%80"), "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // A "%" without two hex digits after it is no escape and stays as written, unlike an escape that
  // decodes to a bad byte.
  EXPECT_EQ(percent_decode_lossy("/100%"), "/100%");
  EXPECT_EQ(percent_decode_lossy("/%4"), "/%4");
  EXPECT_EQ(percent_decode_lossy("/%g0"), "/%g0");
}

TEST(AssetServer, UnknownPathsAnswerTheIndexAsHtmlWithThePolicy) {
  auto files = app_files();
  auto server = server_for(files.table());
  // The missing module lies under "/assets/" yet must come back as "no-cache": the header follows
  // the file served, not the path asked for, otherwise the index would be cached under that
  // address.
  for (const char* path : {"/settings", "/assets/missing-module.js", "/"}) {
    SCOPED_TRACE(path);
    auto response = server.answer(path);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.content_type, "text/html");
    EXPECT_EQ(response.body, kIndex);
    // Stops the test here when the header is absent, since the next line dereferences the pointer.
    ASSERT_NE(response.header("Content-Security-Policy"), nullptr);
    EXPECT_EQ(*response.header("Content-Security-Policy"), server.policy().text());
    EXPECT_EQ(*response.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(*response.header("Cache-Control"), "no-cache");
  }
}

TEST(AssetServer, ContentTypesByExtensionThenByContent) {
  auto files = app_files();
  auto server = server_for(files.table());
  struct Case {
    const char* path;
    const char* type;
  };
  // "/noext" has no extension and is typed by its GIF89a prefix; "/unknown.bin" has an extension
  // outside the list and bytes 01 02 03 that match no signature, so it gets the generic type.
  for (auto [path, type] :
       {Case{"/assets/index-CDyUjgsu.css", "text/css"},
        Case{"/assets/index-DUAMPws3.js", "text/javascript"}, Case{kWordmark, "image/png"},
        Case{"/noext", "image/gif"}, Case{"/unknown.bin", "application/octet-stream"}}) {
    SCOPED_TRACE(path);
    auto response = server.answer(path);
    EXPECT_EQ(response.content_type, type);
    // The policy accompanies HTML only; the nosniff header goes with these types as well.
    EXPECT_EQ(response.header("Content-Security-Policy"), nullptr);
    EXPECT_EQ(*response.header("X-Content-Type-Options"), "nosniff");
  }
  EXPECT_EQ(server.answer("/assets/index-CDyUjgsu.css").body, kCss);
  EXPECT_EQ(*server.answer(kWordmark).header("Cache-Control"),
            "public, max-age=31536000, immutable");
}

// Without "/index.html" the fallback has nothing to serve, so unknown paths become 404 while a key
// that exists still answers 200.
TEST(AssetServer, TableWithoutIndexAnswersNotFound) {
  testing::BrotliTable files({{"/assets/app.js", "export {}"}});
  auto server = server_for(files.table());
  EXPECT_EQ(server.answer("/").status, 404);
  EXPECT_EQ(server.answer("/settings").status, 404);
  EXPECT_EQ(server.answer("/assets/app.js").status, 200);
}

TEST(AssetServer, DamagedStreamIsAServerErrorNotGarbage) {
  auto files = app_files();
  auto& index = files.entries()[5];
  ASSERT_EQ(index.key, "/index.html");
  index.size += 1;  // declared size no longer matches the stream
  // The stream itself still decodes, but yields one byte less than the declared size, so
  // decompress returns nothing and the answer is 500.
  EXPECT_EQ(server_for(files.table()).answer("/").status, 500);
}

// Query and fragment are cut off and an address without a path gives "/". Escapes stay as they
// are, because decoding happens later, when the path is resolved.
TEST(AssetServer, RequestPathOfAnAddress) {
  EXPECT_EQ(request_path_of("talvero://localhost/assets/a.js?v=1#x"), "/assets/a.js");
  EXPECT_EQ(request_path_of("talvero://localhost"), "/");
  EXPECT_EQ(request_path_of("talvero://localhost/"), "/");
  EXPECT_EQ(request_path_of("talvero://localhost/a%2Db"), "/a%2Db");
}

}  // namespace
}  // namespace talvero
