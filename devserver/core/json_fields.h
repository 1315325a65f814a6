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

// Arrays and objects nested deeper than this are refused: what is stored as sent stays
// bounded, and writing it out again never runs out of stack.
inline constexpr size_t kMaxJsonDepth = 64;

// The body as a JSON object; an empty body reads as {}.
Result<Json> parse_object(std::string_view body);
// True when no array or object in `json` lies deeper than `limit` levels (the outermost is 1).
bool nesting_within(std::string_view json, size_t limit);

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
