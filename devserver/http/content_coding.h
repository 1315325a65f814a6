// Compression of answers on the wire: which coding a request takes (Brotli, else gzip), which
// answers gain from it, and the compressors, whole and streamed. Ranges are always of the
// identity bytes, so a compressed answer is never a range.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace talvero::http {

enum class Coding { kIdentity, kGzip, kBrotli };

// The coding for an `Accept-Encoding` header: Brotli when the client takes it, else gzip, else
// none. "q=0" refuses a coding; "*" stands for every coding not named.
Coding pick_coding(std::string_view accept_encoding);
// The `Content-Encoding` value: "br", "gzip" (empty for identity).
std::string_view coding_name(Coding coding);
// Text, JSON and pictures stored uncompressed (TIFF, BMP, SVG); not JPEG, PNG, WebP, GIF or
// other already compressed formats.
bool compressible(std::string_view content_type);
// Answers shorter than this go as they are: compression would save less than a packet.
inline constexpr size_t kMinCompressed = 1024;

std::string compress(Coding coding, std::string_view bytes);

// The ETag of a compressed form: the entity's tag with the coding added inside the quotes,
// since its bytes differ from the identity form's.
std::string coded_etag(const std::string& etag, Coding coding);
// Whether an If-None-Match value names this entity in any of its forms.
bool names_entity(std::string_view if_none_match, const std::string& etag);

// Compresses a file piece by piece as it is sent.
class StreamCompressor {
 public:
  explicit StreamCompressor(Coding coding);
  ~StreamCompressor();
  StreamCompressor(const StreamCompressor&) = delete;
  StreamCompressor& operator=(const StreamCompressor&) = delete;

  // The compressed bytes that `piece` gives (possibly none yet); `last` ends the stream.
  std::string feed(std::string_view piece, bool last);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvero::http
