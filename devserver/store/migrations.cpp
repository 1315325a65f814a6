#include "store/migrations.h"

#include <array>
#include <string>

namespace talvero::store {
namespace {

// 1: accounts, catalogue, pictures, favorites, views and the sample cart.
constexpr const char* kMigration1 = R"SQL(
CREATE TABLE customers(
  id INTEGER PRIMARY KEY,
  public_id TEXT NOT NULL UNIQUE,
  phone TEXT NOT NULL UNIQUE,
  pin_hash TEXT NOT NULL,
  display_name TEXT NOT NULL,
  company TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL);
CREATE TABLE sessions(
  token_digest BLOB PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX sessions_customer ON sessions(customer_id);
CREATE TABLE login_failures(
  id INTEGER PRIMARY KEY,
  phone TEXT NOT NULL,
  at INTEGER NOT NULL);
CREATE INDEX login_failures_phone ON login_failures(phone, at);
CREATE TABLE blobs(
  sha256 TEXT PRIMARY KEY,
  mime TEXT NOT NULL,
  bytes INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE patterns(
  id INTEGER PRIMARY KEY,
  public_id TEXT NOT NULL UNIQUE,
  slug TEXT NOT NULL,
  series TEXT NOT NULL,
  hidden INTEGER NOT NULL DEFAULT 0,
  search_text TEXT NOT NULL,
  record TEXT NOT NULL,
  steel_matched INTEGER NOT NULL,
  steel_options TEXT NOT NULL);
CREATE TABLE pattern_assets(
  pattern_id INTEGER NOT NULL REFERENCES patterns(id),
  kind TEXT NOT NULL,
  n INTEGER NOT NULL,
  sha256 TEXT NOT NULL REFERENCES blobs(sha256),
  name TEXT NOT NULL,
  PRIMARY KEY(pattern_id, kind, n)) WITHOUT ROWID;
CREATE TABLE media_items(
  id INTEGER PRIMARY KEY,
  pattern_id INTEGER REFERENCES patterns(id),
  category TEXT NOT NULL,
  sha256 TEXT NOT NULL REFERENCES blobs(sha256),
  item TEXT NOT NULL);
CREATE INDEX media_items_pattern ON media_items(pattern_id, category, id);
CREATE INDEX media_items_sha ON media_items(sha256);
CREATE TABLE documents(
  name TEXT PRIMARY KEY,
  body TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE favorites(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  customer_id INTEGER NOT NULL REFERENCES customers(id) ON DELETE CASCADE,
  pattern_id INTEGER NOT NULL REFERENCES patterns(id),
  UNIQUE(customer_id, pattern_id));
CREATE INDEX favorites_page ON favorites(customer_id, id);
CREATE TABLE views(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  customer_id INTEGER NOT NULL REFERENCES customers(id) ON DELETE CASCADE,
  pattern_id INTEGER NOT NULL REFERENCES patterns(id),
  UNIQUE(customer_id, pattern_id));
CREATE INDEX views_page ON views(customer_id, id);
CREATE TABLE carts(
  customer_id INTEGER PRIMARY KEY REFERENCES customers(id) ON DELETE CASCADE,
  lines TEXT NOT NULL,
  line_count INTEGER NOT NULL,
  updated_at INTEGER NOT NULL);
)SQL";

// 2: orders, notifications, conversations with their files, quotes.
constexpr const char* kMigration2 = R"SQL(
CREATE TABLE orders(
  id INTEGER PRIMARY KEY,
  public_id TEXT NOT NULL UNIQUE,
  customer_id INTEGER NOT NULL REFERENCES customers(id) ON DELETE CASCADE,
  company TEXT NOT NULL,
  stage TEXT NOT NULL,
  items TEXT NOT NULL,
  contact TEXT NOT NULL,
  carrier TEXT,
  tracking_no TEXT,
  quote_id INTEGER UNIQUE,
  created_at INTEGER NOT NULL);
CREATE INDEX orders_page ON orders(customer_id, id);
CREATE TABLE order_timeline(
  id INTEGER PRIMARY KEY,
  order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
  at INTEGER NOT NULL,
  actor TEXT NOT NULL,
  note TEXT NOT NULL);
CREATE INDEX order_timeline_order ON order_timeline(order_id, id);
CREATE TABLE notifications(
  id INTEGER PRIMARY KEY,
  public_id TEXT NOT NULL UNIQUE,
  customer_id INTEGER NOT NULL REFERENCES customers(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  body TEXT NOT NULL,
  order_public_id TEXT,
  at INTEGER NOT NULL,
  read INTEGER NOT NULL DEFAULT 0);
CREATE INDEX notifications_page ON notifications(customer_id, id);
CREATE TABLE conversations(
  id INTEGER PRIMARY KEY,
  public_id TEXT NOT NULL UNIQUE,
  customer_id INTEGER NOT NULL REFERENCES customers(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'open',
  created_at INTEGER NOT NULL,
  last_message_id INTEGER NOT NULL DEFAULT 0,
  customer_seen_id INTEGER NOT NULL DEFAULT 0,
  staff_seen_id INTEGER NOT NULL DEFAULT 0);
CREATE INDEX conversations_page ON conversations(customer_id, last_message_id);
CREATE TABLE messages(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  public_id TEXT NOT NULL UNIQUE,
  conversation_id INTEGER NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
  author_type TEXT NOT NULL,
  author_name TEXT NOT NULL,
  text TEXT NOT NULL,
  card TEXT,
  client_message_id TEXT,
  created_at INTEGER NOT NULL,
  UNIQUE(conversation_id, client_message_id));
CREATE INDEX messages_page ON messages(conversation_id, id);
CREATE TABLE files(
  id INTEGER PRIMARY KEY,
  public_id TEXT NOT NULL UNIQUE,
  message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  mime TEXT NOT NULL,
  bytes INTEGER NOT NULL,
  data BLOB NOT NULL);
CREATE INDEX files_message ON files(message_id);
CREATE TABLE quotes(
  id INTEGER PRIMARY KEY,
  public_id TEXT NOT NULL UNIQUE,
  customer_id INTEGER NOT NULL REFERENCES customers(id) ON DELETE CASCADE,
  company TEXT NOT NULL,
  email TEXT NOT NULL,
  message TEXT NOT NULL,
  status TEXT NOT NULL,
  product_ids TEXT NOT NULL,
  created_at INTEGER NOT NULL);
CREATE INDEX quotes_page ON quotes(customer_id, id);
CREATE TABLE quote_versions(
  id INTEGER PRIMARY KEY,
  quote_id INTEGER NOT NULL REFERENCES quotes(id) ON DELETE CASCADE,
  status TEXT NOT NULL,
  at INTEGER NOT NULL,
  note TEXT NOT NULL);
CREATE INDEX quote_versions_quote ON quote_versions(quote_id, id);
)SQL";

// 3: visual search. A catalogue version that every change of patterns or their pictures raises
// (also when the staff console changes them from another process), and each picture's
// description and summary, so a restart does not describe the catalogue again.
constexpr const char* kMigration3 = R"SQL(
CREATE TABLE catalog_version(
  id INTEGER PRIMARY KEY CHECK (id = 1),
  n INTEGER NOT NULL);
INSERT INTO catalog_version(id, n) VALUES(1, 1);
CREATE TRIGGER catalog_version_pattern_added AFTER INSERT ON patterns
  BEGIN UPDATE catalog_version SET n = n + 1 WHERE id = 1; END;
CREATE TRIGGER catalog_version_pattern_changed AFTER UPDATE ON patterns
  BEGIN UPDATE catalog_version SET n = n + 1 WHERE id = 1; END;
CREATE TRIGGER catalog_version_pattern_removed AFTER DELETE ON patterns
  BEGIN UPDATE catalog_version SET n = n + 1 WHERE id = 1; END;
CREATE TRIGGER catalog_version_picture_added AFTER INSERT ON pattern_assets
  BEGIN UPDATE catalog_version SET n = n + 1 WHERE id = 1; END;
CREATE TABLE recognition_pictures(
  sha256 TEXT PRIMARY KEY,
  description BLOB NOT NULL,
  summary BLOB NOT NULL,
  vocabulary INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE recognition_vocabularies(
  id INTEGER PRIMARY KEY,
  body BLOB NOT NULL,
  trained_on INTEGER NOT NULL);
)SQL";

// The library's filters (hidden, series, search text) read from this index in id order, so a
// search over thousands of patterns touches only the records it answers.
constexpr const char* kMigration4 = R"SQL(
CREATE INDEX patterns_listing ON patterns(hidden, id, series, search_text);
)SQL";

// Unread notifications and the list's count under a read filter are counted from this index
// rather than by reading every notification of the customer.
constexpr const char* kMigration5 = R"SQL(
CREATE INDEX notifications_read ON notifications(customer_id, read);
)SQL";

// Staff find a pattern by its slug, and an import looks up whether a slug is taken.
constexpr const char* kMigration6 = R"SQL(
CREATE INDEX patterns_slug ON patterns(slug);
)SQL";

// Each picture's embedding by the pretrained network that made it: another model (or another
// set of its weights) makes its own, and a server without its model keeps them for later.
constexpr const char* kMigration7 = R"SQL(
CREATE TABLE recognition_embeddings(
  sha256 TEXT NOT NULL,
  model TEXT NOT NULL,
  embedding BLOB NOT NULL,
  PRIMARY KEY(model, sha256)) WITHOUT ROWID;
)SQL";

constexpr std::array kMigrations = {kMigration1, kMigration2, kMigration3, kMigration4,
                                    kMigration5, kMigration6, kMigration7};

}  // namespace

// Can be called on a new database and on one that is already current. It must run before any store
// is used, since the stores prepare statements against tables and indexes created here. A recorded
// number above the size of the table makes the loop end at once, so a schema with more migrations
// than this table knows is left as it is.
void migrate(Database& db) {
  auto& c = db.conn();
  // The version is read within the same write call that applies the scripts, so the decision about
  // what to run and the changes themselves are not split over two calls.
  db.write([&] {
    // Declared outside the inner block because the loop needs the number after the statement that
    // read it is gone.
    size_t applied = 0;
    {
      // The braces end this statement's life before the first script runs, so a read that was
      // stepped but not finished is not left open while the schema changes.
      auto version = c.prepare("PRAGMA user_version");
      version.step();
      // SQLite reports 0 for a database whose user_version was never set, so a new file starts
      // from the first script.
      applied = static_cast<size_t>(version.i64(0));
    }
    // v counts from 0 while versions count from 1. With applied = 3 the loop starts at
    // kMigrations[3], which is kMigration4, records 4, and goes on until 6 is recorded. With
    // applied = 6 it does nothing.
    for (auto v = applied; v < kMigrations.size(); ++v) {
      // One exec call runs the whole script, which holds many statements. The CREATE statements
      // have no IF NOT EXISTS, so running a script a second time fails on the objects it made
      // before.
      c.exec(kMigrations[v]);
      c.exec(("PRAGMA user_version=" + std::to_string(v + 1)).c_str());
    }
  });
}

}  // namespace talvero::store
