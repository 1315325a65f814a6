// The recognition engine on a small catalogue of generated surfaces and photos made from them:
// a sheet seen at an angle, in uneven light, cropped, beside clutter.
#include <gtest/gtest.h>

#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <set>
#include <tuple>

#include "recognition/engine.h"
#include "seed/demo_catalog.h"
#include "seed/texgen.h"
#include "tests/model_fixture.h"

// OpenCV's worker threads keep per-thread buffers until the process ends: LeakSanitizer reports
// them from inside libopencv_core, not from this project's code.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer finds this hook by its C name, hence extern "C" and a place outside the
  // namespaces.
  return "leak:libopencv_core.so\n";
}

namespace talvero::recognition {
namespace {

using seed::Family;
using seed::TextureSpec;

cv::Mat surface(const TextureSpec& spec, int w = 360, int h = 480) {
  auto im = seed::render_texture(spec, w, h);
  // rgb only borrows the pixels of im, which end with this function; cvtColor gives bgr memory of
  // its own, and the swap matches the channel order OpenCV's encoders expect.
  cv::Mat rgb(im.h, im.w, CV_8UC3, im.px.data()), bgr;
  cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
  return bgr;
}

// The extension picks the codec: the default JPEG loses a little, as a phone's picture does, while
// ".png" keeps the pixels exact.
std::string encode(const cv::Mat& m, const std::string& ext = ".jpg") {
  std::vector<uchar> out;
  cv::imencode(ext, m, out);
  return {out.begin(), out.end()};
}

// The sheet at an angle on a plain wall, warmer light on one side, as a phone would take it.
cv::Mat photo_of(const cv::Mat& sheet, cv::Size size, cv::Rect2f where, float warm = 1.1f) {
  cv::Mat photo(size, CV_8UC3, cv::Scalar(120, 125, 130));
  // Clockwise from the top left; dst must list its corners in the same order, or the sheet comes
  // out twisted.
  std::vector<cv::Point2f> src{{0, 0},
                               {float(sheet.cols), 0},
                               {float(sheet.cols), float(sheet.rows)},
                               {0, float(sheet.rows)}};
  // `where` is in fractions of the photo. For {0.2, 0.1, 0.6, 0.8} in 1200 x 900, x is 240, y is
  // 90 and w and h are both 720, so the corners land at (326.4, 90), (960, 133.2), (888, 810) and
  // (240, 752.4).
  float x = where.x * size.width, y = where.y * size.height;
  float w = where.width * size.width, h = where.height * size.height;
  std::vector<cv::Point2f> dst{
      {x + 0.12f * w, y}, {x + w, y + 0.06f * h}, {x + 0.9f * w, y + h}, {x, y + 0.92f * h}};
  cv::Mat warped, mask;
  cv::Mat hmat = cv::getPerspectiveTransform(src, dst);
  cv::warpPerspective(sheet, warped, hmat, size);
  // A white sheet warped by the same matrix marks the pixels the real one covers. Copying through
  // it keeps the wall elsewhere, where the warped picture is black.
  cv::warpPerspective(cv::Mat(sheet.size(), CV_8U, cv::Scalar(255)), mask, hmat, size);
  warped.copyTo(photo, mask);
  cv::Mat f;
  photo.convertTo(f, CV_32FC3);
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) {
      // Brightness grows from 0.8 at the left edge to almost 1.15 at the right, while the tint is
      // the same in every column. Channels are BGR, so blue is divided and red multiplied: with
      // warm 1.1, a wall pixel (120, 125, 130) in column 0 becomes about (87, 100, 114). Working
      // in floats means rounding and clamping happen once, in the last convertTo.
      float light = 0.8f + 0.35f * c / f.cols;
      auto& p = f.at<cv::Vec3f>(r, c);
      p = cv::Vec3f(p[0] / warm, p[1], p[2] * warm) * light;
    }
  f.convertTo(photo, CV_8UC3);
  return photo;
}

const TextureSpec kGreyStone{Family::kStone, 11, {0.7f, 0.67f, 0.63f}, {0.3f, 0.28f, 0.26f}, 4, 20};
// The same grain in another colourway.
const TextureSpec kGreenStone{Family::kStone,       11, {0.45f, 0.62f, 0.5f},
                              {0.18f, 0.3f, 0.22f}, 4,  20};
const TextureSpec kTravertine{Family::kTravertine,  12, {0.86f, 0.8f, 0.7f},
                              {0.5f, 0.42f, 0.32f}, 9,  0};
const TextureSpec kSandstone{Family::kSandstone,  13, {0.8f, 0.7f, 0.55f},
                             {0.5f, 0.4f, 0.28f}, 6,  0};
const TextureSpec kSlate{Family::kStone, 14, {0.36f, 0.37f, 0.4f}, {0.15f, 0.16f, 0.18f}, 6, 70};
// Left out of the specs EngineTest indexes, so no match for it is a right one.
const TextureSpec kStranger{Family::kStone, 99, {0.55f, 0.4f, 0.5f}, {0.25f, 0.15f, 0.2f}, 3, 45};

using Descriptions = std::map<std::string, std::shared_ptr<const std::string>>;

// An index of the pictures rendered from `specs`, its vocabulary trained on them, embedded when
// an embedder is given; `descriptions` keeps what the index reads back while searching.
std::unique_ptr<CatalogueIndex> index_of(
    const std::vector<std::pair<std::string, TextureSpec>>& specs, Descriptions& descriptions,
    std::shared_ptr<const Embedder> embedder = nullptr) {
  std::vector<std::string> all;
  // Two passes are needed: the vocabulary is trained on the descriptions of all pictures, and only
  // then can it summarize each one.
  for (auto& [key, spec] : specs) {
    auto d = describe_picture(encode(surface(spec)));
    EXPECT_TRUE(d) << key;
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // by EXPECT and the caller gets null to assert on.
    if (!d) return nullptr;
    descriptions[key] = std::make_shared<const std::string>(*d);
    all.push_back(*d);
  }
  auto vocabulary = Vocabulary::train(all, all.size());
  EXPECT_TRUE(vocabulary);
  if (!vocabulary) return nullptr;
  std::vector<IndexEntry> entries;
  for (auto& [key, spec] : specs)
    entries.push_back(
        {key, vocabulary->summarize(*descriptions[key]),
         embedder ? embedder->embed_picture(encode(surface(spec))).value_or("") : std::string()});
  // The lambda holds a reference to the caller's map, so that map must outlive the index. A key
  // that is not in it makes at() throw.
  return std::make_unique<CatalogueIndex>(
      vocabulary, entries.size(), each_of(entries),
      [&descriptions](const std::string& key) { return descriptions.at(key); }, embedder);
}

// Each case with the classical engine and with the pretrained embedding.
class EngineTest : public ::testing::TestWithParam<bool> {
 protected:
  // Runs once for both parameter values, so the indexes are built once and shared by the cases,
  // which only read them.
  static void SetUpTestSuite() {
    std::vector<std::pair<std::string, TextureSpec>> specs{{"grey", kGreyStone},
                                                           {"green", kGreenStone},
                                                           {"travertine", kTravertine},
                                                           {"sandstone", kSandstone},
                                                           {"slate", kSlate}};
    classical_ = index_of(specs, descriptions_).release();
    // The second build writes the same five keys into descriptions_, which both indexes read
    // through. Without a model embedded_ stays null.
    if (auto model = test::hub_model()) embedded_ = index_of(specs, descriptions_, model).release();
  }
  static void TearDownTestSuite() {
    delete classical_;
    delete embedded_;
  }
  void SetUp() override {
    // A null index ends the case here, before its body runs, so an Embedded case never falls back
    // to the classical index.
    index_ = GetParam() ? embedded_ : classical_;
    ASSERT_TRUE(index_);
  }

  SearchResult find(const std::string& photo, Mode mode, std::vector<Box> frames = {}) const {
    return search(*index_, SearchRequest{photo, mode, std::move(frames)});
  }
  // No match gives an empty name, so a comparison with the expected key fails instead of front()
  // being called on an empty list.
  std::string top(const RegionResult& r) const {
    return r.matches.empty() ? "" : index_->key(r.matches.front().entry);
  }

  // Static because the indexes made in SetUpTestSuite keep a reference to it and live across
  // cases.
  static inline Descriptions descriptions_;
  static inline CatalogueIndex *classical_ = nullptr, *embedded_ = nullptr;
  // Borrowed from one of the two above; TearDownTestSuite does the deleting.
  const CatalogueIndex* index_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Engines, EngineTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Embedded" : "Classical"; });

TEST_P(EngineTest, FindsThePhotographedSheetFirstAndConfident) {
  for (auto [spec, key] : {std::pair{kTravertine, "travertine"}, {kSlate, "slate"}}) {
    // The sheet is rendered at 720 x 960, twice the indexed picture's size on each side, so the
    // match has to hold across scale as well as angle and light.
    auto photo = photo_of(surface(spec, 720, 960), {1200, 900}, {0.2f, 0.1f, 0.6f, 0.8f});
    auto r = find(encode(photo), Mode::kWhole);
    ASSERT_EQ(r.regions.size(), 1u);
    EXPECT_EQ(top(r.regions[0]), key);
    EXPECT_GE(r.regions[0].matches[0].similarity, kMatchThreshold);
    EXPECT_LE(r.regions[0].matches.size(), kMaxCandidates);
  }
}

TEST_P(EngineTest, TellsColourwaysOfOneGrainApart) {
  // Both colourways are in the index, so the grain fits either entry and colour has to decide
  // which comes first.
  for (auto [spec, key] : {std::pair{kGreyStone, "grey"}, {kGreenStone, "green"}}) {
    auto photo = photo_of(surface(spec, 720, 960), {1200, 900}, {0.15f, 0.05f, 0.7f, 0.9f});
    auto r = find(encode(photo), Mode::kWhole);
    EXPECT_EQ(top(r.regions[0]), key);
  }
}

TEST_P(EngineTest, AStrangeSurfaceStaysBelowTheThreshold) {
  auto photo = photo_of(surface(kStranger, 720, 960), {1200, 900}, {0.1f, 0.1f, 0.8f, 0.8f});
  auto r = find(encode(photo), Mode::kWhole);
  // An empty list passes too: finding nothing is as good an answer here as finding only weak
  // matches.
  for (auto& m : r.regions[0].matches) EXPECT_LT(m.similarity, kMatchThreshold);
}

TEST_P(EngineTest, ManualFramesAreSearchedEachOnTheirOwn) {
  cv::Mat photo(900, 1600, CV_8UC3, cv::Scalar(90, 90, 90));
  cv::resize(surface(kTravertine), photo(cv::Rect(0, 0, 800, 900)), cv::Size(800, 900));
  cv::resize(surface(kSlate), photo(cv::Rect(800, 0, 800, 900)), cv::Size(800, 900));
  // In pixels the first frame spans x 880 to 1520, inside the slate half that starts at 800, and
  // the second 80 to 720, inside the travertine. They are listed right to left, so the checks
  // below also show that regions keep the order of the request rather than that of the photo.
  std::vector<Box> frames{{0.55, 0.1, 0.4, 0.8}, {0.05, 0.1, 0.4, 0.8}};
  auto r = find(encode(photo, ".png"), Mode::kManual, frames);
  ASSERT_EQ(r.regions.size(), 2u);
  EXPECT_EQ(top(r.regions[0]), "slate");
  EXPECT_EQ(top(r.regions[1]), "travertine");
  EXPECT_DOUBLE_EQ(r.regions[0].box.x, 0.55);
}

TEST_P(EngineTest, AutoFindsTwoPanelsInAScene) {
  cv::Mat scene(900, 1200, CV_8UC3, cv::Scalar(200, 205, 210));
  // Clutter: a plain block between the panels that belongs to no catalogue entry.
  cv::rectangle(scene, cv::Rect(520, 620, 200, 150), cv::Scalar(40, 90, 160), cv::FILLED);
  cv::resize(surface(kSandstone), scene(cv::Rect(60, 80, 390, 520)), cv::Size(390, 520));
  cv::resize(surface(kSlate), scene(cv::Rect(760, 200, 360, 480)), cv::Size(360, 480));
  auto r = find(encode(scene), Mode::kAuto);
  std::map<std::string, Box> found;
  // Weak regions do not count as found, so the clutter may yield a region without failing the
  // test. If two regions name the same key, the later box replaces the earlier.
  for (auto& region : r.regions)
    if (!region.matches.empty() && region.matches[0].similarity >= kMatchThreshold)
      found[top(region)] = region.box;
  // Must come before the loop below, where found[key] would quietly insert a default box for a
  // missing key.
  ASSERT_TRUE(found.count("sandstone") && found.count("slate"));
  // Outlined by the verified pictures, not by the colour of their surroundings.
  for (auto [key, x, width] : {std::tuple{"sandstone", 60, 390}, {"slate", 760, 360}}) {
    // For the sandstone x is 60 / 1200 = 0.05, and the tolerance of 0.02 is 24 pixels; its width
    // is 0.325, give or take 36 pixels.
    EXPECT_NEAR(found[key].x, x / 1200.0, 0.02) << key;
    EXPECT_NEAR(found[key].width, width / 1200.0, 0.03) << key;
  }
  EXPECT_LE(r.regions.size(), kMaxRegions);
}

// The demo catalogue's smooth woods, solid colours and concretes give SIFT little to hold on
// to: the surface as a whole has to find them, among their own colourways.
TEST(DemoCatalogueSearch, FindsPlainPatternsByTheirSurface) {
  std::vector<std::pair<std::string, seed::TextureSpec>> pictures;
  std::set<std::string> seen;  // records that share a picture are one entry
  // Pictures are compared by their encoded bytes, and insert().second is true only for the first
  // of equals, so that record's code becomes the key. Two entries with one picture would make
  // "first" a matter of chance.
  for (auto& p : seed::demo_patterns())
    if (p.thumbnail && seen.insert(encode(surface(p.texture_spec))).second)
      pictures.emplace_back(p.code, p.texture_spec);
  Descriptions descriptions;
  auto made = index_of(pictures, descriptions);
  ASSERT_TRUE(made);
  const CatalogueIndex& index = *made;
  int plain = 0, first = 0;
  for (auto& [key, spec] : pictures) {
    // Only the queries are narrowed to these families; the index holds the others too, as rivals.
    if (spec.family != Family::kWood && spec.family != Family::kSolid &&
        spec.family != Family::kConcrete)
      continue;
    ++plain;
    auto photo = photo_of(surface(spec), {1200, 900}, {0.2f, 0.1f, 0.6f, 0.8f}, 1.15f);
    auto r = search(index, {encode(photo), Mode::kWhole, {}});
    first += !r.regions[0].matches.empty() && index.key(r.regions[0].matches[0].entry) == key;
  }
  // Multiplying before dividing keeps the integer bound close: 10 plain patterns need 30 / 4 = 7
  // in first place.
  EXPECT_GE(first, plain * 3 / 4) << first << " of " << plain << " first";
}

TEST(PhotoDecoding, RefusesBombsByHeaderAndGarbage) {
  // A JPEG whose header claims 20000 x 20000 pixels: refused before any pixel is decoded.
  std::string bomb = encode(cv::Mat(8, 8, CV_8UC3, cv::Scalar(1, 2, 3)));
  // The frame header of a baseline JPEG: after the two marker bytes come two of length and one of
  // precision, so the height sits at +5 and the width at +7.
  size_t sof = bomb.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // Both are big-endian: 20000 is 78 * 256 + 32, so the bytes written are 78 and 32.
  for (size_t at : {sof + 5, sof + 7})
    bomb[at] = char(20000 >> 8), bomb[at + 1] = char(20000 & 255);
  CatalogueIndex empty(nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(search(empty, {bomb, Mode::kWhole, {}}).error, PhotoError::kTooManyPixels);
  // Starts with a JPEG's signature but has no header behind it, so the signature alone must not be
  // enough.
  EXPECT_EQ(search(empty, {"\xFF\xD8\xFF garbage", Mode::kWhole, {}}).error,
            PhotoError::kUndecodable);
  EXPECT_EQ(search(empty, {"", Mode::kWhole, {}}).error, PhotoError::kUndecodable);
  // A large JPEG comes back reduced, by the decoder's own scaling.
  cv::Mat big(3000, 4000, CV_8UC3, cv::Scalar(10, 200, 30));
  auto decoded = decode_picture(encode(big), 800);
  auto* picture = std::get_if<DecodedPicture>(&decoded);
  ASSERT_TRUE(picture);
  // The longer side is brought to the 800 asked for and the other follows: 3000 * 800 / 4000 =
  // 600.
  EXPECT_EQ(picture->width, 800);
  EXPECT_EQ(picture->height, 600);
  EXPECT_NEAR(picture->rgb[1], 200, 3);
}

// A WebP is read at the size asked for, and its transparent parts show on white as a PNG's do.
TEST(PhotoDecoding, ReadsWebPAtReducedSizeOnWhite) {
  cv::Mat bgra(1200, 1600, CV_8UC4, cv::Scalar(30, 60, 200, 255));
  bgra(cv::Rect(0, 0, 800, 1200)).setTo(cv::Scalar(0, 0, 0, 0));
  std::vector<uchar> webp;
  // A quality above 100 asks OpenCV for lossless WebP, so the colours checked below are not
  // blurred by the codec.
  ASSERT_TRUE(cv::imencode(".webp", bgra, webp, {cv::IMWRITE_WEBP_QUALITY, 101}));
  std::string bytes(webp.begin(), webp.end());
  auto decoded = decode_picture(bytes, 400);
  auto* picture = std::get_if<DecodedPicture>(&decoded);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width, 400);
  ASSERT_EQ(picture->height, 300);
  auto rgb_at = [&](int x, int y) {
    const uint8_t* p = &picture->rgb[(size_t(y) * picture->width + x) * 3];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // At a quarter of the size, x = 100 comes from column 400, in the transparent half. Its stored
  // colour is black, so white shows that alpha was applied and not just dropped.
  EXPECT_EQ(rgb_at(100, 150), (std::array<int, 3>{255, 255, 255}));
  auto opaque = rgb_at(300, 150);
  // The source is BGR (30, 60, 200), so red 200 and blue 30 also prove the channel order of the
  // result.
  EXPECT_NEAR(opaque[0], 200, 3);
  EXPECT_NEAR(opaque[2], 30, 3);
  EXPECT_EQ(search(CatalogueIndex(nullptr, 0, nullptr, nullptr),
                   {bytes.substr(0, bytes.size() / 2), Mode::kWhole, {}})
                .error,
            PhotoError::kUndecodable);
}

}  // namespace
}  // namespace talvero::recognition
