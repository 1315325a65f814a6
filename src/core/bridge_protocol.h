// Messages the page sends the host through the script bridge.
#pragma once

#include <optional>
#include <string_view>

#include "core/grant.h"

namespace talvero {

enum class BridgeCommand {
  SubscribeClose,    // "window.subscribeClose"
  UnsubscribeClose,  // "window.unsubscribeClose"
  DestroyWindow,     // "window.destroy"
  TakeDroppedFiles,  // "drops.take"
  NotifyUnread,      // "notify.unread": { count, language }
};

std::optional<BridgeCommand> parse_bridge_command(std::string_view name);

Capability required_capability(BridgeCommand command);

// Only documents of the private origin may use the bridge.
bool is_private_origin_document(std::string_view uri);

}  // namespace talvero
