/*
 * Holds dropped files in two stages: offered until the page takes them, then readable by id.
 */
#include "core/dropped_files.h"

#include <algorithm>

#include "core/random_token.h"

namespace talvero {

void DroppedFiles::offer(std::vector<DroppedFile> files) {
  offered_ = std::move(files);
}

std::vector<DroppedFile> DroppedFiles::take() {
  auto taken = std::move(offered_);
  // A moved-from vector has unspecified contents; clearing makes a second take return nothing.
  offered_.clear();
  for (const auto& file : taken) {
    readable_.push_back(file);
    // Beyond 256 files the oldest stops being readable.
    if (readable_.size() > kMaxReadable) readable_.pop_front();
  }
  return taken;
}

std::optional<DroppedFile> DroppedFiles::lookup(std::string_view request_path) const {
  if (!request_path.starts_with(kDroppedFilesPath)) return std::nullopt;
  // The whole remainder must equal an id, so nothing may follow it.
  auto id = request_path.substr(kDroppedFilesPath.size());
  auto it = std::find_if(readable_.begin(), readable_.end(),
                         [&](const DroppedFile& f) { return f.id == id; });
  if (it == readable_.end()) return std::nullopt;
  return *it;
}

std::string DroppedFiles::new_id() {
  return random_token(24);
}

}  // namespace talvero
