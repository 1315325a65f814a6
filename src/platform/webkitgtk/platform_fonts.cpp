#include "platform/webkitgtk/platform_fonts.h"

namespace talvero::webkitgtk {

// The list names Segoe UI and Microsoft YaHei before the system's sans-serif. Linux has neither,
// so a page looks the same with the sans-serif alone, but WebKit searches fontconfig for each
// missing family before the first layout: about 50 ms of the window's start. A user style
// sheet's important rule outranks the page's own.
void use_platform_fonts(WebKitUserContentManager* content) {
  auto* fonts = webkit_user_style_sheet_new(":root { font-family: sans-serif !important; }",
                                            WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content, fonts);
  webkit_user_style_sheet_unref(fonts);
}

}  // namespace talvero::webkitgtk
