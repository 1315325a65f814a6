/*
 * Decides whether a window may use a native operation: its label must equal the grant's, and the
 * capability must be in the grant's list. Whatever the fixed table for the main window leaves out
 * is refused.
 */
#include "core/grant.h"

#include <algorithm>
#include <array>

#include "core/identity.h"

namespace talvero {

namespace {
constexpr std::array kMainCapabilities{
    Capability::AppInfo,        Capability::EventListen,         Capability::EventUnlisten,
    Capability::EventEmit,      Capability::PathOperations,      Capability::ImageMenuTrayResource,
    Capability::WindowQueries,  Capability::WebviewQueries,      Capability::ToggleMaximize,
    Capability::ToggleDevtools, Capability::CreateWebviewWindow, Capability::ShowWindow,
    Capability::FocusWindow,    Capability::DestroyWindow,       Capability::Notify,
};
}  // namespace

bool Grant::allows(std::string_view label, Capability capability) const {
  return label == window_label &&
         std::find(capabilities.begin(), capabilities.end(), capability) != capabilities.end();
}

const Grant& main_window_grant() {
  // Grant only views its label and list; both refer to constants with static storage, so the
  // returned reference stays usable.
  static const Grant grant{kMainWindow.label, kMainCapabilities};
  return grant;
}

}  // namespace talvero
