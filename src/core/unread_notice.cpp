/*
 * Refuses unusable counts before any text is built, then words the notice in one of two languages.
 */
#include "core/unread_notice.h"

#include <cmath>

namespace talvero {

std::optional<UnreadNotice> unread_notice(double count, std::string_view language) {
  // The range is checked before the cast to int, which is undefined for a double that int cannot
  // hold; 2.5 fails the comparison with its floor.
  if (!std::isfinite(count) || count < 1 || count > kMaxNoticeCount || std::floor(count) != count)
    return std::nullopt;
  auto n = std::to_string(static_cast<int>(count));
  if (language == "en") {
    return UnreadNotice{"New message from service",
                        n + (count == 1 ? " unread message" : " unread messages")};
  }
  return UnreadNotice{"客服有新消息", n + " 条未读"};
}

}  // namespace talvero
