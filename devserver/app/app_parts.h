// The services of an App, for the server's routes and the staff console.
#pragma once

#include "app/app.h"
#include "http/routes/routes.h"
#include "service/auth_service.h"
#include "service/cart_service.h"
#include "service/catalog_service.h"
#include "service/selection_service.h"

namespace talvero {

struct App::Parts {
  service::AuthService auth;
  service::CatalogService catalog;
  service::SelectionService selections;
  service::CartService cart;

  // What the routes hold on to: references to the services above.
  http::Services services{auth, catalog, selections, cart};

  Parts(store::Database& db, const store::BlobStore& blobs, const service::HashCost& cost)
      : auth(db, cost), catalog(db, blobs), selections(db), cart(db) {}
};

}  // namespace talvero
