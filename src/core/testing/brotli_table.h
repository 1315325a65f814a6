// Builds small asset tables for tests, compressed like the real generator does.
#pragma once

#include <brotli/encode.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/asset_table.h"

namespace talvero::testing {

class BrotliTable {
 public:
  // Entries must be given sorted by key, as the generator emits them.
  explicit BrotliTable(std::initializer_list<std::pair<std::string, std::string>> files) {
    for (const auto& [key, content] : files) {
      keys_.push_back(key);
      auto& out = streams_.emplace_back(BrotliEncoderMaxCompressedSize(content.size()) + 16);
      std::size_t size = out.size();
      BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                            content.size(), reinterpret_cast<const std::uint8_t*>(content.data()),
                            &size, out.data());
      out.resize(size);
      entries_.push_back({keys_.back(), streams_.back(), content.size()});
    }
  }

  AssetTable table() const { return AssetTable(entries_); }
  std::vector<EmbeddedAsset>& entries() { return entries_; }

 private:
  std::deque<std::string> keys_;
  std::deque<std::vector<std::uint8_t>> streams_;
  std::vector<EmbeddedAsset> entries_;
};

}  // namespace talvero::testing
