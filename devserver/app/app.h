// The server's parts wired together over one data directory: database (migrated), pictures,
// seeded catalogue, services and routes.
#pragma once

#include <filesystem>
#include <memory>

#include "http/router.h"
#include "seed/catalog_seeder.h"
#include "service/auth_service.h"
#include "service/recognition_service.h"
#include "store/blob_store.h"
#include "store/db.h"

namespace talvero {

struct AppOptions {
  std::filesystem::path data_dir;
  service::HashCost hash_cost;  // tests pass a cheap one
  seed::SeedOptions seed;
  service::RecognitionOptions recognition;
};

// $XDG_DATA_HOME/talvero-core-dev, else ~/.local/share/talvero-core-dev.
std::filesystem::path default_data_dir();

class App {
 public:
  explicit App(const AppOptions& options);
  ~App();

  store::Database& db() { return db_; }
  const store::BlobStore& blobs() const { return blobs_; }
  const http::Router& router() const { return router_; }
  struct Parts;
  Parts& parts() { return *parts_; }

 private:
  store::Database db_;
  store::BlobStore blobs_;
  std::unique_ptr<Parts> parts_;
  http::Router router_;
};

}  // namespace talvero
