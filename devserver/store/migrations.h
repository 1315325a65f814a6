// Numbered schema migrations, applied in order; PRAGMA user_version records the last one.
#pragma once

#include "store/db.h"

namespace talvero::store {

void migrate(Database& db);

}  // namespace talvero::store
