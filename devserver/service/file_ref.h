// A stored file the HTTP layer streams from disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace talvero::service {

struct FileRef {
  std::filesystem::path path;
  std::string mime;
  int64_t bytes = 0;
  std::string sha256;  // also the ETag: the content never changes under its name
  std::string name;    // offered when saving; empty for pictures
};

}  // namespace talvero::service
