#pragma once

#include "platform/webkitgtk/host_state.h"

namespace talvero::webkitgtk {

// The content manager of the main view, with the bridge script and its message handler.
WebKitUserContentManager* create_bridge(HostState& state);

// Answers a close request of the window: TRUE keeps the window (for now).
gboolean on_close_requested(GtkWidget* window, GdkEvent* event, gpointer data);

// Stops waiting for the page's answer; a late answer is then ignored.
void abandon_close_question(HostState& state);

}  // namespace talvero::webkitgtk
