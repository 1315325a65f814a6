// Unread service messages on the desktop: a notification through the desktop's notification
// service and the window's urgency hint while the window is not focused. A click on the
// notification raises the window on the service section.
#pragma once

#include "core/unread_notice.h"
#include "platform/webkitgtk/host_state.h"

namespace talvero::webkitgtk {

void show_unread_notice(HostState& state, const UnreadNotice& notice);

// Clears the urgency hint once the window has the focus again.
void watch_window_focus(HostState& state);

// Lets go of the session bus when the window goes.
void stop_notifications(HostState& state);

}  // namespace talvero::webkitgtk
