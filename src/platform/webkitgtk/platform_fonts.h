// The interface's type on this platform.
#pragma once

#include <webkit2/webkit2.h>

namespace talvero::webkitgtk {

// Gives every page of the view the system's sans-serif in place of the style sheet's font
// list, whose first families are Windows ones.
void use_platform_fonts(WebKitUserContentManager* content);

}  // namespace talvero::webkitgtk
