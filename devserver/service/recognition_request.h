// A search request as the client sends it: the photo in Base64 with its declared type, the mode
// and, in manual mode, the frames. Sizes are checked before anything is decoded.
#pragma once

#include <string>
#include <vector>

#include "core/json_fields.h"
#include "core/result.h"
#include "recognition/engine.h"

namespace talvero::service {

inline constexpr size_t kMaxPhotoBytes = 6u << 20;
inline constexpr size_t kMaxPhotoBase64 = 8388608;  // Base64 length of exactly 6 MiB
inline constexpr double kMinFrameSide = 0.02;

struct SearchInput {
  std::string mime;
  std::string photo;  // decoded bytes
  recognition::Mode mode = recognition::Mode::kAuto;
  std::vector<recognition::Box> frames;  // manual mode only
};

Result<SearchInput> read_search_request(const Json& body);

}  // namespace talvero::service
