/*
 * Accepts an upload only if its declared type, name, size, encoding and leading bytes all pass,
 * and answers with the first failure. The cheap checks on the text come before decoding, and the
 * decoded bytes must match the declared type.
 */
#include "service/attachment_check.h"

#include "core/base64.h"
#include "core/texts.h"
#include "core/validate.h"

namespace talvero::service {

std::string_view sniff_mime(std::string_view b) {
  if (b.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (b.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  // Bytes 4 to 7 hold a length and are skipped; the size test keeps substr within range.
  if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") return "image/webp";
  if (b.starts_with("%PDF-")) return "application/pdf";
  return "";
}

Result<Attachment> check_attachment(std::string_view name, std::string_view mime,
                                    std::string_view data_base64) {
  bool pdf = mime == "application/pdf";
  if (!pdf && mime != "image/png" && mime != "image/jpeg" && mime != "image/webp")
    return fail(400, text::kAttachmentType);
  if (name.empty() || utf8_length(name) > 200 || has_control_chars(name) ||
      name.find_first_of("/\\") != std::string_view::npos || name == "." || name == "..")
    return fail(400, text::kBadAttachmentName);
  // Refused by size before anything is decoded.
  if (base64_decoded_size(data_base64) > (pdf ? kMaxPdfBytes : kMaxImageBytes))
    return fail(413, pdf ? text::kPdfTooLarge : text::kImageTooLarge);
  auto bytes = base64_decode(data_base64);
  if (!bytes) return fail(400, text::kAttachmentBase64);
  if (bytes->empty()) return fail(400, text::kAttachmentEmpty);
  // Unrecognised content sniffs as an empty string, which equals none of the accepted types and so
  // fails here.
  if (sniff_mime(*bytes) != mime) return fail(400, text::kAttachmentMismatch);
  return Attachment{std::string(name), std::string(mime), std::move(*bytes)};
}

}  // namespace talvero::service
