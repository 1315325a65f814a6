#pragma once

#include "platform/webkitgtk/host_state.h"

namespace talvero::webkitgtk {

// Serves the private origin from the asset table, and the files the user dropped.
void register_private_scheme(WebKitWebContext* context, HostState& state);

}  // namespace talvero::webkitgtk
