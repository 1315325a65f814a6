// Attachments as the client uploads them: Base64 in JSON, checked against the declared type.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace talvero::service {

struct Attachment {
  std::string name, mime, bytes;
};

inline constexpr size_t kMaxImageBytes = 6u << 20;
inline constexpr size_t kMaxPdfBytes = 12u << 20;

// PNG, JPEG and WebP up to 6 MB, PDF up to 12 MB; the bytes must be of the declared type.
Result<Attachment> check_attachment(std::string_view name, std::string_view mime,
                                    std::string_view data_base64);
// The type the bytes show, or "" for none of the four.
std::string_view sniff_mime(std::string_view bytes);

}  // namespace talvero::service
