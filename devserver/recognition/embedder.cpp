// The pretrained embedding: a DINOv2 vision transformer (ViT-S/14 for facebook/dinov2-small)
// built from its model-hub files with libtorch and run on the CPU. The weights are read from
// model.safetensors by name, with every shape checked against config.json, so a file of another
// model or cut short is refused with a reason instead of failing in the middle of a search.
#include <torch/torch.h>

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <filesystem>

#include "core/files.h"
#include "recognition/blas_threads.h"
#include "recognition/embedding.h"
#include "recognition/photo.h"
#include "recognition/safetensors.h"

namespace talvero::recognition {
namespace {

namespace F = torch::nn::functional;

// ImageNet's normalisation, which DINOv2 was trained with.
constexpr float kMean[3] = {0.485f, 0.456f, 0.406f};
constexpr float kStd[3] = {0.229f, 0.224f, 0.225f};

// FNV-1a over about a million bytes spread evenly through the file, and its size: tells one set
// of weights from another without hashing all 88 MB.
std::string fingerprint(std::string_view file) {
  uint64_t h = 1469598103934665603ull;
  size_t step = std::max<size_t>(1, file.size() / (1 << 20));
  for (size_t i = 0; i < file.size(); i += step) h = (h ^ uint8_t(file[i])) * 1099511628211ull;
  h = (h ^ file.size()) * 1099511628211ull;
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

struct Layer {
  torch::Tensor norm1_w, norm1_b, qkv_w, qkv_b, proj_w, proj_b, scale1;
  torch::Tensor norm2_w, norm2_b, fc1_w, fc1_b, fc2_w, fc2_b, scale2;
};

}  // namespace

struct Embedder::Impl {
  std::string model;
  int dims = 0, heads = 0, patch = 0;
  double eps = 1e-6;
  torch::Tensor patch_w, patch_b, cls, pos;  // pos already at the input's patch grid
  std::vector<Layer> layers;
  torch::Tensor norm_w, norm_b;

  torch::Tensor forward(torch::Tensor x) const {
    x = torch::conv2d(x, patch_w, patch_b, patch).flatten(2).transpose(1, 2);
    x = torch::cat({cls.expand({x.size(0), 1, dims}), x}, 1) + pos;
    const int64_t b = x.size(0), n = x.size(1), head = dims / heads;
    const double scale = 1 / std::sqrt(double(head));
    for (auto& l : layers) {
      auto h = torch::layer_norm(x, {dims}, l.norm1_w, l.norm1_b, eps);
      auto qkv = torch::linear(h, l.qkv_w, l.qkv_b).reshape({b, n, 3, heads, head});
      qkv = qkv.permute({2, 0, 3, 1, 4});
      auto attention = torch::softmax(torch::matmul(qkv[0], qkv[1].transpose(-2, -1)) * scale, -1);
      auto o = torch::matmul(attention, qkv[2]).transpose(1, 2).reshape({b, n, dims});
      x = x + torch::linear(o, l.proj_w, l.proj_b) * l.scale1;
      h = torch::layer_norm(x, {dims}, l.norm2_w, l.norm2_b, eps);
      h = torch::linear(torch::gelu(torch::linear(h, l.fc1_w, l.fc1_b)), l.fc2_w, l.fc2_b);
      x = x + h * l.scale2;
    }
    return torch::layer_norm(x, {dims}, norm_w, norm_b, eps);
  }
};

namespace {

// The weights of one DINOv2 model, by their model-hub names; an error text for the first one
// that is missing or misshapen.
class Weights {
 public:
  explicit Weights(const detail::Tensors& tensors) : tensors_(tensors) {}
  torch::Tensor get(const std::string& name, std::vector<int64_t> shape) {
    auto it = tensors_.find(name);
    if (it == tensors_.end()) {
      if (error_.empty()) error_ = "model.safetensors has no tensor " + name;
      return torch::zeros(shape);
    }
    auto& t = it->second;
    if (t.shape != shape) {
      if (error_.empty()) error_ = "model.safetensors has " + name + " in another shape";
      return torch::zeros(shape);
    }
    auto type = t.dtype == "F32"    ? torch::kFloat32
                : t.dtype == "F16"  ? torch::kFloat16
                : t.dtype == "BF16" ? torch::kBFloat16
                                    : torch::kFloat64;
    if (t.dtype != "F32" && t.dtype != "F16" && t.dtype != "BF16" && t.dtype != "F64") {
      if (error_.empty()) error_ = "model.safetensors has " + name + " as " + t.dtype;
      return torch::zeros(shape);
    }
    // Copied out of the file's buffer, which does not outlive the load.
    return torch::from_blob(const_cast<char*>(t.bytes.data()), shape, type)
        .to(torch::kFloat32)
        .clone();
  }
  const std::string& error() const { return error_; }

 private:
  const detail::Tensors& tensors_;
  std::string error_;
};

}  // namespace

Embedder::Embedder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Embedder::~Embedder() = default;

const std::string& Embedder::model() const {
  return impl_->model;
}

std::variant<std::shared_ptr<const Embedder>, std::string> Embedder::load(
    const std::string& folder) {
  namespace fs = std::filesystem;
  // The network's products run on OpenBLAS, whose own threads serialise callers from several
  // threads at once: each embedding stays on the thread that asks for it.
  detail::keep_blas_on_calling_threads();
  auto fail = [&](const std::string& why) { return folder + ": " + why; };
  auto config_text = read_file(fs::path(folder) / "config.json");
  if (!config_text) return fail("no config.json");
  auto config = nlohmann::json::parse(*config_text, nullptr, false);
  if (!config.is_object() || config.value("model_type", "") != "dinov2")
    return fail("config.json is not a DINOv2 model's");
  auto number = [&](const char* key, int fallback) {
    auto it = config.find(key);
    return it != config.end() && it->is_number_integer() ? it->get<int>() : fallback;
  };
  auto impl = std::make_unique<Impl>();
  impl->dims = number("hidden_size", 0);
  impl->heads = number("num_attention_heads", 0);
  impl->patch = number("patch_size", 0);
  int depth = number("num_hidden_layers", 0),
      mlp = int(config.value("mlp_ratio", 4.0) * impl->dims);
  impl->eps = config.value("layer_norm_eps", 1e-6);
  if (impl->dims <= 0 || impl->dims > 4096 || impl->heads <= 0 || impl->dims % impl->heads ||
      impl->patch <= 0 || impl->patch > detail::kEmbeddingSide || depth <= 0 || depth > 64 ||
      config.value("use_swiglu_ffn", false))
    return fail("config.json describes a network this engine does not run");
  auto file = read_file(fs::path(folder) / "model.safetensors");
  if (!file) return fail("no model.safetensors");
  auto tensors = detail::read_safetensors(*file);
  if (auto* why = std::get_if<std::string>(&tensors)) return fail("model.safetensors " + *why);
  Weights w(std::get<detail::Tensors>(tensors));
  const int64_t d = impl->dims;
  impl->patch_w =
      w.get("embeddings.patch_embeddings.projection.weight", {d, 3, impl->patch, impl->patch});
  impl->patch_b = w.get("embeddings.patch_embeddings.projection.bias", {d});
  impl->cls = w.get("embeddings.cls_token", {1, 1, d});
  auto it = std::get<detail::Tensors>(tensors).find("embeddings.position_embeddings");
  int64_t positions = it == std::get<detail::Tensors>(tensors).end() || it->second.shape.size() != 3
                          ? 0
                          : it->second.shape[1];
  auto side = int64_t(std::lround(std::sqrt(double(std::max<int64_t>(positions - 1, 0)))));
  if (side == 0 || side * side + 1 != positions)
    return fail("model.safetensors has no square grid of position embeddings");
  auto pos = w.get("embeddings.position_embeddings", {1, positions, d});
  for (int i = 0; i < depth; ++i) {
    std::string p = "encoder.layer." + std::to_string(i) + ".";
    Layer l;
    l.norm1_w = w.get(p + "norm1.weight", {d});
    l.norm1_b = w.get(p + "norm1.bias", {d});
    // The three projections as one, one product instead of three.
    l.qkv_w = torch::cat({w.get(p + "attention.attention.query.weight", {d, d}),
                          w.get(p + "attention.attention.key.weight", {d, d}),
                          w.get(p + "attention.attention.value.weight", {d, d})});
    l.qkv_b = torch::cat({w.get(p + "attention.attention.query.bias", {d}),
                          w.get(p + "attention.attention.key.bias", {d}),
                          w.get(p + "attention.attention.value.bias", {d})});
    l.proj_w = w.get(p + "attention.output.dense.weight", {d, d});
    l.proj_b = w.get(p + "attention.output.dense.bias", {d});
    l.scale1 = w.get(p + "layer_scale1.lambda1", {d});
    l.norm2_w = w.get(p + "norm2.weight", {d});
    l.norm2_b = w.get(p + "norm2.bias", {d});
    l.fc1_w = w.get(p + "mlp.fc1.weight", {mlp, d});
    l.fc1_b = w.get(p + "mlp.fc1.bias", {mlp});
    l.fc2_w = w.get(p + "mlp.fc2.weight", {d, mlp});
    l.fc2_b = w.get(p + "mlp.fc2.bias", {d});
    l.scale2 = w.get(p + "layer_scale2.lambda1", {d});
    impl->layers.push_back(std::move(l));
  }
  impl->norm_w = w.get("layernorm.weight", {d});
  impl->norm_b = w.get("layernorm.bias", {d});
  if (!w.error().empty()) return fail(w.error());
  // The position grid interpolated once to the input's, bicubically as the model's own code
  // does for inputs of another size.
  int64_t grid = detail::kEmbeddingSide / impl->patch;
  {
    torch::InferenceMode guard;
    auto patches = pos.slice(1, 1).reshape({1, side, side, d}).permute({0, 3, 1, 2});
    patches = F::interpolate(patches, F::InterpolateFuncOptions()
                                          .size(std::vector<int64_t>{grid, grid})
                                          .mode(torch::kBicubic)
                                          .align_corners(false));
    impl->pos =
        torch::cat({pos.slice(1, 0, 1), patches.permute({0, 2, 3, 1}).reshape({1, -1, d})}, 1)
            .clone();
  }
  for (auto& t : {impl->pos, impl->patch_w}) {
    if (!torch::isfinite(t).all().item<bool>()) return fail("model.safetensors holds no numbers");
  }
  impl->model = "dinov2-" + std::to_string(d) + "-" + fingerprint(*file) + "-" +
                std::string(detail::kEmbeddingTag);
  return std::make_shared<const Embedder>(std::move(impl));
}

namespace detail {

int embedding_dims(const Embedder& embedder) {
  return 2 * embedder.impl().dims;
}

std::vector<cv::Mat> embed(const Embedder& embedder, const std::vector<cv::Mat>& bgr,
                           std::vector<cv::Mat>* patches_out) {
  const auto& m = embedder.impl();
  std::vector<cv::Mat> out;
  if (bgr.empty()) return out;
  const int side = kEmbeddingSide;
  torch::InferenceMode guard;
  // One thread per call: searches embed their regions on threads of their own, and an index
  // build embeds a picture per thread, so teams of threads inside each would only contend.
  at::set_num_threads(1);
  auto input = torch::empty({int64_t(bgr.size()), 3, side, side});
  for (size_t i = 0; i < bgr.size(); ++i) {
    cv::Mat square, rgb;
    cv::resize(bgr[i], square, cv::Size(side, side), 0, 0,
               bgr[i].cols > side ? cv::INTER_AREA : cv::INTER_CUBIC);
    cv::cvtColor(square, rgb, cv::COLOR_BGR2RGB);
    auto pixels = torch::from_blob(rgb.data, {side, side, 3}, torch::kUInt8);
    auto planes = pixels.permute({2, 0, 1}).to(torch::kFloat32).div(255);
    for (int c = 0; c < 3; ++c) planes[c] = (planes[c] - kMean[c]) / kStd[c];
    input[int64_t(i)] = planes;
  }
  auto tokens = m.forward(input);
  // The class token and the mean of the patch tokens, each of unit length: the one is what the
  // network makes of the picture as a whole, the other the texture it sees everywhere in it.
  auto cls = F::normalize(tokens.select(1, 0), F::NormalizeFuncOptions().dim(1));
  auto patches = F::normalize(tokens.slice(1, 1).mean(1), F::NormalizeFuncOptions().dim(1));
  auto both = (torch::cat({cls, patches}, 1) / std::sqrt(2.0)).contiguous();
  for (int64_t i = 0; i < both.size(0); ++i) {
    cv::Mat row(1, int(both.size(1)), CV_32F, both[i].data_ptr<float>());
    out.push_back(row.clone());
  }
  if (patches_out) {
    auto each = F::normalize(tokens.slice(1, 1), F::NormalizeFuncOptions().dim(2)).contiguous();
    for (int64_t i = 0; i < each.size(0); ++i) {
      cv::Mat rows(int(each.size(1)), int(each.size(2)), CV_32F, each[i].data_ptr<float>());
      patches_out->push_back(rows.clone());
    }
  }
  return out;
}

}  // namespace detail
}  // namespace talvero::recognition
