#pragma once

#include "platform/webkitgtk/host_state.h"

namespace talvero::webkitgtk {

// The web context: persistent storage for the user, the private scheme, the sandbox,
// downloads and, in the test build, automation.
WebKitWebContext* create_web_context(HostState& state);

}  // namespace talvero::webkitgtk
