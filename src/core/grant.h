// Which native operations the pages of which window may call.
#pragma once

#include <span>
#include <string_view>

namespace talvero {

enum class Capability {
  // The default set.
  AppInfo,
  EventListen,
  EventUnlisten,
  EventEmit,
  PathOperations,
  ImageMenuTrayResource,
  WindowQueries,
  WebviewQueries,
  ToggleMaximize,
  ToggleDevtools,
  // Granted beyond the defaults.
  CreateWebviewWindow,
  ShowWindow,
  FocusWindow,
  DestroyWindow,
  // A desktop notification of unread service messages.
  Notify,
};

struct Grant {
  std::string_view window_label;
  std::span<const Capability> capabilities;

  bool allows(std::string_view label, Capability capability) const;
};

// The grant of the main window: the defaults and exactly five more operations.
const Grant& main_window_grant();

}  // namespace talvero
