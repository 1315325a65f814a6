/*
 * Reads a regular file whole; the error_code overload makes a failed lookup return nullopt instead
 * of throwing.
 */
#include "core/files.h"

#include <fstream>
#include <iterator>

namespace talvero {

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

}  // namespace talvero
