// `staff demo <phone>`: a realistic history for trying the client with one account: orders in
// several stages, quotes in every status, notifications read and unread, a long conversation
// with image and PDF attachments, favorites and views.
#pragma once

#include <string>

#include "app/app.h"
#include "store/accounts_store.h"

namespace talvero::seed {

struct DemoSummary {
  int orders = 0, quotes = 0, messages = 0, favorites = 0, views = 0;
};

DemoSummary fill_demo_history(App& app, const store::Customer& customer);

}  // namespace talvero::seed
