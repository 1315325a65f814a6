/*
 * Fetches catalogue pictures over HTTP and checks who may see them, which headers they carry and
 * whether the bytes match the catalogue's records. Previews and sheets are open to anyone, while
 * originals need a customer's token. Tests take their URLs from the library listing and strip the
 * prefix before requesting them. The last test hides a pattern through the staff console and
 * checks that its pictures disappear with it.
 */
#include "core/ids.h"
#include "staff/console.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

class Pictures : public ServerTest {
 protected:
  // Returns the first pattern that has originals, or null when the library has none; the result
  // must be an object before it is indexed.
  Json with_originals() {
    Json lib = library();
    for (const auto& it : lib["items"])
      if (it.contains("originals")) return it;
    return nullptr;
  }
  // The prefix is seven characters long, so "/api/v1/media/x" becomes "/media/x". The URL must
  // start with it, as nothing here checks that.
  static std::string api(const std::string& url) { return url.substr(7); }  // drop "/api/v1"
};

TEST_F(Pictures, PreviewAndHdArePublicJpegsWithCachingHeaders) {
  auto item = library()["items"][0];
  auto r = http_.get(api(item["thumbnail"]));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type"), "image/jpeg");
  // FF D8 are the two bytes that open every JPEG file.
  EXPECT_EQ(r.body.substr(0, 2), "\xff\xd8");
  // The ETag is the quoted SHA-256 of the body, so it changes exactly when the bytes do, and
  // sending it back must give 304.
  EXPECT_EQ(r.header("ETag"), "\"" + sha256_hex(r.body) + "\"");
  EXPECT_NE(r.header("Cache-Control"), "");
  auto again = http_.get(api(item["thumbnail"]), "", {{"If-None-Match", r.header("ETag")}});
  EXPECT_EQ(again.status, 304);
  EXPECT_EQ(http_.get(api(item["fullSheetImage"])).status, 200);
}

TEST_F(Pictures, OriginalsNeedATokenAndMatchTheirRecord) {
  auto item = with_originals();
  ASSERT_TRUE(item.is_object());
  const auto& original = item["originals"][0];
  auto anonymous = http_.get(api(original["url"]));
  EXPECT_EQ(anonymous.status, 401);
  EXPECT_EQ(anonymous.json()["message"], "请先登录（本地测试账号）");

  std::string token = sign_up("13811112222");
  auto r = http_.get(api(original["url"]), token);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(static_cast<int64_t>(r.body.size()), original["bytes"].get<int64_t>());
  EXPECT_EQ(sha256_hex(r.body), original["sha256"]);
  EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
  EXPECT_NE(r.header("Content-Disposition").find(original["name"].get<std::string>()),
            std::string::npos);

  std::string base = api(original["url"]);
  // Changes the last character of a working URL. The token is sent, so the 404 is about the
  // missing original and not about the login.
  EXPECT_EQ(http_.get(base.substr(0, base.size() - 1) + "9", token).status, 404);
}

TEST_F(Pictures, EveryOriginalOfTheCatalogueMatchesItsSizeAndDigest) {
  std::string token = sign_up("13811113333");
  int checked = 0;
  Json lib = library();
  for (const auto& it : lib["items"])
    for (const auto& o : it.value("originals", Json::array())) {
      auto r = http_.get(api(o["url"]), token);
      ASSERT_EQ(r.status, 200);
      EXPECT_EQ(r.body.size(), o["bytes"].get<size_t>());
      EXPECT_EQ(sha256_hex(r.body), o["sha256"]);
      ++checked;
    }
  // Guards against an empty pass: with no originals listed, the loops above would check nothing
  // and still succeed.
  EXPECT_GE(checked, 10);
}

TEST_F(Pictures, RangesServeTheRequestedBytes) {
  auto original = with_originals()["originals"][0];
  std::string token = sign_up("13811114444");
  auto whole = http_.get(api(original["url"]), token).body;
  auto part = http_.get(api(original["url"]), token, {{"Range", "bytes=100-199"}});
  EXPECT_EQ(part.status, 206);
  // Both ends of a range are inclusive, so 100-199 is 100 bytes; "-10" below asks for the last ten
  // bytes.
  EXPECT_EQ(part.body, whole.substr(100, 100));
  EXPECT_EQ(part.header("Content-Range"), "bytes 100-199/" + std::to_string(whole.size()));
  auto tail = http_.get(api(original["url"]), token, {{"Range", "bytes=-10"}});
  EXPECT_EQ(tail.body, whole.substr(whole.size() - 10));
}

TEST_F(Pictures, MalformedAndUnknownPicturePathsAre404) {
  std::string id = first_pattern_id();
  // Covers an index past the pattern's pictures, an unknown kind, a negative index, ids and
  // digests of the wrong form, and ones of the right form that name nothing. Each must give 404
  // and not a server error.
  for (std::string path :
       std::vector<std::string>{"/catalog/materials/" + id + "/assets/preview/7",
                                "/catalog/materials/" + id + "/assets/secret/0",
                                "/catalog/materials/" + id + "/assets/preview/-1",
                                "/catalog/materials/material-XYZ/assets/preview/0",
                                "/catalog/materials/material-000000000000000000000000/assets/hd/0",
                                "/media/assets/" + std::string(64, '0'), "/media/assets/abc"})
    EXPECT_EQ(http_.get(path).status, 404) << path;
}

TEST_F(Pictures, AnOriginalIsNotPublicThroughTheMediaPath) {
  auto original = with_originals()["originals"][0];
  // Knowing an original's digest must not be enough to fetch it without logging in.
  EXPECT_EQ(http_.get("/media/assets/" + original["sha256"].get<std::string>()).status, 404);
}

TEST_F(Pictures, AHiddenPatternsDetailPicturesOriginalsAndMediaAnswer404) {
  // TV-MF-102 has an original and appears in no application space.
  Json lib = library(), item;
  for (const auto& it : lib["items"])
    if (it["code"] == "TV-MF-102") item = it;
  std::string id = item["id"];
  std::string token = sign_up("13811115555");
  auto media = http_.get("/media/products/" + id).json();
  // The render's URL has to be read before the pattern is hidden, because the media listing itself
  // answers 404 afterwards.
  std::string render = media["categories"][1]["items"][0]["url"];

  std::ostringstream out, err;
  ASSERT_EQ(staff::run_command(server_.app(), {"hide-pattern", id}, out, err), 0) << err.str();
  EXPECT_EQ(http_.get("/catalog/library/" + id).status, 404);
  EXPECT_EQ(http_.get("/media/products/" + id).status, 404);
  EXPECT_EQ(http_.get(api(item["thumbnail"])).status, 404);
  EXPECT_EQ(http_.get(api(item["originals"][0]["url"]), token).status, 404);
  EXPECT_EQ(http_.get(api(render)).status, 404);
  // Exactly one pattern has left the listing, so hiding it did not take others along.
  EXPECT_EQ(library()["items"].size() + 1, lib["items"].size());

  // Hiding can be undone: the same id answers again.
  ASSERT_EQ(staff::run_command(server_.app(), {"show-pattern", id}, out, err), 0);
  EXPECT_EQ(http_.get("/catalog/library/" + id).status, 200);
}

}  // namespace
}  // namespace talvero::test
