// Standard Base64 for attachments. A plain table decoder: attachment bodies are up to 16 MB
// and hold no secrets, so a constant-time decoder would only cost time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvero {

std::string base64_encode(std::string_view bytes);
// nullopt unless the text is canonical padded Base64 without white space.
std::optional<std::string> base64_decode(std::string_view text);
// Decoded size of a well-formed text, to refuse oversize uploads before decoding.
size_t base64_decoded_size(std::string_view text);

std::string base64url_encode(std::string_view bytes);  // unpadded
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace talvero
