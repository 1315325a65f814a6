/*
 * Turns an Accept-Encoding header into one coding and makes the bytes, the header name and the
 * entity tag that go with it. The Coding value from pick_coding selects the encoder in compress,
 * for a whole body, and in StreamCompressor, for a body fed in pieces. Both share the wrappers Z
 * and Br, whose run appends to the caller's string; the flush mode or operation passed in tells a
 * piece from the end of the stream. names_entity accepts the tags that coded_etag builds, so a new
 * coding has to be added to both.
 */
#include "http/content_coding.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <array>
#include <charconv>
#include <stdexcept>

namespace talvero::http {
namespace {

// Brotli 5 and gzip 6 compress the library's JSON to about a tenth at tens of MB/s: cheap
// enough per request for small answers, and shared answers are compressed once.
constexpr int kBrotliQuality = 5;
constexpr int kBrotliStreamQuality = 4;
constexpr int kGzipLevel = 6;

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Folds ASCII letters only, so the result does not depend on the process locale.
bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The weight of one `coding;q=…` element, 1 when it has none.
double weight_of(std::string_view params) {
  while (!params.empty()) {
    auto semi = params.find(';');
    auto param = trim_ows(params.substr(0, semi));
    params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
    if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
      double q = 0;
      auto value = param.substr(2);
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), q);
      // The number must fill the whole value: "0.5x" or an empty value gives 0, which refuses the
      // coding, and not the default of 1.
      return ec == std::errc() && end == value.data() + value.size() ? q : 0;
    }
  }
  return 1;
}

}  // namespace

// The encoders' states; named, since StreamCompressor::Impl holds them.
namespace coders {

// One deflate stream. zlib's internal state points back to this z_stream, so the object must stay
// where it was built and must not be copied.
struct Z {
  z_stream s{};
  explicit Z(int level) {
    // 16 + 15: a gzip wrapper around a 32 KiB window.
    if (deflateInit2(&s, level, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("deflateInit2 failed");
  }
  ~Z() { deflateEnd(&s); }
  void run(std::string_view in, int flush, std::string& out) {
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    s.avail_in = static_cast<uInt>(in.size());
    std::array<char, 64 * 1024> buffer;
    // A full buffer means zlib may hold more output, so the loop ends only when a call leaves
    // room. With 150,000 compressed bytes to deliver, two passes fill the 65,536-byte buffer and
    // the third takes the last 18,928.
    do {
      s.next_out = reinterpret_cast<Bytef*>(buffer.data());
      s.avail_out = static_cast<uInt>(buffer.size());
      deflate(&s, flush);
      out.append(buffer.data(), buffer.size() - s.avail_out);
    } while (s.avail_out == 0);
  }
};

struct Br {
  BrotliEncoderState* s;
  explicit Br(int quality, size_t size_hint)
      : s(BrotliEncoderCreateInstance(nullptr, nullptr, nullptr)) {
    if (!s) throw std::runtime_error("BrotliEncoderCreateInstance failed");
    BrotliEncoderSetParameter(s, BROTLI_PARAM_QUALITY, static_cast<uint32_t>(quality));
    if (size_hint)
      BrotliEncoderSetParameter(s, BROTLI_PARAM_SIZE_HINT,
                                static_cast<uint32_t>(std::min<size_t>(size_hint, 1u << 30)));
  }
  ~Br() { BrotliEncoderDestroyInstance(s); }
  void run(std::string_view in, BrotliEncoderOperation op, std::string& out) {
    size_t avail_in = in.size();
    auto* next_in = reinterpret_cast<const uint8_t*>(in.data());
    for (;;) {
      // With no output room offered, the encoder keeps its output inside until
      // BrotliEncoderTakeOutput hands it over. That pointer holds only until the encoder is used
      // again, hence the append straight away.
      size_t avail_out = 0;
      if (!BrotliEncoderCompressStream(s, op, &avail_in, &next_in, &avail_out, nullptr, nullptr))
        throw std::runtime_error("brotli compression failed");
      size_t size = 0;
      const uint8_t* produced = BrotliEncoderTakeOutput(s, &size);
      out.append(reinterpret_cast<const char*>(produced), size);
      // Finishing needs the encoder's own word, since closing bytes can still be pending after all
      // input is taken. A piece is done once its input is consumed and no output waits.
      bool done = op == BROTLI_OPERATION_FINISH ? BrotliEncoderIsFinished(s) != 0
                                                : avail_in == 0 && !BrotliEncoderHasMoreOutput(s);
      if (done) return;
    }
  }
};

}  // namespace coders

using coders::Br;
using coders::Z;

Coding pick_coding(std::string_view accept_encoding) {
  double br = -1, gzip = -1, any = -1;  // -1: not named
  while (!accept_encoding.empty()) {
    auto comma = accept_encoding.find(',');
    auto element = trim_ows(accept_encoding.substr(0, comma));
    accept_encoding =
        comma == std::string_view::npos ? std::string_view() : accept_encoding.substr(comma + 1);
    auto semi = element.find(';');
    auto token = trim_ows(element.substr(0, semi));
    double q = semi == std::string_view::npos ? 1 : weight_of(element.substr(semi + 1));
    if (iequal(token, "br"))
      br = q;
    else if (iequal(token, "gzip") || iequal(token, "x-gzip"))
      gzip = q;
    else if (token == "*")
      any = q;
  }
  // The wildcard fills in only codings that were not named, so a refusal stands: for "br;q=0, *"
  // br stays 0 and gzip becomes 1, which gives gzip.
  if (br < 0) br = any;
  if (gzip < 0) gzip = any;
  // The higher weight wins and a tie goes to Brotli: "gzip, br" gives Brotli, "br;q=0.5, gzip"
  // gives gzip.
  if (br > 0 && br >= gzip) return Coding::kBrotli;
  if (gzip > 0) return Coding::kGzip;
  return Coding::kIdentity;
}

std::string_view coding_name(Coding coding) {
  switch (coding) {
    case Coding::kBrotli:
      return "br";
    case Coding::kGzip:
      return "gzip";
    case Coding::kIdentity:
      break;
  }
  return "";
}

bool compressible(std::string_view content_type) {
  // Parameters are cut off before matching, and the entries below are prefixes: "Text/HTML;
  // charset=utf-8" becomes "Text/HTML" and matches "text/".
  auto type = trim_ows(content_type.substr(0, content_type.find(';')));
  for (std::string_view prefix : {"text/", "application/json", "image/tiff", "image/bmp",
                                  "image/svg+xml", "application/javascript"})
    if (type.size() >= prefix.size() && iequal(type.substr(0, prefix.size()), prefix)) return true;
  return false;
}

std::string compress(Coding coding, std::string_view bytes) {
  std::string out;
  if (coding == Coding::kBrotli) {
    Br(kBrotliQuality, bytes.size()).run(bytes, BROTLI_OPERATION_FINISH, out);
  } else if (coding == Coding::kGzip) {
    Z(kGzipLevel).run(bytes, Z_FINISH, out);
  } else {
    out = bytes;
  }
  return out;
}

std::string coded_etag(const std::string& etag, Coding coding) {
  // Without a closing quote there is no place for the suffix, so such a tag comes back unchanged.
  // With Brotli, "abc" in its quotes becomes "abc-br".
  if (coding == Coding::kIdentity || etag.size() < 2 || etag.back() != '"') return etag;
  return etag.substr(0, etag.size() - 1) + "-" + std::string(coding_name(coding)) + "\"";
}

bool names_entity(std::string_view if_none_match, const std::string& etag) {
  return if_none_match == etag || if_none_match == coded_etag(etag, Coding::kBrotli) ||
         if_none_match == coded_etag(etag, Coding::kGzip);
}

// At most one encoder is set. Both stay null for identity, which feed takes as the sign to pass
// pieces through.
struct StreamCompressor::Impl {
  Coding coding;
  std::unique_ptr<Br> br;
  std::unique_ptr<Z> z;
};

StreamCompressor::StreamCompressor(Coding coding) : impl_(std::make_unique<Impl>()) {
  impl_->coding = coding;
  if (coding == Coding::kBrotli) impl_->br = std::make_unique<Br>(kBrotliStreamQuality, 0);
  if (coding == Coding::kGzip) impl_->z = std::make_unique<Z>(kGzipLevel);
}

// Defined here because the header only declares Impl, and unique_ptr needs the complete type to
// delete it.
StreamCompressor::~StreamCompressor() = default;

// Pieces must come in order, with `last` set on the final one only: that call writes the closing
// bytes, such as gzip's checksum and length, and the stream takes no input after it. The final
// piece may be empty.
std::string StreamCompressor::feed(std::string_view piece, bool last) {
  std::string out;
  if (impl_->br)
    impl_->br->run(piece, last ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_PROCESS, out);
  else if (impl_->z)
    impl_->z->run(piece, last ? Z_FINISH : Z_NO_FLUSH, out);
  else
    out = piece;
  return out;
}

}  // namespace talvero::http
