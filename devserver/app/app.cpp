/*
 * Builds the application over one data directory. The constructor's steps depend on their order:
 * directories, database, write checks, migration, seeding, services and at last the routes, which
 * are given the services.
 */
#include "app/app.h"

#include <cstdlib>

#include "app/app_parts.h"
#include "store/migrations.h"

namespace talvero {
namespace {

// Called while db_ is initialised, the first member, so both directories exist before the database
// is opened.
std::filesystem::path prepared(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "blobs");
  return dir;
}

}  // namespace

// A variable that is set but empty counts as unset; without HOME the path starts at the current
// directory.
std::filesystem::path default_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "talvero-core-dev";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".local/share/talvero-core-dev";
}

App::App(const AppOptions& options)
    : db_((prepared(options.data_dir) / "core.sqlite").string()),
      blobs_(options.data_dir / "blobs") {
  // A directory left read-only (after a crash, say) is refused here, not by every later write.
  db_.require_writable();
  store::require_writable_directory(options.data_dir / "blobs");
  store::migrate(db_);
  seed::seed_catalog(db_, blobs_, options.seed);
  parts_ = std::make_unique<Parts>(db_, blobs_, options.hash_cost, options.recognition);
  const auto& services = parts_->services;
  http::add_auth_routes(router_, services);
  http::add_catalog_routes(router_, services);
  http::add_media_routes(router_, services);
  http::add_selection_routes(router_, services);
  http::add_cart_routes(router_, services);
  http::add_order_routes(router_, services);
  http::add_notification_routes(router_, services);
  http::add_conversation_routes(router_, services);
  http::add_quote_routes(router_, services);
  http::add_overview_routes(router_, services);
  http::add_recognition_routes(router_, services);
}

// Defined here because destroying parts_ needs the complete Parts type, which app.h only declares.
App::~App() = default;

}  // namespace talvero
