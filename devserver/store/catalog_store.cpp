/*
 * Reads and writes the catalogue's tables through the connection of the Database it was given, one
 * prepared statement per call. It opens no transactions, so a caller that needs several writes to
 * succeed or fail together wraps them in Database::write. A pattern has two ids: insert_pattern
 * returns the numeric row id that assets and media items refer to, while most lookups take the
 * public id. Files appear here only as rows keyed by SHA-256, which assets and media items point
 * to.
 */
#include "store/catalog_store.h"

namespace talvero::store {

int64_t CatalogStore::insert_pattern(const PatternRow& row) {
  auto& c = db_.conn();
  c.prepare(
       "INSERT INTO patterns(public_id, slug, series, search_text, record, steel_matched,"
       " steel_options) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .bind(1, row.public_id)
      .bind(2, row.slug)
      .bind(3, row.series)
      .bind(4, row.search_text)
      .bind(5, row.record)
      .bind(6, int64_t{row.steel_matched})
      .bind(7, row.steel_options)
      .run();
  // This is the numeric row id that add_pattern_asset and add_media_item expect, not the public
  // id. It must be read before another insert on the connection replaces it.
  return c.last_insert_id();
}

// Pictures can be shared, so adding one that is already stored is no error: the first row stays
// and the new type and size are dropped. The name in BlobRef is not stored here, as it belongs to
// the pattern asset.
void CatalogStore::add_blob(const BlobRef& blob) {
  db_.conn()
      .prepare("INSERT OR IGNORE INTO blobs(sha256, mime, bytes) VALUES(?1, ?2, ?3)")
      .bind(1, blob.sha256)
      .bind(2, blob.mime)
      .bind(3, blob.bytes)
      .run();
}

void CatalogStore::add_pattern_asset(int64_t pattern_id, const std::string& kind, int n,
                                     const std::string& sha256, const std::string& name) {
  db_.conn()
      .prepare(
          "INSERT INTO pattern_assets(pattern_id, kind, n, sha256, name)"
          " VALUES(?1, ?2, ?3, ?4, ?5)")
      .bind(1, pattern_id)
      .bind(2, kind)
      .bind(3, n)
      .bind(4, sha256)
      .bind(5, name)
      .run();
}

void CatalogStore::add_media_item(std::optional<int64_t> pattern_id, const std::string& category,
                                  const std::string& sha256, const std::string& item) {
  auto s = db_.conn().prepare(
      "INSERT INTO media_items(pattern_id, category, sha256, item) VALUES(?1, ?2, ?3, ?4)");
  // An item without a pattern is stored with NULL. media_of does not return such items, since NULL
  // equals no id, while media_blob treats their pictures as public.
  if (pattern_id)
    s.bind(1, *pattern_id);
  else
    s.bind(1, std::nullopt);
  s.bind(2, category).bind(3, sha256).bind(4, item).run();
}

// Writing a name that exists replaces its whole body.
void CatalogStore::put_document(const std::string& name, const std::string& body) {
  db_.conn()
      .prepare("INSERT OR REPLACE INTO documents(name, body) VALUES(?1, ?2)")
      .bind(1, name)
      .bind(2, body)
      .run();
}

// Hidden patterns are counted too. count(*) yields one row even for an empty table, so the result
// of step() needs no check.
int64_t CatalogStore::pattern_count() {
  auto s = db_.conn().prepare("SELECT count(*) FROM patterns");
  s.step();
  return s.i64(0);
}

// Answers 0 when the version row is absent.
int64_t CatalogStore::version() {
  auto s = db_.conn().prepare("SELECT n FROM catalog_version WHERE id = 1");
  return s.step() ? s.i64(0) : 0;
}

// Visible patterns in the order they were inserted. A record without a series label gives NULL
// from json_extract, which coalesce turns into an empty string. The columns are read by position,
// so the SELECT list and the fields of ListingRow must change together.
std::vector<ListingRow> CatalogStore::listing() {
  auto s = db_.conn().prepare(
      "SELECT public_id, series, coalesce(json_extract(record, '$.seriesLabel'), ''),"
      " coalesce(json_extract(record, '$.seriesLabelEn'), ''), search_text, record,"
      " steel_matched, steel_options FROM patterns WHERE hidden = 0 ORDER BY id");
  std::vector<ListingRow> out;
  while (s.step())
    out.push_back(ListingRow{s.text(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5),
                             s.i64(6) != 0, s.text(7)});
  return out;
}

// A hidden pattern and an unknown id both give nullopt; hidden() tells them apart.
std::optional<PatternRef> CatalogStore::visible(const std::string& public_id) {
  auto s = db_.conn().prepare(
      "SELECT id, public_id, slug, record FROM patterns WHERE public_id = ?1 AND hidden = 0");
  if (!s.bind(1, public_id).step()) return std::nullopt;
  return PatternRef{s.i64(0), s.text(1), s.text(2), s.text(3)};
}

// Three answers: nullopt for an unknown id, true for a hidden pattern, false for a visible one.
// Callers must test the optional itself before its value.
std::optional<bool> CatalogStore::hidden(const std::string& public_id) {
  auto s = db_.conn().prepare("SELECT hidden FROM patterns WHERE public_id = ?1");
  if (!s.bind(1, public_id).step()) return std::nullopt;
  return s.i64(0) != 0;
}

// Hidden patterns count as well, so a slug stays taken while its pattern is hidden.
bool CatalogStore::slug_taken(const std::string& slug) {
  return db_.conn().prepare("SELECT 1 FROM patterns WHERE slug = ?1").bind(1, slug).step();
}

// The joins need a visible pattern, the asset and its blob row; if one of them is missing, the
// answer is nullopt.
std::optional<BlobRef> CatalogStore::pattern_asset(const std::string& public_id,
                                                   const std::string& kind, int64_t n) {
  auto s = db_.conn().prepare(
      "SELECT b.sha256, b.mime, b.bytes, a.name FROM patterns p"
      " JOIN pattern_assets a ON a.pattern_id = p.id"
      " JOIN blobs b ON b.sha256 = a.sha256"
      " WHERE p.public_id = ?1 AND p.hidden = 0 AND a.kind = ?2 AND a.n = ?3");
  if (!s.bind(1, public_id).bind(2, kind).bind(3, n).step()) return std::nullopt;
  return BlobRef{s.text(0), s.text(1), s.i64(2), s.text(3)};
}

// Takes the numeric row id and does not look at the hidden flag; visible() returns that id for
// visible patterns only. Items come grouped by category, in insertion order within each.
std::vector<MediaRow> CatalogStore::media_of(int64_t pattern_id) {
  auto s = db_.conn().prepare(
      "SELECT category, item FROM media_items WHERE pattern_id = ?1 ORDER BY category, id");
  s.bind(1, pattern_id);
  std::vector<MediaRow> out;
  while (s.step()) out.push_back(MediaRow{s.text(0), s.text(1)});
  return out;
}

// The LEFT JOIN keeps items that have no pattern, which an inner join would lose. A picture used
// by both a hidden and a visible pattern is still found through the visible one. The name in the
// result stays empty.
std::optional<BlobRef> CatalogStore::media_blob(const std::string& sha256) {
  // A media picture is public while a space or a visible pattern shows it.
  auto s = db_.conn().prepare(
      "SELECT b.sha256, b.mime, b.bytes FROM blobs b WHERE b.sha256 = ?1 AND EXISTS("
      " SELECT 1 FROM media_items m LEFT JOIN patterns p ON p.id = m.pattern_id"
      " WHERE m.sha256 = b.sha256 AND (m.pattern_id IS NULL OR p.hidden = 0))");
  if (!s.bind(1, sha256).step()) return std::nullopt;
  return BlobRef{s.text(0), s.text(1), s.i64(2), {}};
}

std::optional<std::string> CatalogStore::document(const std::string& name) {
  auto s = db_.conn().prepare("SELECT body FROM documents WHERE name = ?1");
  if (!s.bind(1, name).step()) return std::nullopt;
  return s.text(0);
}

// Hides or shows the pattern whose public id or slug matches. SQLite counts the rows an UPDATE
// matched, even if the value was already the same, so false means that no such pattern exists. The
// count belongs to the latest change on the connection and is therefore read straight away.
bool CatalogStore::set_hidden(const std::string& id_or_slug, bool hidden) {
  auto& c = db_.conn();
  c.prepare("UPDATE patterns SET hidden = ?2 WHERE public_id = ?1 OR slug = ?1")
      .bind(1, id_or_slug)
      .bind(2, int64_t{hidden})
      .run();
  return c.changes() > 0;
}

}  // namespace talvero::store
