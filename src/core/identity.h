// What the program is and the one window it opens; fixed at build time.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace talvero {

struct ProductIdentity {
  // The fields are views and own nothing, so they must refer to text that outlives them, as string
  // literals do.
  std::string_view product_name;
  std::string_view version;
  // Kept by hand beside the version text: "0.3.8" goes with {0, 3, 8, 0}, so change both together.
  std::array<int, 4> numeric_version;
  std::string_view identifier;
  std::string_view executable;
  std::string_view description;
  std::string_view authors;
  std::string_view package_name;
  std::string_view company;
  std::string_view icon_png;
  std::string_view icon_ico;
};

// Designated initializers must follow the order of declaration. A field left out is silently
// empty, not an error.
inline constexpr ProductIdentity kProductIdentity{
    .product_name = "TALVERO Desktop",
    .version = "0.3.8",
    .numeric_version = {0, 3, 8, 0},
    .identifier = "com.talvero.desktop",
    .executable = "talvero-public",
    .description = "TALVERO Windows staff workspace",
    .authors = "TALVERO",
    .package_name = "talvero-win-exe",
    .company = "TALVERO 岚朔",
    .icon_png = "icons/icon.png",
    .icon_ico = "icons/icon.ico",
};

struct Size {
  int width;
  int height;
  bool operator==(const Size&) const = default;
};

enum class ColourTheme { FollowSystem, Light, Dark };

// Every setting of the window; a backend applies those its platform has.
struct WindowSettings {
  // Grants are matched against this label: main_window_grant() takes it from kMainWindow, so
  // renaming the window moves its permissions to the new name.
  std::string_view label;
  std::string_view content;
  std::string_view title;
  Size inner_size;
  Size min_inner_size;
  // No value means the window has no upper size limit.
  std::optional<Size> max_inner_size;
  bool centred;
  bool resizable;
  bool maximizable;
  bool minimizable;
  bool closable;
  bool decorations;
  bool shadow;
  bool visible;
  bool focused;
  bool focusable;
  bool fullscreen;
  bool maximized;
  bool transparent;
  bool always_on_top;
  bool always_on_bottom;
  bool on_all_workspaces;
  bool skip_taskbar;
  bool content_protected;
  ColourTheme theme;
  // Dropped files go to the page as drag-and-drop events; the host keeps none for itself.
  bool page_receives_drops;
  bool keyboard_zoom;
  bool extensions;
  bool private_browsing;
  bool scripts;
};

// A bool omitted here would become false without notice, so a new setting that should be on needs
// its own line.
inline constexpr WindowSettings kMainWindow{
    .label = "main",
    .content = "index.html",
    .title = "TALVERO 岚朔 · 客户端",
    .inner_size = {1360, 900},
    .min_inner_size = {960, 640},
    .max_inner_size = std::nullopt,
    .centred = false,
    .resizable = true,
    .maximizable = true,
    .minimizable = true,
    .closable = true,
    .decorations = true,
    .shadow = true,
    .visible = true,
    .focused = true,
    .focusable = true,
    .fullscreen = false,
    .maximized = false,
    .transparent = false,
    .always_on_top = false,
    .always_on_bottom = false,
    .on_all_workspaces = false,
    .skip_taskbar = false,
    .content_protected = false,
    .theme = ColourTheme::FollowSystem,
    .page_receives_drops = true,
    .keyboard_zoom = false,
    .extensions = false,
    .private_browsing = false,
    .scripts = true,
};

// The private origin the interface is served from.
inline constexpr std::string_view kPrivateScheme = "talvero";
inline constexpr std::string_view kPrivateHost = "localhost";
// Spelled out rather than joined from the two constants above, so it must be changed with them:
// "talvero", "://", "localhost". It has no trailing slash, whereas the document addresses accepted
// by the bridge carry one after the host.
inline constexpr std::string_view kPrivateOrigin = "talvero://localhost";

}  // namespace talvero
