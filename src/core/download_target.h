// Where a download the page starts is saved: inside the Downloads folder, never over a file.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace talvero {

// A single safe file name from whatever name the page suggests: the last path component,
// without control characters, leading dots or trailing dots and spaces; "download" when
// nothing is left. Names longer than the file system allows are shortened, keeping the
// extension.
std::string safe_file_name(std::string_view suggested);

// The first free path in folder for the suggested name: "name.ext", then "name (1).ext", …
std::filesystem::path download_target(
    const std::filesystem::path& folder, std::string_view suggested,
    const std::function<bool(const std::filesystem::path&)>& exists);

}  // namespace talvero
