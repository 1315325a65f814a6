// Everything the host starts with, built before any window exists.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/asset_table.h"
#include "core/content_policy.h"
#include "core/expected.h"
#include "core/grant.h"
#include "core/identity.h"

namespace talvero {

struct LaunchConfig {
  const ProductIdentity* identity;
  const WindowSettings* window;
  const Grant* grant;
  ContentPolicy policy;
  AssetTable assets;

  // The address the window loads first.
  std::string start_address() const;
};

// Fails when the asset table is malformed or the default server base is not an http(s)
// address.
Expected<LaunchConfig> build_launch_config(std::span<const EmbeddedAsset> assets,
                                           std::string_view default_server_base);

// Exit status of a process whose launch configuration could not be built.
inline constexpr int kExitLaunchConfigFailed = 101;

}  // namespace talvero
