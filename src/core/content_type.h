// The content type of a served file: by extension, else by its first bytes.
#pragma once

#include <string_view>

namespace talvero {

std::string_view content_type_for(std::string_view key, std::string_view bytes);

}  // namespace talvero
