// Reads the safetensors format that the model hub ships weights in: an 8-byte little-endian
// header length, a JSON header naming each tensor's dtype, shape and byte range, then the raw
// tensors. Every range is checked against the file, so a file cut short or tampered with is
// refused with a reason instead of being read out of bounds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace talvero::recognition::detail {

struct TensorView {
  std::string dtype;  // "F32", "F16", "BF16", ...
  std::vector<int64_t> shape;
  std::string_view bytes;  // inside the buffer given to read_safetensors
};

using Tensors = std::map<std::string, TensorView, std::less<>>;

// Views into `file`, which must outlive them; an error text when the file is malformed.
std::variant<Tensors, std::string> read_safetensors(std::string_view file);

}  // namespace talvero::recognition::detail
