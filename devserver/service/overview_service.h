// The account overview: counts and the latest order in one read.
#pragma once

#include "core/json_fields.h"
#include "store/accounts_store.h"
#include "store/db.h"

namespace talvero::service {

class OverviewService {
 public:
  explicit OverviewService(store::Database& db) : db_(db) {}

  Json overview(const store::Customer& customer);

 private:
  store::Database& db_;
};

}  // namespace talvero::service
