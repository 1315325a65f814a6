/*
 * Gathers the start-up settings into one LaunchConfig: the asset table is checked first, then the
 * server base is reduced to its origin for the content policy, and the first step to fail ends the
 * build.
 */
#include "core/launch_config.h"

namespace talvero {

std::string LaunchConfig::start_address() const {
  return std::string(kPrivateOrigin) + "/" + std::string(window->content);
}

Expected<LaunchConfig> build_launch_config(std::span<const EmbeddedAsset> assets,
                                           std::string_view default_server_base) {
  auto table = AssetTable::checked(assets);
  if (!table) return table.failure();
  auto origin = origin_of(default_server_base);
  if (!origin) return origin.failure();
  return LaunchConfig{
      .identity = &kProductIdentity,
      .window = &kMainWindow,
      .grant = &main_window_grant(),
      .policy = make_content_policy(*origin),
      .assets = *table,
  };
}

}  // namespace talvero
