/*
 * Checks compression of answers at three levels: the choice of a coding from Accept-Encoding, the
 * compressors alone, and whole answers of a running server. The decoders call the Brotli and zlib
 * libraries directly, so the compressors are measured against independent readers. A stream that
 * is broken or cut short decodes to a marker text, which then fails the comparison with the
 * expected bytes.
 */
#include <brotli/decode.h>
#include <zlib.h>

#include "http/content_coding.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

using http::Coding;

std::string brotli_decoded(const std::string& bytes) {
  std::string out;
  auto* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  size_t avail_in = bytes.size();
  auto* next_in = reinterpret_cast<const uint8_t*>(bytes.data());
  BrotliDecoderResult result;
  // The whole input is handed over at once, so the loop goes on only while the buffer is too small
  // for the output. A request for more input means the stream was cut short; it ends the loop and
  // gives the marker.
  do {
    uint8_t buffer[65536];
    size_t avail_out = sizeof buffer;
    uint8_t* next_out = buffer;
    result =
        BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - avail_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  return result == BROTLI_DECODER_RESULT_SUCCESS ? out : "(not Brotli)";
}

std::string gzip_decoded(const std::string& bytes) {
  z_stream s{};
  // 15 is the largest window and 16 added to it accepts the gzip wrapper only, so a bare zlib
  // stream fails here.
  inflateInit2(&s, 16 + 15);
  // zlib declares its input pointer without const, but inflate does not write through it.
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  s.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  int rc;
  // Z_OK means progress without the end of the stream. For input cut short, inflate comes to a
  // call without progress and returns Z_BUF_ERROR, so the loop ends there too.
  do {
    char buffer[65536];
    s.next_out = reinterpret_cast<Bytef*>(buffer);
    s.avail_out = sizeof buffer;
    rc = inflate(&s, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - s.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&s);
  return rc == Z_STREAM_END ? out : "(not gzip)";
}

std::string decoded(const HttpResult& r) {
  auto coding = r.header("Content-Encoding");
  if (coding == "br") return brotli_decoded(r.body);
  if (coding == "gzip") return gzip_decoded(r.body);
  return r.body;
}

TEST(ContentCoding, PicksWhatTheClientTakes) {
  struct Case {
    std::string accept;
    Coding want;
  };
  // The higher weight wins and Brotli wins a tie. A star stands for the codings not named: in
  // "gzip;q=0, *" it still admits Brotli. Codings the server does not offer fall back to identity.
  for (auto& c : std::vector<Case>{
           {"", Coding::kIdentity},
           {"gzip, deflate, br", Coding::kBrotli},  // a browser's
           {"gzip", Coding::kGzip},
           {"GZip;q=0.5", Coding::kGzip},
           {"x-gzip", Coding::kGzip},
           {"br;q=0, gzip", Coding::kGzip},
           {"br;q=0.2, gzip;q=0.8", Coding::kGzip},
           {"br; q=1.0 , gzip;q=0.8", Coding::kBrotli},
           {"*", Coding::kBrotli},
           {"*;q=0", Coding::kIdentity},
           {"gzip;q=0, *", Coding::kBrotli},
           {"identity", Coding::kIdentity},
           {"deflate, zstd", Coding::kIdentity},
           {"br;q=x", Coding::kIdentity},  // an unreadable weight refuses
       })
    EXPECT_EQ(http::pick_coding(c.accept), c.want) << c.accept;
}

TEST(ContentCoding, WholeAndStreamedFormsDecodeToTheBytes) {
  std::string bytes;
  // Gives 448,890 bytes, several times the decoders' 64 KiB buffer, so their loops run more than
  // once.
  for (int i = 0; i < 20000; ++i) bytes += "{\"code\":\"TV-GC-" + std::to_string(i) + "\"},";
  EXPECT_EQ(brotli_decoded(http::compress(Coding::kBrotli, bytes)), bytes);
  EXPECT_EQ(gzip_decoded(http::compress(Coding::kGzip, bytes)), bytes);
  for (Coding coding : {Coding::kBrotli, Coding::kGzip}) {
    // The pieces are 7000 bytes, the last one 890: at 448,000 the sum 455,000 passes the size and
    // the final flag is set. Without that flag the stream would have no end and decode to the
    // marker.
    http::StreamCompressor stream(coding);
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += 7000)
      out += stream.feed(std::string_view(bytes).substr(at, 7000), at + 7000 >= bytes.size());
    EXPECT_EQ(coding == Coding::kBrotli ? brotli_decoded(out) : gzip_decoded(out), bytes);
  }
}

class Compression : public ServerTest {
 protected:
  std::string token_ = sign_up("13877770000");

  // Path of the first original whose name ends in .tif, or "" when there is none, which callers
  // must check. The first seven characters are cut because the test client takes paths without the
  // "/api/v1" prefix.
  std::string tiff_original() {
    Json lib = library();
    for (const auto& it : lib["items"])
      for (const auto& o : it.value("originals", Json::array()))
        if (o["name"].get<std::string>().ends_with(".tif"))
          return o["url"].get<std::string>().substr(7);
    return "";
  }
};

// Every route that answers text or an uncompressed picture: compressed as the request allows,
// decoding to the identity answer, and marked as varying with Accept-Encoding either way.
TEST_F(Compression, AnswersDecodeToTheIdentityAnswer) {
  std::string tiff = tiff_original();
  ASSERT_FALSE(tiff.empty());
  struct Case {
    std::string path, accept, coding;
  };
  for (auto& c : std::vector<Case>{
           {"/catalog/library", "gzip, deflate, br", "br"},
           {"/catalog/library", "gzip", "gzip"},
           {"/catalog/library", "", ""},
           {"/catalog/library?search=tv-mf", "br", "br"},
           {"/catalog/library?search=tv-mf", "br;q=0, gzip", "gzip"},
           {"/catalog/steel-reference", "br", "br"},
           {"/media/spaces", "gzip", "gzip"},
           {tiff, "br", "br"},  // streamed in chunks
           {tiff, "gzip", "gzip"},
           {tiff, "identity", ""},
       }) {
    // The reference answer is asked for without Accept-Encoding; the same path must give the same
    // body both times.
    auto identity = http_.get(c.path, token_);
    Headers headers;
    // An empty `accept` stands for a request without the header, not for an empty header.
    if (!c.accept.empty()) headers.emplace_back("Accept-Encoding", c.accept);
    auto r = http_.get(c.path, token_, headers);
    SCOPED_TRACE(c.path + " / " + c.accept);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Encoding"), c.coding);
    // Vary may be sent more than once, so each of its values is looked at.
    auto vary = r.headers.equal_range("Vary");
    EXPECT_TRUE(std::any_of(vary.first, vary.second,
                            [](auto& h) { return h.second == "Accept-Encoding"; }));
    EXPECT_FALSE(identity.has_header("Content-Encoding"));
    if (!c.coding.empty()) {
      // Under half the size shows that the body really shrank and was not just labelled as coded.
      EXPECT_LT(r.body.size(), identity.body.size() / 2);
    }
    EXPECT_EQ(decoded(r), identity.body);
  }
}

// Ranges are of the identity bytes; pictures already compressed and small answers go as they
// are; a compressed file's tag differs from the identity one and still revalidates.
TEST_F(Compression, RangesJpegsAndSmallAnswersAreNotCompressed) {
  std::string tiff = tiff_original();
  auto whole = http_.get(tiff, token_).body;
  auto range =
      http_.get(tiff, token_, {{"Accept-Encoding", "br, gzip"}, {"Range", "bytes=100-199"}});
  EXPECT_EQ(range.status, 206);
  EXPECT_FALSE(range.has_header("Content-Encoding"));
  // Both ends of a byte range count, so 100-199 is 100 bytes starting at offset 100.
  EXPECT_EQ(range.body, whole.substr(100, 100));

  std::string preview = library()["items"][0]["thumbnail"].get<std::string>().substr(7);
  auto jpeg = http_.get(preview, "", {{"Accept-Encoding", "br"}});
  EXPECT_EQ(jpeg.header("Content-Type"), "image/jpeg");
  EXPECT_FALSE(jpeg.has_header("Content-Encoding"));

  auto small = http_.get("/catalog/library/material-000000000000000000000000", "",
                         {{"Accept-Encoding", "br"}});
  EXPECT_EQ(small.status, 404);
  EXPECT_FALSE(small.has_header("Content-Encoding"));

  auto coded = http_.get(tiff, token_, {{"Accept-Encoding", "br"}});
  auto tag = coded.header("ETag");
  // Two forms under one tag would let a cache answer with bytes in the wrong coding.
  EXPECT_NE(tag, http_.get(tiff, token_).header("ETag"));
  EXPECT_EQ(http_.get(tiff, token_, {{"Accept-Encoding", "br"}, {"If-None-Match", tag}}).status,
            304);
}

}  // namespace
}  // namespace talvero::test
