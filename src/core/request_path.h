// Mapping a request path of the private origin to the asset that answers it.
#pragma once

#include <string>
#include <string_view>

#include "core/asset_table.h"

namespace talvero {

// Decodes percent-escapes; byte sequences that are not UTF-8 become U+FFFD. A "%" that does not
// start an escape stays as it is.
std::string percent_decode_lossy(std::string_view path);

// The asset serving a path ("/", "/settings", "/assets/x.css/"), falling back to the index
// document for every unknown path; nothing only when the table has no index document.
const EmbeddedAsset* resolve_request_path(const AssetTable& table, std::string_view path);

}  // namespace talvero
