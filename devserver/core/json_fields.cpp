/*
 * Reads a request body into a JSON object and takes single fields out of it, handing back a 400
 * Failure when either goes wrong. parse_object measures the nesting before it parses; the field
 * readers then look up their key through find, so a null counts as absent, and build their errors
 * through wrong_type. The array and object readers return pointers into the caller's Json, which
 * must outlive them unchanged.
 */
#include "core/json_fields.h"

#include <cstring>

#include "core/fields.h"
#include "core/texts.h"

namespace talvero {
namespace {

// "contact.name" and "items[].quantity" name the key after the last dot.
std::string key_of(std::string_view field) {
  auto dot = field.rfind('.');
  return std::string(dot == std::string_view::npos ? field : field.substr(dot + 1));
}

const Json* find(const Json& obj, std::string_view field) {
  auto it = obj.find(key_of(field));
  return it == obj.end() || it->is_null() ? nullptr : &*it;
}

}  // namespace

Failure wrong_type(std::string_view field) {
  return Failure{400, field::wrong_type_message(field)};
}

bool nesting_within(std::string_view json, size_t limit) {
  size_t depth = 0;
  for (size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    if (c == '"') {  // skip the string: to its first quote not escaped by a backslash
      for (;;) {
        auto* quote =
            static_cast<const char*>(std::memchr(json.data() + i + 1, '"', json.size() - i - 1));
        // An unterminated string hides whatever follows, so no more levels can open; the parser
        // then refuses the text.
        if (!quote) return true;
        i = static_cast<size_t>(quote - json.data());
        // An even run of backslashes escapes only itself, so the quote closes the string: two
        // before it end the string, one makes it part of the text. The run stops at the opening
        // quote at the latest.
        size_t slashes = 0;
        while (json[i - 1 - slashes] == '\\') ++slashes;
        if (slashes % 2 == 0) break;
      }
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

Result<Json> parse_object(std::string_view body) {
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return Json::object();
  if (!nesting_within(body, kMaxJsonDepth)) return fail(400, text::kJsonTooDeep);
  // The false makes bad input come back as a discarded value instead of an exception.
  auto parsed = Json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return fail(400, text::kBadJson);
  return parsed;
}

Result<std::string> text_field(const Json& obj, std::string_view field) {
  const Json* v = find(obj, field);
  if (!v || !v->is_string()) return wrong_type(field);
  return v->get<std::string>();
}

Result<std::string> optional_text_field(const Json& obj, std::string_view field,
                                        std::string_view fallback) {
  const Json* v = find(obj, field);
  if (!v) return std::string(fallback);
  if (!v->is_string()) return wrong_type(field);
  return v->get<std::string>();
}

Result<int64_t> integer_field(const Json& obj, std::string_view field) {
  const Json* v = find(obj, field);
  if (!v || !v->is_number_integer()) return wrong_type(field);
  // A larger unsigned value would turn negative in int64_t: 9223372036854775807 passes,
  // 9223372036854775808 is refused.
  if (v->is_number_unsigned() && v->get<uint64_t>() > INT64_MAX) return wrong_type(field);
  return v->get<int64_t>();
}

Result<const Json*> array_field(const Json& obj, std::string_view field) {
  const Json* v = find(obj, field);
  if (!v || !v->is_array()) return wrong_type(field);
  return v;
}

Result<const Json*> object_field(const Json& obj, std::string_view field) {
  const Json* v = find(obj, field);
  if (!v || !v->is_object()) return wrong_type(field);
  return v;
}

Result<const Json*> optional_object_field(const Json& obj, std::string_view field) {
  const Json* v = find(obj, field);
  if (!v) return static_cast<const Json*>(nullptr);
  if (!v->is_object()) return wrong_type(field);
  return v;
}

}  // namespace talvero
