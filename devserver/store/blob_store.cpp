/*
 * Stores byte strings as files named by their SHA-256, so putting the same bytes again returns the
 * same name without a second write.
 */
#include "store/blob_store.h"

#include <fstream>
#include <system_error>

#include "core/ids.h"
#include "store/db.h"

namespace talvero::store {

// The first two hex digits name a subfolder: ab12... lies in root/ab/ab12...
std::filesystem::path BlobStore::path_of(std::string_view sha256) const {
  return root_ / std::string(sha256.substr(0, 2)) / std::string(sha256);
}

std::string BlobStore::put(std::string_view bytes) const {
  std::string sha = sha256_hex(bytes);
  auto path = path_of(sha);
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return sha;
  std::filesystem::create_directories(path.parent_path());
  // Written beside its final name and renamed, so a reader never sees a partial file.
  auto partial = path;
  // The random suffix keeps two writers of the same bytes out of each other's partial file.
  partial += ".part" + random_hex(4);
  {
    std::ofstream out(partial, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw DbError("cannot write " + partial.string());
  }
  std::filesystem::rename(partial, path);
  return sha;
}

}  // namespace talvero::store
