// `staff big-account <phone>`: an account with long lists (2,000 orders, 5,000 notifications,
// 300 quotes), for measuring the paged routes and the account view at volume.
#pragma once

#include "app/app.h"
#include "store/accounts_store.h"

namespace talvero::seed {

struct BigAccountSummary {
  int orders = 0, notifications = 0, quotes = 0;
};

// One write transaction; rows go straight to the stores, without per-row services.
BigAccountSummary fill_big_account(App& app, const store::Customer& customer);

}  // namespace talvero::seed
