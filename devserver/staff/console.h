// The staff console: what service staff do on their side, as one-line commands acting on the
// data directory (safe while the server runs: every change is one SQLite write transaction).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/app.h"

namespace talvero::staff {

// Runs one command; 0 on success, 1 when it failed, 2 on a usage error. Prints one line per
// result on `out` and errors on `err`.
int run_command(App& app, const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err);
std::string usage();

}  // namespace talvero::staff
