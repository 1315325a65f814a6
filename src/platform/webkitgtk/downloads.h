#pragma once

#include <webkit2/webkit2.h>

namespace talvero::webkitgtk {

// Saves downloads the page starts into the user's Downloads folder under the name the page
// gives, never overwriting a file and never outside that folder.
void watch_downloads(WebKitWebContext* context);

}  // namespace talvero::webkitgtk
