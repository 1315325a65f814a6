/*
 * Fills one customer's account with bulk demo orders, quotes and notifications. Product ids are
 * read from the catalogue first, then a single write callback inserts everything through three
 * stores on the same database. Orders go in before notifications, because the notices cite the
 * public ids collected while the orders are inserted. Stages, statuses and products are picked by
 * index modulo, so their sequence is the same on every run with the same catalogue.
 */
#include "seed/big_account.h"

#include <nlohmann/json.hpp>

#include "core/clock.h"
#include "core/ids.h"
#include "core/stages.h"
#include "core/texts.h"
#include "service/notification_service.h"
#include "service/quote_service.h"
#include "store/catalog_store.h"
#include "store/notifications_store.h"
#include "store/orders_store.h"
#include "store/quotes_store.h"

namespace talvero::seed {
namespace {

using Json = nlohmann::json;
// Raising a count stretches its time span, as rows have fixed spacing: 5,000 notices 100 minutes
// apart cover about 347 days, and 2,000 orders 150 minutes apart about 208. Past 365 days, rows
// would be dated in the future.
constexpr size_t kOrders = 2000, kNotifications = 5000, kQuotes = 300;
// In milliseconds, and 64-bit because the offsets outgrow 32 bits: the last notice lies 4,999 *
// 100 * 60,000, about 30 billion, after the start.
constexpr int64_t kMinute = 60 * 1000;

}  // namespace

// Nothing here looks for earlier rows, so a second call adds another full batch. The summary
// counts only this call's inserts.
BigAccountSummary fill_big_account(App& app, const store::Customer& customer) {
  std::vector<std::string> ids;
  for (auto& row : store::CatalogStore(app.db()).listing()) ids.push_back(row.public_id);
  const std::string name = customer.display_name.empty() ? "Demo" : customer.display_name;
  // Spread over the last year, oldest first, so every list has a long tail behind its first page.
  const int64_t start = now_ms() - 365LL * 24 * 60 * kMinute;
  BigAccountSummary summary;
  app.db().write([&] {
    store::OrdersStore orders(app.db());
    store::NotificationsStore notes(app.db());
    store::QuotesStore quotes(app.db());
    std::vector<std::string> order_ids;
    for (size_t i = 0; i < kOrders; ++i) {
      int64_t at = start + static_cast<int64_t>(i) * 150 * kMinute;
      Json items = Json::array();
      // With 10 products, order 4 takes ids 2 and 3 (12 % 10, 13 % 10). An empty catalogue leaves
      // the items an empty array and avoids a modulo by zero.
      for (size_t k = 0; k < 2 && !ids.empty(); ++k)
        items.push_back({{"productId", ids[(i * 3 + k) % ids.size()]},
                         {"sampleSize", "A4"},
                         {"quantity", static_cast<int>(k + 1)}});
      Json contact{{"name", name},
                   {"phone", customer.phone},
                   {"address", "Shanghai, Demo Road 88"},
                   {"note", ""}};
      const Stage& stage = stages()[i % stages().size()];
      store::OrderRow row{0,
                          new_id("order"),
                          customer.id,
                          customer.company,
                          std::string(stage.code),
                          items.dump(),
                          contact.dump(),
                          std::nullopt,
                          std::nullopt,
                          at};
      // The timeline entries below need the id that the insert returns; the row is built with 0.
      row.id = orders.insert(row, std::nullopt);
      orders.add_timeline(row.id, at, text::kActorCustomer, text::kOrderPlacedNote);
      // Compared by address, so stages() must hand out the same elements on each call. An order in
      // the first stage has only its placement entry.
      if (&stage != &stages()[0])
        orders.add_timeline(row.id, at + 60 * kMinute, text::kActorService, stage.note);
      order_ids.push_back(row.public_id);
      ++summary.orders;
    }
    for (size_t i = 0; i < kQuotes; ++i) {
      auto status = std::string(service::kQuoteStatuses[i % service::kQuoteStatuses.size()]);
      Json products = Json::array();
      if (!ids.empty()) products.push_back(ids[i % ids.size()]);
      int64_t at = start + static_cast<int64_t>(i) * 1000 * kMinute;
      store::QuoteRow row{0,
                          new_id("quote"),
                          customer.id,
                          customer.company,
                          customer.email,
                          std::string(text::kDefaultQuoteMessage),
                          status,
                          products.dump(),
                          at};
      row.id = quotes.insert(row);
      quotes.add_version(row.id, {"draft", at, std::string(text::kQuoteDraftNote)});
      // A quote still in draft keeps one version; the others get their current status as a second,
      // a minute later.
      if (status != "draft")
        quotes.add_version(row.id, {status, at + kMinute, std::string(text::kQuoteStaffNote)});
      ++summary.quotes;
    }
    // Stage notices naming the orders; the newest 200 stay unread.
    for (size_t i = 0; i < kNotifications; ++i) {
      const std::string& order = order_ids[i % order_ids.size()];
      const Stage& stage = stages()[i % stages().size()];
      service::notify(notes, customer.id, order_title(stage.title, order), text::kStageBody, order,
                      start + static_cast<int64_t>(i) * 100 * kMinute);
      // Runs just after notice 4,799 is added, so 4,800 to 4,999 come later and stay unread.
      if (i == kNotifications - 201) notes.mark_all_read(customer.id);
      ++summary.notifications;
    }
  });
  return summary;
}

}  // namespace talvero::seed
