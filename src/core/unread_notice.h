// The desktop notification for unread service messages, apart from how a desktop shows it.
// It carries the count only: a message's text may be private and never leaves the window.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvero {

struct UnreadNotice {
  std::string summary;
  std::string body;
};

inline constexpr int kMaxNoticeCount = 99'999;

// The notice in the page's language ("en", anything else is Chinese); none for a count that is
// not a whole number from 1 to kMaxNoticeCount.
std::optional<UnreadNotice> unread_notice(double count, std::string_view language);

}  // namespace talvero
