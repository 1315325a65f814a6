// What the fuzz targets of the local core API share: one seeded server (its data directory
// made once per process, removed at exit) and a customer signed in to it.
#pragma once

#include <string>
#include <string_view>

#include "app/app.h"
#include "http/exchange.h"

namespace talvero::fuzz {

App& app();
// The token of a customer registered once per process.
const std::string& customer_token();
// The next part of a fuzz input: its bytes up to the next 0xFF, taken off the input with it,
// so that a mutation of one part leaves the others where they were.
std::string_view take_part(std::string_view& input);

}  // namespace talvero::fuzz
