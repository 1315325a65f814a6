// The pretrained model as the server finds and loads it: the hub cache's layout, a folder the
// operator names, and every way its files can be missing, cut short or of another network,
// each refused with a reason so that the server searches without it instead of failing.
#include <gtest/gtest.h>

#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "app/model_source.h"
#include "core/files.h"
#include "recognition/embedding.h"
#include "recognition/safetensors.h"
#include "tests/model_fixture.h"

namespace talvero::test {
namespace {

namespace fs = std::filesystem;
using recognition::Embedder;

// Gives each test a folder of its own holding a tiny model, which it may damage freely.
class ModelFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time, in separate processes,
    // out of each other's folders.
    root_ = fs::temp_directory_path() /
            ("talvero-model-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a folder of this name behind.
    fs::remove_all(root_);
    write_tiny_model(root_ / "tiny");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Returns the reason for a refusal, or "" when the model loads. Searching "" for an expected
  // reason finds nothing, so an unexpected success fails the caller's check.
  std::string load_error(const fs::path& folder) {
    auto loaded = Embedder::load(folder.string());
    auto* why = std::get_if<std::string>(&loaded);
    return why ? *why : "";
  }
  std::string file(const char* name) { return read_file(root_ / "tiny" / name).value_or(""); }
  void rewrite(const char* name, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // anything loads them.
    std::ofstream(root_ / "tiny" / name, std::ios::binary | std::ios::trunc) << bytes;
  }

  fs::path root_;
};

TEST_F(ModelFolder, LoadsAndEmbedsTheSameWayEveryTime) {
  auto loaded = Embedder::load((root_ / "tiny").string());
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const Embedder>>(loaded))
      << std::get<std::string>(loaded);
  auto embedder = std::get<std::shared_ptr<const Embedder>>(loaded);
  cv::Mat picture(300, 400, CV_8UC3);
  cv::randu(picture, 0, 255);
  auto first = recognition::detail::embed(*embedder, {picture, picture});
  auto again = recognition::detail::embed(*embedder, {picture});
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].cols, recognition::detail::embedding_dims(*embedder));
  EXPECT_NEAR(cv::norm(first[0]), 1.0, 1e-5);
  EXPECT_LT(cv::norm(first[0] - first[1]), 1e-5);  // batched or alone: the same
  EXPECT_LT(cv::norm(first[0] - again[0]), 1e-5);
  // What a catalogue picture persists decodes back to its views.
  std::vector<uchar> jpeg;
  // Despite its name, jpeg holds PNG bytes.
  cv::imencode(".png", picture, jpeg);
  auto stored = embedder->embed_picture(std::string(jpeg.begin(), jpeg.end()));
  ASSERT_TRUE(stored);
  auto views = recognition::detail::decode_embedding(*stored, first[0].cols);
  ASSERT_TRUE(views);
  EXPECT_EQ(views->rows, recognition::detail::kPictureViews);
  EXPECT_FALSE(embedder->embed_picture("not a picture"));
  // The stored bytes must fit the dimension the reader expects; one more than the model's is
  // refused, not read as shifted rows.
  EXPECT_FALSE(recognition::detail::decode_embedding(*stored, first[0].cols + 1));
}

TEST_F(ModelFolder, RefusesWhatIsMissingCutShortOrOfAnotherNetwork) {
  EXPECT_NE(load_error(root_ / "absent").find("no config.json"), std::string::npos);
  // Kept intact so that each case can start from a working model.
  const std::string weights = file("model.safetensors"), config = file("config.json");
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
    const char* reason;
  };
  std::string no_layer = weights;  // a tensor's name changed, as another model's would be
  // Both names are 20 characters long, so the header's length and every offset stay right and only
  // the missing name can cause the refusal.
  no_layer.replace(no_layer.find("layer_scale2.lambda1"), 20, "layer_scale9.lambda1");
  std::string huge = weights;  // the header's length claims more than the file holds
  // The length is little-endian in the first eight bytes, so byte 5 counts in units of 2^40: 0x7f
  // there claims about 140 TB.
  huge[5] = char(0x7f);
  // Each case breaks one file and names a piece of the reason expected, so a refusal on other
  // grounds fails. Half the weights still hold the whole header, and it is the tensors that reach
  // beyond the end; 200 bytes stop within the header itself.
  for (auto& c : std::vector<Case>{
           {"cut in half", "model.safetensors", weights.substr(0, weights.size() / 2), "beyond"},
           {"cut in its header", "model.safetensors", weights.substr(0, 200), "header"},
           {"empty", "model.safetensors", "", "shorter than"},
           {"header length", "model.safetensors", huge, "header length"},
           {"a tensor missing", "model.safetensors", no_layer, "layer_scale2.lambda1"},
           {"another network", "config.json", R"({"model_type": "vit", "hidden_size": 12})",
            "not a DINOv2"},
           {"not JSON", "config.json", "{", "not a DINOv2"},
           {"a shape the weights lack", "config.json",
            R"({"model_type": "dinov2", "hidden_size": 16, "num_attention_heads": 2,
                "num_hidden_layers": 1, "patch_size": 14})",
            "another shape"}}) {
    rewrite(c.name, c.bytes);
    auto why = load_error(root_ / "tiny");
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    // Both files are restored whichever was changed, or one case's damage would hide the next
    // one's reason.
    rewrite("model.safetensors", weights);
    rewrite("config.json", config);
  }
  fs::remove(root_ / "tiny" / "model.safetensors");
  EXPECT_NE(load_error(root_ / "tiny").find("no model.safetensors"), std::string::npos);
}

TEST(Safetensors, ChecksEveryRangeAgainstTheFile) {
  auto file = [](const std::string& header, const std::string& data) {
    std::string out(8, '\0');
    // The format opens with the header's length as eight little-endian bytes: 300 would be written
    // as 0x2c, 0x01 and six zeros.
    for (int i = 0; i < 8; ++i) out[size_t(i)] = char((header.size() >> (8 * i)) & 0xff);
    return out + header + data;
  };
  // Two F32 values take 8 bytes, which agrees with both the offsets and the data.
  auto good = recognition::detail::read_safetensors(
      file(R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,8]}})", std::string(8, '\1')));
  ASSERT_TRUE(std::holds_alternative<recognition::detail::Tensors>(good));
  auto& a = std::get<recognition::detail::Tensors>(good).at("a");
  EXPECT_EQ(a.shape, std::vector<int64_t>{2});
  EXPECT_EQ(a.bytes.size(), 8u);
  // Each entry departs from the good file in one way: data a byte short of the range, a shape
  // needing 12 bytes where the range has 8, reversed offsets, an unknown type, a negative
  // dimension, dimensions whose product is 2^64 and overflows 64 bits, missing fields, and JSON
  // that is not an object.
  for (auto [header, data] : std::vector<std::pair<std::string, std::string>>{
           {R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,8]}})", std::string(7, '\1')},
           {R"({"a":{"dtype":"F32","shape":[3],"data_offsets":[0,8]}})", std::string(8, '\1')},
           {R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[8,0]}})", std::string(8, '\1')},
           {R"({"a":{"dtype":"Q4","shape":[2],"data_offsets":[0,8]}})", std::string(8, '\1')},
           {R"({"a":{"dtype":"F32","shape":[-2],"data_offsets":[0,8]}})", std::string(8, '\1')},
           {R"({"a":{"dtype":"F32","shape":[4294967296,4294967296],"data_offsets":[0,8]}})",
            std::string(8, '\1')},
           {R"({"a":{"dtype":"F32"}})", ""},
           {R"([1,2])", ""}})
    EXPECT_TRUE(std::holds_alternative<std::string>(
        recognition::detail::read_safetensors(file(header, data))))
        << header;
}

TEST_F(ModelFolder, FindsTheHubsCacheAndSaysWhatIsMissing) {
  // The layout the hub's client writes: refs/main names the snapshot that holds the files.
  fs::path cache = root_ / "hub", repo = cache / "models--acme--tiny-vit";
  // The slash of "acme/tiny-vit" becomes "--" in the folder's name.
  fs::create_directories(repo / "refs");
  fs::create_directories(repo / "snapshots");
  fs::copy(root_ / "tiny", repo / "snapshots" / "0123abcd");
  std::ofstream(repo / "refs" / "main") << "0123abcd";
  EXPECT_EQ(cached_model(cache, "acme/tiny-vit"), repo / "snapshots" / "0123abcd");
  // Beyond the model that is not there, these are ids not of the form owner/name: with dot
  // segments, without a slash, with two, or empty. None may lead to a folder, even where the path
  // would exist.
  for (auto* id : {"acme/absent", "../acme/tiny-vit", "acme/../tiny", "tiny-vit", "acme/a/b", ""})
    EXPECT_FALSE(cached_model(cache, id)) << id;

  ::setenv("HF_HUB_CACHE", cache.c_str(), 1);
  // No folder is given, so the model must be found through HF_HUB_CACHE. The variable belongs to
  // the whole process and is unset again below, before it can steer other tests.
  auto found = load_model(ModelChoice{"acme/tiny-vit", std::nullopt, false});
  EXPECT_TRUE(found.embedder) << found.problem;
  auto absent = load_model(ModelChoice{"acme/absent", std::nullopt, false});
  EXPECT_FALSE(absent.embedder);
  // The problem must tell the operator which command fetches the model, and stay on one line.
  EXPECT_NE(absent.problem.find("tools/model/fetch.sh acme/absent"), std::string::npos);
  EXPECT_EQ(absent.problem.find('\n'), std::string::npos);
  ::unsetenv("HF_HUB_CACHE");
  // Seven bytes, fewer than the eight of the length field. The snapshot made above is a copy and
  // keeps its full weights.
  std::ofstream(root_ / "tiny" / "model.safetensors", std::ios::trunc) << "partial";
  auto broken = load_model(ModelChoice{kDefaultModel, root_ / "tiny", false});
  EXPECT_FALSE(broken.embedder);
  EXPECT_NE(broken.problem.find("unusable"), std::string::npos);
  // With the last field true no embedder may come back, even on a machine whose cache holds the
  // default model.
  EXPECT_FALSE(load_model(ModelChoice{kDefaultModel, std::nullopt, true}).embedder);
}

}  // namespace
}  // namespace talvero::test
