/*
 * Maps message names from the page to commands, and commands to the capability each one requires;
 * a name outside the list gives no command.
 */
#include "core/bridge_protocol.h"

#include <string>

#include "core/identity.h"

namespace talvero {

std::optional<BridgeCommand> parse_bridge_command(std::string_view name) {
  if (name == "window.subscribeClose") return BridgeCommand::SubscribeClose;
  if (name == "window.unsubscribeClose") return BridgeCommand::UnsubscribeClose;
  if (name == "window.destroy") return BridgeCommand::DestroyWindow;
  if (name == "drops.take") return BridgeCommand::TakeDroppedFiles;
  if (name == "notify.unread") return BridgeCommand::NotifyUnread;
  return std::nullopt;
}

Capability required_capability(BridgeCommand command) {
  switch (command) {
    case BridgeCommand::SubscribeClose:
    case BridgeCommand::TakeDroppedFiles:
      return Capability::EventListen;
    case BridgeCommand::UnsubscribeClose:
      return Capability::EventUnlisten;
    case BridgeCommand::DestroyWindow:
      return Capability::DestroyWindow;
    case BridgeCommand::NotifyUnread:
      return Capability::Notify;
  }
  // Reached only by a value that is no enumerator, since each enumerator returns above.
  return Capability::DestroyWindow;
}

bool is_private_origin_document(std::string_view uri) {
  // The added "/" ends the host, so a longer host that merely begins with the private one does not
  // match.
  return uri.starts_with(std::string(kPrivateOrigin) + "/");
}

}  // namespace talvero
