// The services of an App, for the server's routes and the staff console.
#pragma once

#include "app/app.h"
#include "http/routes/routes.h"
#include "service/auth_service.h"
#include "service/cart_service.h"
#include "service/catalog_service.h"
#include "service/conversation_service.h"
#include "service/notification_service.h"
#include "service/order_service.h"
#include "service/overview_service.h"
#include "service/quote_service.h"
#include "service/recognition_service.h"
#include "service/selection_service.h"

namespace talvero {

// App holds this through a unique_ptr, so the services keep their addresses while the routes refer
// to them. The services member comes last because it refers to the members above it, and its
// initialiser goes by position: a new service must take the place that http::Services expects.
struct App::Parts {
  service::AuthService auth;
  service::CatalogService catalog;
  service::SelectionService selections;
  service::CartService cart;
  service::OrderService orders;
  service::NotificationService notifications;
  service::ConversationService conversations;
  service::QuoteService quotes;
  service::OverviewService overview;
  service::RecognitionService recognition;

  // What the routes hold on to: references to the services above.
  http::Services services{auth,          catalog,       selections, cart,     orders,
                          notifications, conversations, quotes,     overview, recognition};

  // The initialisers follow the order of declaration, which is the order C++ builds in. App
  // declares db_ and blobs_ before parts_, so both outlive the services built from them.
  Parts(store::Database& db, const store::BlobStore& blobs, const service::HashCost& cost,
        const service::RecognitionOptions& recognition_options)
      : auth(db, cost),
        catalog(db, blobs),
        selections(db),
        cart(db),
        orders(db),
        notifications(db),
        conversations(db),
        quotes(db),
        overview(db),
        recognition(db, blobs, recognition_options) {}
};

}  // namespace talvero
