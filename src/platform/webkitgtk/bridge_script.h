#pragma once

namespace talvero::webkitgtk {

// Injected at document start into the private origin's top frame: the frozen global
// window.talvero, whose presence tells the interface that it runs in the desktop host.
extern const char kBridgeScript[];

}  // namespace talvero::webkitgtk
