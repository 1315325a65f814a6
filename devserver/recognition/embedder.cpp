// The pretrained embedding, built from its model-hub files with libtorch and run on the CPU: a
// DINOv2 vision transformer (ViT-S/14 for facebook/dinov2-small), or one of timm's ResNets
// (timm/resnet50.a1_in1k), whose last feature map is pooled by GeM for the whole and whose cells
// stand for the transformer's patch tokens. The weights are read from model.safetensors by name,
// with every shape checked against config.json, so a file of another model or cut short is
// refused with a reason instead of failing in the middle of a search.
#include <torch/torch.h>

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <tuple>

#include "core/files.h"
#include "recognition/blas_threads.h"
#include "recognition/embedding.h"
#include "recognition/photo.h"
#include "recognition/safetensors.h"

namespace talvero::recognition {
namespace {

namespace F = torch::nn::functional;

// ImageNet's normalisation, which DINOv2 was trained with (a timm model's config names its own).
constexpr std::array<float, 3> kMean = {0.485f, 0.456f, 0.406f};
constexpr std::array<float, 3> kStd = {0.229f, 0.224f, 0.225f};
// GeM pooling's power: between the mean (1) and the maximum (infinity) of each channel.
constexpr double kGemPower = 3;
// timm's batch normalisation, folded into the convolutions when they are loaded.
constexpr double kBatchNormEps = 1e-5;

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

// The vision transformer: its tokens, the class token first.
struct Vit {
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

// A convolution with its batch normalisation folded in.
struct Conv {
  torch::Tensor w, b;
  int64_t stride = 1, padding = 0;
  torch::Tensor operator()(const torch::Tensor& x) const {
    return torch::conv2d(x, w, b, stride, padding);
  }
};

// A residual block: a bottleneck (1x1, 3x3 carrying the stride, 1x1) or, in the smaller
// ResNets, two 3x3 convolutions.
struct Block {
  Conv a, b, c;
  bool bottleneck = true;
  std::optional<Conv> down;  // the shortcut's projection where the shape changes
};

// timm's ResNet: its last feature map.
struct ResNet {
  Conv stem;
  std::vector<Block> blocks;

  torch::Tensor forward(torch::Tensor x) const {
    x = torch::max_pool2d(torch::relu(stem(x)), 3, 2, 1);
    for (auto& block : blocks) {
      auto shortcut = block.down ? (*block.down)(x) : x;
      auto h = block.b(torch::relu(block.a(x)));
      if (block.bottleneck) h = block.c(torch::relu(h));
      x = torch::relu(h + shortcut);
    }
    return x;
  }
};

}  // namespace

struct Embedder::Impl {
  std::string model;
  detail::Network network = detail::Network::kDinov2;
  int dims = 0;  // of a patch token or a feature cell
  int side = detail::kEmbeddingSide;
  std::array<float, 3> mean = kMean, std = kStd;
  Vit vit;
  ResNet resnet;
};

namespace {

// The weights of one model, by their model-hub names; an error text for the first one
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

// DINOv2 as the model hub's transformers library names its weights; an error text, or empty.
std::string load_dinov2(const nlohmann::json& config, const detail::Tensors& tensors,
                        Embedder::Impl& impl) {
  auto number = [&](const char* key, int fallback) {
    auto it = config.find(key);
    return it != config.end() && it->is_number_integer() ? it->get<int>() : fallback;
  };
  Vit& vit = impl.vit;
  vit.dims = number("hidden_size", 0);
  vit.heads = number("num_attention_heads", 0);
  vit.patch = number("patch_size", 0);
  int depth = number("num_hidden_layers", 0), mlp = int(config.value("mlp_ratio", 4.0) * vit.dims);
  vit.eps = config.value("layer_norm_eps", 1e-6);
  if (vit.dims <= 0 || vit.dims > 4096 || vit.heads <= 0 || vit.dims % vit.heads ||
      vit.patch <= 0 || vit.patch > detail::kEmbeddingSide || depth <= 0 || depth > 64 ||
      config.value("use_swiglu_ffn", false))
    return "config.json describes a network this engine does not run";
  Weights w(tensors);
  const int64_t d = vit.dims;
  vit.patch_w =
      w.get("embeddings.patch_embeddings.projection.weight", {d, 3, vit.patch, vit.patch});
  vit.patch_b = w.get("embeddings.patch_embeddings.projection.bias", {d});
  vit.cls = w.get("embeddings.cls_token", {1, 1, d});
  auto it = tensors.find("embeddings.position_embeddings");
  int64_t positions = it == tensors.end() || it->second.shape.size() != 3 ? 0 : it->second.shape[1];
  auto side = int64_t(std::lround(std::sqrt(double(std::max<int64_t>(positions - 1, 0)))));
  if (side == 0 || side * side + 1 != positions)
    return "model.safetensors has no square grid of position embeddings";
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
    vit.layers.push_back(std::move(l));
  }
  vit.norm_w = w.get("layernorm.weight", {d});
  vit.norm_b = w.get("layernorm.bias", {d});
  if (!w.error().empty()) return w.error();
  // The position grid interpolated once to the input's, bicubically as the model's own code
  // does for inputs of another size.
  int64_t grid = detail::kEmbeddingSide / vit.patch;
  {
    torch::InferenceMode guard;
    auto patches = pos.slice(1, 1).reshape({1, side, side, d}).permute({0, 3, 1, 2});
    patches = F::interpolate(patches, F::InterpolateFuncOptions()
                                          .size(std::vector<int64_t>{grid, grid})
                                          .mode(torch::kBicubic)
                                          .align_corners(false));
    vit.pos = torch::cat({pos.slice(1, 0, 1), patches.permute({0, 2, 3, 1}).reshape({1, -1, d})}, 1)
                  .clone();
  }
  for (auto& t : {vit.pos, vit.patch_w}) {
    if (!torch::isfinite(t).all().item<bool>()) return "model.safetensors holds no numbers";
  }
  impl.network = detail::Network::kDinov2;
  impl.dims = vit.dims;
  impl.model = "dinov2-" + std::to_string(d);
  return "";
}

// The ResNets of timm's model hub folders: blocks per stage, and whether they are bottlenecks
// (whose last convolution widens by four).
struct ResNetShape {
  const char* name;
  std::array<int, 4> depths;
  bool bottleneck;
};
constexpr ResNetShape kResNets[] = {{"resnet18", {2, 2, 2, 2}, false},
                                    {"resnet34", {3, 4, 6, 3}, false},
                                    {"resnet50", {3, 4, 6, 3}, true},
                                    {"resnet101", {3, 4, 23, 3}, true},
                                    {"resnet152", {3, 8, 36, 3}, true}};

const ResNetShape* resnet_shape(const nlohmann::json& config) {
  auto it = config.find("architecture");
  if (it == config.end() || !it->is_string()) return nullptr;
  for (auto& shape : kResNets)
    if (*it == shape.name) return &shape;
  return nullptr;
}

// A timm ResNet (the plain stem and shortcuts: not the d, s or t variants, which timm names
// otherwise), its widths those that config.json's num_features implies; an error text, or empty.
std::string load_resnet(const nlohmann::json& config, const ResNetShape& shape,
                        const detail::Tensors& tensors, Embedder::Impl& impl) {
  const int expansion = shape.bottleneck ? 4 : 1;
  auto features = config.find("num_features");
  int width = features != config.end() && features->is_number_integer()
                  ? features->get<int>() / (8 * expansion)
                  : 0;
  if (width <= 0 || width > 256 || width * 8 * expansion != features->get<int>())
    return "config.json has no num_features that a " + std::string(shape.name) + " can have";
  // The input the weights were trained at, and its normalisation.
  auto cfg = config.find("pretrained_cfg");
  if (cfg == config.end() || !cfg->is_object()) return "config.json has no pretrained_cfg";
  auto size = cfg->find("input_size");
  if (size == cfg->end() || !size->is_array() || size->size() != 3 ||
      !std::all_of(size->begin(), size->end(), [](auto& v) { return v.is_number_integer(); }) ||
      (*size)[0] != 3 || (*size)[1] != (*size)[2] || (*size)[1].get<int>() < 64 ||
      (*size)[1].get<int>() > 512 || (*size)[1].get<int>() % 32)
    return "config.json's input_size is no square RGB input of 64 to 512 pixels";
  impl.side = (*size)[1].get<int>();
  for (auto [key, out, positive] :
       {std::tuple{"mean", &impl.mean, false}, std::tuple{"std", &impl.std, true}}) {
    auto v = cfg->find(key);
    if (v == cfg->end() || !v->is_array() || v->size() != 3 ||
        !std::all_of(v->begin(), v->end(), [&](auto& x) {
          return x.is_number() && std::isfinite(x.template get<double>()) &&
                 (!positive || x.template get<double>() > 0);
        }))
      return std::string("config.json's pretrained_cfg has no ") + key + " of three numbers";
    for (int c = 0; c < 3; ++c) (*out)[size_t(c)] = (*v)[size_t(c)].get<float>();
  }
  Weights w(tensors);
  bool finite = true;
  auto conv = [&](const std::string& name, const std::string& norm, int64_t out, int64_t in,
                  int64_t kernel, int64_t stride) {
    auto weight = w.get(name + ".weight", {out, in, kernel, kernel});
    auto gamma = w.get(norm + ".weight", {out}), beta = w.get(norm + ".bias", {out});
    auto mean = w.get(norm + ".running_mean", {out}), var = w.get(norm + ".running_var", {out});
    auto scale = gamma / torch::sqrt(var + kBatchNormEps);
    Conv c{(weight * scale.reshape({out, 1, 1, 1})).contiguous(), beta - mean * scale, stride,
           kernel / 2};
    finite = finite && torch::isfinite(c.w).all().item<bool>() &&
             torch::isfinite(c.b).all().item<bool>();
    return c;
  };
  ResNet& net = impl.resnet;
  net.stem = conv("conv1", "bn1", width, 3, 7, 2);
  int64_t in = width;
  for (int stage = 0; stage < 4; ++stage) {
    const int64_t planes = int64_t(width) << stage, out = planes * expansion;
    for (int i = 0; i < shape.depths[size_t(stage)]; ++i) {
      const std::string p = "layer" + std::to_string(stage + 1) + "." + std::to_string(i) + ".";
      const int64_t stride = i == 0 && stage > 0 ? 2 : 1;
      Block b;
      b.bottleneck = shape.bottleneck;
      if (shape.bottleneck) {
        b.a = conv(p + "conv1", p + "bn1", planes, in, 1, 1);
        b.b = conv(p + "conv2", p + "bn2", planes, planes, 3, stride);
        b.c = conv(p + "conv3", p + "bn3", out, planes, 1, 1);
      } else {
        b.a = conv(p + "conv1", p + "bn1", planes, in, 3, stride);
        b.b = conv(p + "conv2", p + "bn2", planes, planes, 3, 1);
      }
      if (stride != 1 || in != out)
        b.down = conv(p + "downsample.0", p + "downsample.1", out, in, 1, stride);
      net.blocks.push_back(std::move(b));
      in = out;
    }
  }
  if (!w.error().empty()) return w.error();
  if (!finite) return "model.safetensors holds no numbers";
  impl.network = detail::Network::kResNet;
  impl.dims = int(in);
  impl.model = std::string(shape.name) + "-" + std::to_string(in) + "-" + std::to_string(impl.side);
  return "";
}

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
  const ResNetShape* resnet = config.is_object() ? resnet_shape(config) : nullptr;
  if (!config.is_object() || (config.value("model_type", "") != "dinov2" && !resnet))
    return fail("config.json is not a DINOv2 model's nor a timm ResNet's");
  auto file = read_file(fs::path(folder) / "model.safetensors");
  if (!file) return fail("no model.safetensors");
  auto tensors = detail::read_safetensors(*file);
  if (auto* why = std::get_if<std::string>(&tensors)) return fail("model.safetensors " + *why);
  auto impl = std::make_unique<Impl>();
  auto& read = std::get<detail::Tensors>(tensors);
  auto why = resnet ? load_resnet(config, *resnet, read, *impl) : load_dinov2(config, read, *impl);
  if (!why.empty()) return fail(why);
  // The network, its width and input, the weights and the persisted form: a change of any
  // makes the catalogue's embeddings anew.
  impl->model += "-" + fingerprint(*file) + "-" + std::string(detail::kEmbeddingTag);
  return std::make_shared<const Embedder>(std::move(impl));
}

namespace detail {

int embedding_dims(const Embedder& embedder) {
  return 2 * embedder.impl().dims;
}

Network network(const Embedder& embedder) {
  return embedder.impl().network;
}

std::vector<cv::Mat> embed(const Embedder& embedder, const std::vector<cv::Mat>& bgr,
                           std::vector<cv::Mat>* patches_out) {
  const auto& m = embedder.impl();
  std::vector<cv::Mat> out;
  if (bgr.empty()) return out;
  const int side = m.side;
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
    for (int c = 0; c < 3; ++c) planes[c] = (planes[c] - m.mean[size_t(c)]) / m.std[size_t(c)];
    input[int64_t(i)] = planes;
  }
  auto unit = [](const torch::Tensor& t, int64_t dim) {
    return F::normalize(t, F::NormalizeFuncOptions().dim(dim));
  };
  // The whole (batch x dims), and the patches (batch x patches x dims), each of unit length,
  // with their mean before it is made of unit length.
  torch::Tensor whole, patches, mean;
  if (m.network == Network::kDinov2) {
    // The class token and the mean of the patch tokens: the one is what the network makes of
    // the picture as a whole, the other the texture it sees everywhere in it.
    auto tokens = m.vit.forward(input);
    whole = unit(tokens.select(1, 0), 1);
    patches = unit(tokens.slice(1, 1), 2);
    mean = tokens.slice(1, 1).mean(1);
  } else {
    // GeM of the last feature map, which weighs each channel's strongest responses up; its
    // cells (7 x 7 at 224 pixels), each of unit length, and their mean.
    auto map = m.resnet.forward(input);
    whole = unit(map.clamp_min(1e-6).pow(kGemPower).mean({2, 3}).pow(1 / kGemPower), 1);
    patches = unit(map.flatten(2).transpose(1, 2), 2);
    mean = patches.mean(1);
  }
  auto both = (torch::cat({whole, unit(mean, 1)}, 1) / std::sqrt(2.0)).contiguous();
  for (int64_t i = 0; i < both.size(0); ++i) {
    cv::Mat row(1, int(both.size(1)), CV_32F, both[i].data_ptr<float>());
    out.push_back(row.clone());
  }
  if (patches_out) {
    patches = patches.contiguous();
    for (int64_t i = 0; i < patches.size(0); ++i) {
      cv::Mat rows(int(patches.size(1)), int(patches.size(2)), CV_32F,
                   patches[i].data_ptr<float>());
      patches_out->push_back(rows.clone());
    }
  }
  return out;
}

}  // namespace detail
}  // namespace talvero::recognition
