// Model folders for the tests: a tiny DINOv2-shaped network with random weights, written in the
// model hub's own files, and the real model from the hub's cache for the engine's tests.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "recognition/engine.h"

namespace talvero::test {

// Writes config.json and model.safetensors of a one-layer network of width 12 into `folder`.
void write_tiny_model(const std::filesystem::path& folder);

// facebook/dinov2-small as the set-up fetched it into the hub's cache, loaded once per process.
// Fails the calling test, naming the fetch command, when it is not there.
std::shared_ptr<const recognition::Embedder> hub_model();

}  // namespace talvero::test
