// Route tables of each resource under /api/v1, and what they share: the services and the
// signed-in customer.
#pragma once

#include <functional>
#include <optional>

#include "http/exchange.h"
#include "http/router.h"
#include "store/accounts_store.h"

namespace talvero::service {
class AuthService;
class CatalogService;
class SelectionService;
class CartService;
class OrderService;
class NotificationService;
class ConversationService;
class QuoteService;
class OverviewService;
class RecognitionService;
}  // namespace talvero::service

namespace talvero::http {

struct Services {
  service::AuthService& auth;
  service::CatalogService& catalog;
  service::SelectionService& selections;
  service::CartService& cart;
  service::OrderService& orders;
  service::NotificationService& notifications;
  service::ConversationService& conversations;
  service::QuoteService& quotes;
  service::OverviewService& overview;
  service::RecognitionService& recognition;
};

// The token of an "Authorization: Bearer …" header, else empty.
std::string bearer_token(const Request& request);
std::optional<store::Customer> signed_in(const Services& services, const Request& request);
// Runs `handle` for the signed-in customer; 401 without a valid token.
Response as_customer(const Services& services, const Request& request,
                     const std::function<Response(const store::Customer&)>& handle);

void add_auth_routes(Router& router, const Services& services);
void add_catalog_routes(Router& router, const Services& services);
void add_media_routes(Router& router, const Services& services);
void add_selection_routes(Router& router, const Services& services);
void add_cart_routes(Router& router, const Services& services);
void add_order_routes(Router& router, const Services& services);
void add_notification_routes(Router& router, const Services& services);
void add_conversation_routes(Router& router, const Services& services);
void add_quote_routes(Router& router, const Services& services);
void add_overview_routes(Router& router, const Services& services);
void add_recognition_routes(Router& router, const Services& services);

}  // namespace talvero::http
