// Files the user dropped onto the window, offered to the page through the bridge and served
// from a private path of the origin: only those, and only after the page took them.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvero {

inline constexpr std::string_view kDroppedFilesPath = "/__host/dropped/";

struct DroppedFile {
  std::string id;  // random, so the page cannot guess other files
  std::string path;
  std::string name;
  std::uint64_t size = 0;
  std::string type;
};

class DroppedFiles {
 public:
  // The files of the latest drop, replacing any the page has not taken.
  void offer(std::vector<DroppedFile> files);
  // Hands the latest drop to the page; its files become readable under their ids.
  std::vector<DroppedFile> take();
  // The file behind a request path below kDroppedFilesPath, when the page took it.
  std::optional<DroppedFile> lookup(std::string_view request_path) const;

  static std::string new_id();

 private:
  static constexpr std::size_t kMaxReadable = 256;
  std::vector<DroppedFile> offered_;
  std::deque<DroppedFile> readable_;
};

}  // namespace talvero
