// Typed reads of JSON request bodies. A missing field or one of the wrong type is a 400 whose
// message names the field (core/fields.h).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace talvero {

using Json = nlohmann::json;

// The body as a JSON object; an empty body reads as {}.
Result<Json> parse_object(std::string_view body);

Result<std::string> text_field(const Json& obj, std::string_view field);
// Absent or null reads as `fallback`.
Result<std::string> optional_text_field(const Json& obj, std::string_view field,
                                        std::string_view fallback = "");
Result<int64_t> integer_field(const Json& obj, std::string_view field);
Result<const Json*> array_field(const Json& obj, std::string_view field);
Result<const Json*> object_field(const Json& obj, std::string_view field);
// nullptr when absent or null.
Result<const Json*> optional_object_field(const Json& obj, std::string_view field);

Failure wrong_type(std::string_view field);

}  // namespace talvero
