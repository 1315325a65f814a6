// Time to answer the largest embedded asset (decompression included), next to the floor of
// copying the same number of bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/asset_server.h"
#include "core/build_settings.h"
#include "core/embedded_assets.h"
#include "core/launch_config.h"

namespace {

// Dereferences the result without a check, so the asset table must not be empty; among assets of
// equal size the first one wins.
const talvero::EmbeddedAsset& largest() {
  return *std::max_element(talvero::kEmbeddedAssets.begin(), talvero::kEmbeddedAssets.end(),
                           [](const auto& a, const auto& b) { return a.size < b.size; });
}

void AnswerLargestAsset(benchmark::State& state) {
  auto config = talvero::build_launch_config(talvero::kEmbeddedAssets, talvero::kDefaultServerBase);
  // Built once outside the timed loop, so the numbers cover answering alone and not the set-up.
  talvero::AssetServer server(config->assets, config->policy, talvero::random_nonce_source());
  std::string path(largest().key);
  for (auto _ : state) benchmark::DoNotOptimize(server.answer(path));
  state.SetLabel(path);
  // Both benchmarks count the same size per iteration, so their bytes per second can be compared
  // directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * largest().size));
}

void CopyLargestAssetFloor(benchmark::State& state) {
  std::string source(largest().size, 'x');
  for (auto _ : state) {
    // Allocation and zero fill sit inside the loop, so the floor pays for a fresh buffer each
    // time.
    std::string copy(source.size(), '\0');
    std::memcpy(copy.data(), source.data(), source.size());
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * largest().size));
}

}  // namespace

BENCHMARK(AnswerLargestAsset)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyLargestAssetFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
