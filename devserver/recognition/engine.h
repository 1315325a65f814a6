// The recognition engine: finds catalogue pictures in a customer's photo. It knows pictures by
// opaque keys and nothing of HTTP, SQL or records, so a production server can link it as it is.
// OpenCV and FAISS stay behind this header.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace talvero::recognition {

// A rectangle on a photo in fractions of its width and height, origin top left.
struct Box {
  double x = 0, y = 0, width = 1, height = 1;
};

enum class Mode { kAuto, kWhole, kManual };

inline constexpr size_t kMaxRegions = 6;
inline constexpr size_t kMaxCandidates = 5;
// Decompression bombs are refused by their header before any pixel is decoded.
inline constexpr uint64_t kMaxPhotoPixels = 50'000'000;
// Similarity (0..100) from which a candidate counts as a match.
inline constexpr double kMatchThreshold = 50;

enum class PhotoError { kUndecodable, kTooManyPixels };

// A picture decoded for the catalogue's own use (previews made on import): 8-bit RGB rows, its
// long side reduced to at most `max_long_side`. Refuses what a search refuses, and says why.
struct DecodedPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool damaged = false;  // a JPEG cut short or corrupt, decoded only in part
};
std::variant<DecodedPicture, PhotoError> decode_picture(std::string_view bytes, int max_long_side);

// Describes a catalogue picture (JPEG, PNG or WebP): its keypoints, colour, grain and surface, the
// part that is computed once per picture and persisted by the caller. nullopt when it cannot be
// decoded.
std::optional<std::string> describe_picture(std::string_view bytes);
// Every description starts with this tag; one without it was written by an earlier version
// and must be described again.
inline constexpr std::string_view kDescriptionTag = "TRD5";

// A pretrained image embedding (a DINOv2 vision transformer from the model hub, run on the
// CPU): what a picture or a region looks like as a whole, so that a surface with few keypoints,
// a small panel or a photo in another light still finds its pattern. Optional: without it the
// engine ranks by keypoints, texture words, colour and grain alone.
class Embedder {
 public:
  ~Embedder();
  // From a folder holding the model's config.json and model.safetensors (as the model hub
  // ships them); a one-line reason when it is missing, cut short or of another network.
  static std::variant<std::shared_ptr<const Embedder>, std::string> load(const std::string& folder);
  // Names the network and its weights, so that embeddings made with others are made again.
  const std::string& model() const;
  // The embedding of a catalogue picture (JPEG, PNG or WebP) as the caller persists it;
  // nullopt when it cannot be decoded.
  std::optional<std::string> embed_picture(std::string_view bytes) const;

  struct Impl;
  const Impl& impl() const { return *impl_; }
  explicit Embedder(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

// The texture words that pictures are summarised in, trained from catalogue pictures.
class Vocabulary {
 public:
  ~Vocabulary();
  // From described pictures sampled from a catalogue of `catalogue` pictures, whose size sets
  // how finely its keypoints are listed; nullptr when they hold too few keypoints.
  static std::shared_ptr<const Vocabulary> train(const std::vector<std::string>& sample,
                                                 size_t catalogue);
  // How many pictures of a catalogue of `pictures` to train a vocabulary for it from.
  static size_t training_sample(size_t pictures);
  // False once a catalogue has grown to merit twice the keypoint lists this one has.
  bool fits(size_t pictures) const;
  static std::shared_ptr<const Vocabulary> load(std::string_view bytes);
  std::string save() const;
  // The compact summary (texture words and colour) that every search compares against.
  std::string summarize(std::string_view description) const;

  struct Impl;
  const Impl& impl() const { return *impl_; }
  explicit Vocabulary(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

// One indexed picture.
struct IndexEntry {
  std::string key;
  std::string summary;
  std::string embedding{};  // from Embedder::embed_picture; empty without one
};

// The pictures to index, one per call until none is left, so that a large catalogue's
// summaries are never all in memory together.
using EntrySource = std::function<std::optional<IndexEntry>()>;
// Takes the entries of a vector in order, moving each out.
EntrySource each_of(std::vector<IndexEntry>& entries);

// Fetches a picture's description by key, for geometric verification (the caller caches them).
using DescriptionSource = std::function<std::shared_ptr<const std::string>(const std::string& key)>;

// An immutable, searchable set of pictures. Searches may run on several threads at once.
class CatalogueIndex {
 public:
  // At most `count` entries are taken. With an embedder, entries are also shortlisted and
  // ranked by their embeddings (made by that embedder; others are ignored).
  CatalogueIndex(std::shared_ptr<const Vocabulary> vocabulary, size_t count,
                 const EntrySource& entries, DescriptionSource descriptions,
                 std::shared_ptr<const Embedder> embedder = nullptr);
  ~CatalogueIndex();
  size_t size() const;
  const std::string& key(size_t entry) const;
  const Vocabulary& vocabulary() const;

  struct Impl;
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

struct Match {
  size_t entry = 0;
  double similarity = 0;  // 0..100, calibrated so that kMatchThreshold separates matches
  // The evidence behind it: texture-word, surface and embedding cosines, how much of the region
  // looks like the picture patch by patch, colour and grain distances, keypoint votes, verified
  // keypoints.
  double texture = 0, surface = 0, embedding = 0, patches = 0, colour = 0, grain = 0, votes = 0;
  int inliers = 0;
  std::optional<Box> placed;  // where a verified picture's outline lies in the photo
};

struct RegionResult {
  Box box;
  std::vector<Match> matches;  // best first, at most kMaxCandidates
};

struct SearchRequest {
  std::string_view photo;
  Mode mode = Mode::kWhole;
  std::vector<Box> frames;  // manual mode
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

struct SearchResult {
  std::optional<PhotoError> error;
  bool timed_out = false;
  std::vector<RegionResult> regions;
};

SearchResult search(const CatalogueIndex& index, const SearchRequest& request);

// Runs the feature and region code once, so the first customer's search does not pay for the
// libraries' start-up (thread pools, dispatch tables: a few hundred milliseconds).
void warm_up();

}  // namespace talvero::recognition
