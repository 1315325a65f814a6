// Picture and original files, stored once under the data directory by their SHA-256.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace talvero::store {

class BlobStore {
 public:
  explicit BlobStore(std::filesystem::path root) : root_(std::move(root)) {}
  // Writes the bytes (once) and answers their SHA-256 in hex.
  std::string put(std::string_view bytes) const;
  std::filesystem::path path_of(std::string_view sha256) const;

 private:
  std::filesystem::path root_;
};

}  // namespace talvero::store
