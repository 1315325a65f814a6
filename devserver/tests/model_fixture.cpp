/*
 * Supplies the tests with models, one made up on the spot and one loaded from the hub's cache. The
 * made-up one starts as a list of tensor names and shapes, which drives both the JSON header and
 * the weight bytes, so the two cannot disagree. The loaded one is shared by all callers in the
 * process.
 */
#include "tests/model_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <vector>

#include "app/model_source.h"

namespace talvero::test {
namespace fs = std::filesystem;

void write_tiny_model(const fs::path& folder) {
  // The numbers must agree with config.json below: 48 is 12 times the mlp_ratio of 4, and 2 heads
  // split the width into 6 each. The 5 positions are the class token and a 2 by 2 grid of patches.
  const int d = 12, mlp = 48, patch = 14, positions = 1 + 2 * 2;
  std::vector<std::pair<std::string, std::vector<int64_t>>> shapes{
      {"embeddings.cls_token", {1, 1, d}},
      {"embeddings.mask_token", {1, d}},
      {"embeddings.patch_embeddings.projection.weight", {d, 3, patch, patch}},
      {"embeddings.patch_embeddings.projection.bias", {d}},
      {"embeddings.position_embeddings", {1, positions, d}},
      {"layernorm.weight", {d}},
      {"layernorm.bias", {d}}};
  const std::string p = "encoder.layer.0.";
  for (auto* n : {"query", "key", "value"}) {
    shapes.push_back({p + "attention.attention." + n + ".weight", {d, d}});
    shapes.push_back({p + "attention.attention." + n + ".bias", {d}});
  }
  for (auto [name, shape] : std::vector<std::pair<std::string, std::vector<int64_t>>>{
           {"attention.output.dense.weight", {d, d}},
           {"attention.output.dense.bias", {d}},
           {"layer_scale1.lambda1", {d}},
           {"layer_scale2.lambda1", {d}},
           {"norm1.weight", {d}},
           {"norm1.bias", {d}},
           {"norm2.weight", {d}},
           {"norm2.bias", {d}},
           {"mlp.fc1.weight", {mlp, d}},
           {"mlp.fc1.bias", {mlp}},
           {"mlp.fc2.weight", {d, mlp}},
           {"mlp.fc2.bias", {d}}})
    shapes.push_back({p + name, shape});
  // A fixed seed repeats the same weights on each run with the same standard library.
  std::mt19937 rng(7);
  std::normal_distribution<float> weight(0, 0.2f);
  nlohmann::json header = nlohmann::json::object();
  header["__metadata__"] = {{"format", "pt"}};
  std::string data;
  for (auto& [name, shape] : shapes) {
    size_t count = 1;
    for (auto s : shape) count *= size_t(s);
    std::vector<float> values(count);
    for (auto& v : values) v = weight(rng);
    // Offsets count from the start of the weight data, so they are taken before the append: the
    // first tensor has 12 floats and gets 0 to 48, the second 48 to 96. They also free the header
    // from the data's order, as JSON sorts its keys by name.
    header[name] = {{"dtype", "F32"},
                    {"shape", shape},
                    {"data_offsets", {data.size(), data.size() + count * 4}}};
    data.append(reinterpret_cast<const char*>(values.data()), count * 4);
  }
  std::string text = header.dump();
  std::string file(8, '\0');
  // The file begins with the header's length as 8 bytes, lowest first: a length of 300 would be
  // 0x2c, 0x01 and six zeros.
  for (int i = 0; i < 8; ++i) file[size_t(i)] = char((text.size() >> (8 * i)) & 0xff);
  fs::create_directories(folder);
  std::ofstream(folder / "model.safetensors", std::ios::binary) << file << text << data;
  std::ofstream(folder / "config.json")
      << nlohmann::json{{"model_type", "dinov2"},   {"hidden_size", d},
                        {"num_attention_heads", 2}, {"num_hidden_layers", 1},
                        {"patch_size", patch},      {"mlp_ratio", 4},
                        {"layer_norm_eps", 1e-6},   {"use_swiglu_ffn", false}}
             .dump();
}

std::shared_ptr<const recognition::Embedder> hub_model() {
  static std::once_flag once;
  static LoadedModel model;
  // A load that reports a problem is not tried again: each later caller fails its test too and
  // gets a null pointer. EXPECT does not stop the test, so callers must check the pointer before
  // using it.
  std::call_once(once, [] { model = load_model(ModelChoice{}); });
  EXPECT_TRUE(model.embedder) << model.problem << " (tools/setup.sh fetches it)";
  return model.embedder;
}

}  // namespace talvero::test
