#pragma once

#include "platform/webkitgtk/host_state.h"

namespace talvero::webkitgtk {

// WebKitGTK gives the page drop events without their files; the host takes the files of drags
// from other programs and offers them to the page through the bridge.
void watch_file_drops(HostState& state);

}  // namespace talvero::webkitgtk
