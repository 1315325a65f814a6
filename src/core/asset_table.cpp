/*
 * Finds embedded files by key and unpacks them, working on a span whose storage the caller must
 * keep alive.
 */
#include "core/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>

namespace talvero {

// Each key must be strictly greater than the one before, which rules out duplicates as well as
// disorder; find's binary search depends on that order.
Expected<AssetTable> AssetTable::checked(std::span<const EmbeddedAsset> assets) {
  for (std::size_t i = 0; i < assets.size(); ++i) {
    if (!assets[i].key.starts_with('/')) {
      return Failure{"asset key without a leading slash: " + std::string(assets[i].key)};
    }
    if (i > 0 && !(assets[i - 1].key < assets[i].key)) {
      return Failure{"asset keys out of order or repeated at " + std::string(assets[i].key)};
    }
  }
  return AssetTable(assets);
}

const EmbeddedAsset* AssetTable::find(std::string_view key) const {
  auto it = std::lower_bound(assets_.begin(), assets_.end(), key,
                             [](const EmbeddedAsset& a, std::string_view k) { return a.key < k; });
  // lower_bound gives the first key not less than the wanted one, which may be a different key or
  // the end.
  return it != assets_.end() && it->key == key ? &*it : nullptr;
}

std::optional<std::string> AssetTable::decompress(const EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  std::size_t decoded = asset.size;
  // The buffer is exactly the declared size, so a stream longer than declared fails too.
  auto result = BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &decoded,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  // A stream shorter than declared decodes successfully, so the length needs its own check.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size) return std::nullopt;
  return out;
}

}  // namespace talvero
