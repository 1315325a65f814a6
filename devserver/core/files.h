// Whole files read into memory: pictures, attachments and blobs are small enough.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace talvero {

// The file's bytes; nullopt when it is missing, not a regular file, or cannot be opened.
std::optional<std::string> read_file(const std::filesystem::path& path);

}  // namespace talvero
