// The interface's files, stored Brotli-compressed in the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace talvero {

struct EmbeddedAsset {
  std::string_view key;  // "/index.html"
  std::span<const std::uint8_t> brotli;
  std::size_t size;  // bytes once decompressed
};

// Read-only map from key to asset; the generator emits entries sorted by key.
class AssetTable {
 public:
  explicit AssetTable(std::span<const EmbeddedAsset> assets) : assets_(assets) {}

  // Fails when keys are unsorted, repeated or do not begin with "/".
  static Expected<AssetTable> checked(std::span<const EmbeddedAsset> assets);

  const EmbeddedAsset* find(std::string_view key) const;
  std::span<const EmbeddedAsset> entries() const { return assets_; }

  // The decompressed bytes, or nothing when the stream is corrupt or of the wrong size.
  static std::optional<std::string> decompress(const EmbeddedAsset& asset);

 private:
  std::span<const EmbeddedAsset> assets_;
};

}  // namespace talvero
