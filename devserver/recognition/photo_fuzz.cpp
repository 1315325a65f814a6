// A search photo as the client sends it: its declared type (JPEG, PNG, WebP, or one the
// service does not take) and its bytes, through the request's checks and then the decoder with
// its pixel-count refusal. Whatever it is, it is refused with a reason or decoded within bounds.
#include <string>

#include "check.h"
#include "core/base64.h"
#include "recognition/engine.h"
#include "service/recognition_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvero;
  if (size == 0) return 0;
  static const char* const kTypes[] = {"image/jpeg", "image/png", "image/webp", "image/gif"};
  static const int kSides[] = {0, 320, 1024, 2048};
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  Json body{{"mime", kTypes[data[0] & 3]}, {"dataBase64", base64_encode(bytes)}, {"mode", "whole"}};

  auto input = service::read_search_request(body);
  if (!input) {
    FUZZ_CHECK(input.failure().status == 400 || input.failure().status == 413);
    return 0;
  }
  int side = kSides[(data[0] >> 2) & 3];
  auto decoded = recognition::decode_picture(input->photo, side == 0 ? 1 << 16 : side);
  if (auto* picture = std::get_if<recognition::DecodedPicture>(&decoded)) {
    FUZZ_CHECK(picture->width > 0 && picture->height > 0);
    FUZZ_CHECK(uint64_t(picture->width) * uint64_t(picture->height) <=
               recognition::kMaxPhotoPixels);
    FUZZ_CHECK(picture->rgb.size() == size_t(picture->width) * size_t(picture->height) * 3);
    if (side > 0) FUZZ_CHECK(std::max(picture->width, picture->height) <= side);
  }
  return 0;
}
