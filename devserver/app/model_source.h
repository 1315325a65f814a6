// Where the visual search's pretrained model comes from: a folder the operator names, or the
// model hub's cache in the user's home, where tools/model/fetch.sh (the hub's own client) puts
// it. The server never downloads; without the model it searches with the classical engine.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "recognition/engine.h"

namespace talvero {

inline constexpr const char* kDefaultModel = "facebook/dinov2-small";

struct ModelChoice {
  std::string hub_id = kDefaultModel;
  std::optional<std::filesystem::path> folder;  // --model-dir: read from there instead
  bool disabled = false;                        // --no-model: the classical engine alone
};

// The hub cache's folder: $HF_HUB_CACHE, else $HF_HOME/hub, else
// $XDG_CACHE_HOME/huggingface/hub, else ~/.cache/huggingface/hub.
std::filesystem::path hub_cache();
// The snapshot folder of `hub_id` that the cache's main reference names; nullopt when absent.
std::optional<std::filesystem::path> cached_model(const std::filesystem::path& cache,
                                                  const std::string& hub_id);

struct LoadedModel {
  std::shared_ptr<const recognition::Embedder> embedder;  // null: the classical engine
  std::string name;                                       // the hub id or folder it came from
  std::string problem;  // one line for the operator when it could not be loaded
};
LoadedModel load_model(const ModelChoice& choice);

}  // namespace talvero
