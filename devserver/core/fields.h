// Names of the JSON body fields the server reads. A body with a field of the wrong type is
// refused with a message naming it; the dictionary test checks each of those messages.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace talvero::field {

#define TALVERO_BODY_FIELDS(X)             \
  X(kPhone, "phone")                       \
  X(kPin, "pin")                           \
  X(kDisplayName, "displayName")           \
  X(kProductIds, "productIds")             \
  X(kItems, "items")                       \
  X(kItemProductId, "items[].productId")   \
  X(kItemSampleSize, "items[].sampleSize") \
  X(kItemQuantity, "items[].quantity")     \
  X(kContact, "contact")                   \
  X(kContactName, "contact.name")          \
  X(kContactPhone, "contact.phone")        \
  X(kContactAddress, "contact.address")    \
  X(kContactNote, "contact.note")          \
  X(kTitle, "title")                       \
  X(kText, "text")                         \
  X(kClientMessageId, "clientMessageId")   \
  X(kCard, "card")                         \
  X(kName, "name")                         \
  X(kMime, "mime")                         \
  X(kDataBase64, "dataBase64")             \
  X(kDecision, "decision")

#define TALVERO_DECLARE_FIELD(id, name) inline constexpr std::string_view id = name;
TALVERO_BODY_FIELDS(TALVERO_DECLARE_FIELD)
#undef TALVERO_DECLARE_FIELD

#define TALVERO_LIST_FIELD(id, name) name,
inline constexpr std::array kAll = {TALVERO_BODY_FIELDS(TALVERO_LIST_FIELD)};
#undef TALVERO_LIST_FIELD

inline std::string wrong_type_message(std::string_view name) {
  return "字段 " + std::string(name) + " 缺失或类型不正确";
}

}  // namespace talvero::field
