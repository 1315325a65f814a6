/*
 * Gathers one customer's account summary from five stores, all queried inside a single db_.read
 * callback that returns the finished JSON. The stores are built on the spot over the same
 * database. The cart and the latest order stay null when their lookup finds no row, so the reply
 * has the same keys for a new customer as for an established one.
 */
#include "service/overview_service.h"

#include "core/clock.h"
#include "core/stages.h"
#include "service/cart_service.h"
#include "store/cart_store.h"
#include "store/conversations_store.h"
#include "store/orders_store.h"
#include "store/quotes_store.h"
#include "store/selections_store.h"

namespace talvero::service {

Json OverviewService::overview(const store::Customer& customer) {
  return db_.read([&] {
    store::OrdersStore orders(db_);
    store::QuotesStore quotes(db_);
    store::SelectionsStore selections(db_);
    store::CartStore carts(db_);
    store::ConversationsStore conversations(db_);
    Json cart = nullptr;
    // The status is the constant kCartStatus, not something read from the row.
    if (auto row = carts.get(customer.id))
      cart = {{"itemCount", row->line_count},
              {"status", kCartStatus},
              {"updatedAt", iso_time(row->updated_at)}};
    Json latest = nullptr;
    if (auto row = orders.latest(customer.id)) {
      // A stage code that stage_by_code does not know gives null, and the label then falls back to
      // the raw code.
      const Stage* stage = stage_by_code(row->stage);
      latest = {{"id", row->public_id},
                {"company", row->company},
                {"status", row->stage},
                {"stageLabel", stage ? stage->label : row->stage},
                {"createdAt", iso_time(row->created_at)}};
    }
    return Json{{"summary", true},
                {"clientId", customer.public_id},
                {"orderCount", orders.count(customer.id)},
                // Sample requests and surface questions: messages that carry a pattern card.
                {"sampleRequestCount", conversations.messages_with_card(customer.id)},
                {"quoteCount", quotes.count(customer.id)},
                {"favoriteCount", selections.count(store::Selection::kFavorites, customer.id)},
                {"viewCount", selections.count(store::Selection::kViews, customer.id)},
                {"sampleCartSummary", cart},
                {"latestOrder", latest}};
  });
}

}  // namespace talvero::service
