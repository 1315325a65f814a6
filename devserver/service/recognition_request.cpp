/*
 * Turns the JSON body of a search into a SearchInput, or returns the failure of the first check
 * that does not pass. The type, size, mode and frames are checked before the photo is decoded, so
 * a request wrong in any of these costs no decoding. The decoded bytes must then match the
 * declared type.
 */
#include "service/recognition_request.h"

#include <cmath>

#include "core/base64.h"
#include "core/texts.h"
#include "service/attachment_check.h"

namespace talvero::service {
namespace {

// Gives nothing unless all four members are present as finite numbers; other members are ignored.
std::optional<recognition::Box> frame_of(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  double f[4];
  const char* names[] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    auto it = v.find(names[i]);
    if (it == v.end() || !it->is_number()) return std::nullopt;
    f[i] = it->get<double>();
    if (!std::isfinite(f[i])) return std::nullopt;
  }
  auto [x, y, w, h] = f;
  // The client's own rule for frames, with its tolerance at the far edges.
  if (x < 0 || y < 0 || w < kMinFrameSide || h < kMinFrameSide || x + w > 1.000001 ||
      y + h > 1.000001)
    return std::nullopt;
  // Trims what the tolerance let through: x 0.5 with width 0.5000005 passes the check and comes
  // out with width 0.5.
  return recognition::Box{x, y, std::min(w, 1 - x), std::min(h, 1 - y)};
}

}  // namespace

Result<SearchInput> read_search_request(const Json& body) {
  SearchInput in;
  auto mime = text_field(body, "mime");
  if (!mime) return mime.failure();
  if (*mime != "image/jpeg" && *mime != "image/png" && *mime != "image/webp")
    return fail(400, text::kSearchPhotoType);
  in.mime = *mime;
  auto data = text_field(body, "dataBase64");
  if (!data) return data.failure();
  if (data->size() > kMaxPhotoBase64 || base64_decoded_size(*data) > kMaxPhotoBytes)
    return fail(413, text::kSearchPhotoTooLarge);
  auto mode = text_field(body, "mode");
  if (!mode) return mode.failure();
  if (*mode == "auto")
    in.mode = recognition::Mode::kAuto;
  else if (*mode == "whole")
    in.mode = recognition::Mode::kWhole;
  else if (*mode == "manual")
    in.mode = recognition::Mode::kManual;
  else
    return fail(400, text::kSearchBadMode);
  // In the other modes regions is not looked at and frames stays empty. One bad region refuses the
  // whole request.
  if (in.mode == recognition::Mode::kManual) {
    auto regions = body.find("regions");
    if (regions == body.end() || !regions->is_array() || regions->empty() ||
        regions->size() > recognition::kMaxRegions)
      return fail(400, text::kSearchBadRegions);
    for (auto& r : *regions) {
      auto frame = frame_of(r);
      if (!frame) return fail(400, text::kSearchBadRegions);
      in.frames.push_back(*frame);
    }
  }
  if (data->empty()) return fail(400, text::kSearchPhotoEmpty);
  auto bytes = base64_decode(*data);
  if (!bytes) return fail(400, text::kSearchPhotoBase64);
  // The declared type is only a claim until here: a PNG sent as image/jpeg is refused.
  if (sniff_mime(*bytes) != in.mime) return fail(400, text::kSearchPhotoMismatch);
  in.photo = std::move(*bytes);
  return in;
}

}  // namespace talvero::service
