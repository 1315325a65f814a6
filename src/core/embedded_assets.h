// The interface built into this program; the asset generator writes the definition.
#pragma once

#include <span>

#include "core/asset_table.h"

namespace talvero {

extern const std::span<const EmbeddedAsset> kEmbeddedAssets;

}  // namespace talvero
