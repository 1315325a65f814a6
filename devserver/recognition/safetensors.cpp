/*
 * Parses a safetensors buffer into named views without copying tensor data. The header length is
 * checked before the JSON is parsed, and each tensor's shape and byte range must agree before its
 * view is stored. The first fault ends the read with a text, so a caller gets no partial map.
 */
#include "recognition/safetensors.h"

#include <nlohmann/json.hpp>

namespace talvero::recognition::detail {
namespace {

// A header beyond this is no model of ours: refused before it is parsed.
constexpr uint64_t kMaxHeader = 100u << 20;

// Bytes per element, or 0 for a dtype not listed, which the caller turns into an error.
int64_t element_size(const std::string& dtype) {
  if (dtype == "F64" || dtype == "I64" || dtype == "U64") return 8;
  if (dtype == "F32" || dtype == "I32" || dtype == "U32") return 4;
  if (dtype == "F16" || dtype == "BF16" || dtype == "I16" || dtype == "U16") return 2;
  if (dtype == "I8" || dtype == "U8" || dtype == "BOOL") return 1;
  return 0;
}

}  // namespace

std::variant<Tensors, std::string> read_safetensors(std::string_view file) {
  if (file.size() < 8) return std::string("shorter than its header length");
  uint64_t length = 0;
  // Starts at the last byte because the length is little-endian: 10 01 followed by six zero bytes
  // (hex) gives 0x0110 = 272.
  for (int i = 7; i >= 0; --i) length = length << 8 | uint8_t(file[size_t(i)]);
  // The size check above keeps `file.size() - 8` from wrapping.
  if (length > kMaxHeader || length > file.size() - 8)
    return std::string("header length beyond the file");
  // With exceptions off, bad JSON yields a discarded value, which the object check below refuses.
  auto header = nlohmann::json::parse(file.substr(8, length), nullptr, false);
  if (!header.is_object()) return std::string("header is not a JSON object");
  std::string_view data = file.substr(8 + length);
  Tensors out;
  for (auto& [name, entry] : header.items()) {
    if (name == "__metadata__") continue;
    auto dtype = entry.find("dtype");
    auto shape = entry.find("shape");
    auto offsets = entry.find("data_offsets");
    if (!entry.is_object() || dtype == entry.end() || !dtype->is_string() || shape == entry.end() ||
        !shape->is_array() || offsets == entry.end() || !offsets->is_array() ||
        offsets->size() != 2)
      return "tensor " + name + " is not described";
    TensorView t;
    t.dtype = dtype->get<std::string>();
    // Starts as one element's bytes and is multiplied by each dimension: F32 with shape [2, 3]
    // gives 4 * 2 * 3 = 24. An empty shape is a scalar of one element.
    int64_t size = element_size(t.dtype);
    if (size == 0) return "tensor " + name + " has an unknown dtype";
    for (auto& d : *shape) {
      if (!d.is_number_unsigned() || d.get<uint64_t>() > (uint64_t(1) << 40))
        return "tensor " + name + " has a bad shape";
      t.shape.push_back(d.get<int64_t>());
      // Bounded by the file's size, so the product cannot overflow.
      if (size > 0 && t.shape.back() > 0 && size > int64_t(file.size()) / t.shape.back())
        return "tensor " + name + " is larger than the file";
      // A dimension of 0 makes the size 0, and the tensor then needs an empty byte range.
      size *= t.shape.back();
    }
    const auto& begin = (*offsets)[0];
    const auto& end = (*offsets)[1];
    // Offsets count from the end of the header. Begin must not pass end, or the subtraction below
    // would wrap.
    if (!begin.is_number_unsigned() || !end.is_number_unsigned() ||
        begin.get<uint64_t>() > end.get<uint64_t>() || end.get<uint64_t>() > data.size())
      return "tensor " + name + " lies beyond the file";
    if (int64_t(end.get<uint64_t>() - begin.get<uint64_t>()) != size)
      return "tensor " + name + " does not fill its byte range";
    t.bytes = data.substr(begin.get<uint64_t>(), size_t(size));
    out.emplace(name, std::move(t));
  }
  return out;
}

}  // namespace talvero::recognition::detail
