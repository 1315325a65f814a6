// Base64 against libsodium's decoder and encoder: both must agree on which texts are canonical,
// on what they hold, and on every encoding. Only on ASCII: libsodium 1.0.18 reads every byte
// from 0x80 up as the digit '/', where ours refuses the text.
#include <sodium.h>

#include <algorithm>
#include <optional>
#include <string>

#include "check.h"
#include "core/base64.h"

namespace {

std::optional<std::string> sodium_decode(std::string_view text, int variant) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, variant) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

std::string sodium_encode(std::string_view bytes, int variant) {
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  out.pop_back();  // the terminating zero
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvero;
  std::string_view input(reinterpret_cast<const char*>(data), size);

  auto standard = base64_decode(input);
  auto url = base64url_decode(input);
  if (std::all_of(input.begin(), input.end(), [](char c) { return (c & 0x80) == 0; })) {
    FUZZ_CHECK(standard == sodium_decode(input, sodium_base64_VARIANT_ORIGINAL));
    FUZZ_CHECK(url == sodium_decode(input, sodium_base64_VARIANT_URLSAFE_NO_PADDING));
  } else {
    FUZZ_CHECK(!standard && !url);
  }
  if (standard) FUZZ_CHECK(base64_decoded_size(input) == standard->size());

  FUZZ_CHECK(base64_encode(input) == sodium_encode(input, sodium_base64_VARIANT_ORIGINAL));
  FUZZ_CHECK(base64url_encode(input) ==
             sodium_encode(input, sodium_base64_VARIANT_URLSAFE_NO_PADDING));
  return 0;
}
