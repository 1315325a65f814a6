// Range requests and HEAD on files: one range at most, never an answer larger than the file,
// and a Content-Range that matches what is sent.
#include "http/byte_range.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

// Feeds header texts straight to answer_range for a file of 1000 bytes and compares status,
// offset, length and Content-Range.
TEST(ByteRange, AnswersOneSatisfiableRangeTheWholeFileOr416) {
  struct Case {
    std::string header;
    int status;
    uint64_t offset, length;
    std::string content_range;
  };
  // Length is last minus first plus one, so 0-99 gives 100 bytes. An end past the file is cut to
  // 999, and a suffix longer than the file means all of it. A start at or past 1000, or a suffix
  // of 0, cannot be met and gives 416. The numbers with 23 digits do not fit in 64 bits and must
  // still count as very large instead of wrapping round to a small value.
  for (const auto& c : std::vector<Case>{
           {"", 200, 0, 1000, ""},
           {"bytes=0-99", 206, 0, 100, "bytes 0-99/1000"},
           {"BYTES = 990-", 206, 990, 10, "bytes 990-999/1000"},
           {"bytes=-10", 206, 990, 10, "bytes 990-999/1000"},
           {"bytes=-5000", 206, 0, 1000, "bytes 0-999/1000"},
           {"bytes=500-99999999999999999999999", 206, 500, 500, "bytes 500-999/1000"},
           {"bytes=1000-", 416, 0, 0, "bytes */1000"},
           {"bytes=99999999999999999999999-", 416, 0, 0, "bytes */1000"},
           {"bytes=-0", 416, 0, 0, "bytes */1000"},
           // Ignored: several ranges, a backwards range, another unit, no numbers.
           {"bytes=0-9,0-9,0-9", 200, 0, 1000, ""},
           {"bytes=5-1", 200, 0, 1000, ""},
           {"items=0-9", 200, 0, 1000, ""},
           {"bytes=abc", 200, 0, 1000, ""},
           {"bytes=1-2-3", 200, 0, 1000, ""},
       }) {
    auto a = http::answer_range(c.header, 1000);
    EXPECT_EQ(a.status, c.status) << c.header;
    EXPECT_EQ(a.offset, c.offset) << c.header;
    EXPECT_EQ(a.length, c.length) << c.header;
    EXPECT_EQ(a.content_range, c.content_range) << c.header;
  }
}

class Ranges : public ServerTest {
 protected:
  // Skips the seven characters of "/api/v1", as http_ takes paths without it. The three members
  // depend on each other in this order: the path, the bytes fetched from it, and their number as
  // text.
  std::string preview_ = library()["items"][0]["thumbnail"].get<std::string>().substr(7);
  std::string whole_ = http_.get(preview_).body;
  std::string size_ = std::to_string(whole_.size());
};

TEST_F(Ranges, ManyCopiesOfARangeAnswerTheFileOnce) {
  std::string header = "bytes=0-10";
  // Makes 801 ranges of 11 bytes each. Serving them one by one would repeat the same bytes over
  // and over; a header with several ranges is ignored instead, and the whole file is sent once.
  for (int i = 0; i < 800; ++i) header += ",0-10";
  auto r = http_.get(preview_, "", {{"Range", header}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, whole_);
  EXPECT_FALSE(r.has_header("Content-Range"));
}

TEST_F(Ranges, ARangePastTheEndIs416WithTheSize) {
  // Offsets start at 0, so the file's size is the first offset past its end.
  auto r = http_.get(preview_, "", {{"Range", "bytes=" + size_ + "-"}});
  EXPECT_EQ(r.status, 416);
  EXPECT_EQ(r.header("Content-Range"), "bytes */" + size_);
  // The length must describe the error's own body and not the file, or the client would misread
  // where the next answer on this connection begins.
  EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
  // The connection serves on.
  EXPECT_EQ(http_.get(preview_).body, whole_);
}

TEST_F(Ranges, ARangeIsServedOnlyForTheVersionNamedByIfRange) {
  auto etag = http_.get(preview_).header("ETag");
  // If-Range asks for the part only while the client's copy is still current. With the current
  // ETag the last five bytes come back; with a stale one the whole file does, because a part of
  // the new version would not fit an old copy.
  auto same = http_.get(preview_, "", {{"Range", "bytes=-5"}, {"If-Range", etag}});
  EXPECT_EQ(same.status, 206);
  EXPECT_EQ(same.body, whole_.substr(whole_.size() - 5));
  auto other = http_.get(preview_, "", {{"Range", "bytes=-5"}, {"If-Range", "\"old\""}});
  EXPECT_EQ(other.status, 200);
  EXPECT_EQ(other.body, whole_);
}

TEST_F(Ranges, HeadAnswersTheHeadersOfGetWithoutTheBody) {
  auto get = http_.get(preview_);
  auto head = http_.send("HEAD", preview_, "");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  for (auto name : {"Content-Length", "Content-Type", "ETag", "Accept-Ranges", "Cache-Control"})
    EXPECT_EQ(head.header(name), get.header(name)) << name;
  auto part = http_.send("HEAD", preview_, "", "", {{"Range", "bytes=0-9"}});
  EXPECT_EQ(part.status, 206);
  // The range 0-9 is ten bytes, and the header states that length although HEAD sends none of
  // them.
  EXPECT_EQ(part.header("Content-Length"), "10");
  auto health = http_.send("HEAD", "/health", "");
  EXPECT_EQ(health.status, 200);
  // HEAD also works on a plain JSON endpoint, with the length that GET's body would have.
  EXPECT_EQ(health.header("Content-Length"), std::to_string(http_.get("/health").body.size()));
  // The keep-alive connection is still in step after answers without bodies.
  EXPECT_EQ(http_.get("/health").json()["ok"], true);
}

}  // namespace
}  // namespace talvero::test
