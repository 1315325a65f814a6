#pragma once

#include "platform/webkitgtk/host_state.h"

namespace talvero::webkitgtk {

// Window "main" with its webview, loading the interface from the private origin.
void open_main_window(HostState& state);

}  // namespace talvero::webkitgtk
