/*
 * Keeps the data of visual search in SQL tables whose picture rows are keyed by SHA-256. A picture
 * moves through states: storing a description marks it as summarised with vocabulary 0, the
 * queries for missing summaries then find it for another vocabulary, and storing its summary
 * stamps it with that vocabulary's number. Summaries are read back by that same number, so those
 * of an older vocabulary drop out without being deleted. Embeddings live in their own table, one
 * per model and picture, and join the summaries at reading.
 */
#include "store/recognition_store.h"

namespace talvero::store {

std::vector<SearchableRecord> RecognitionStore::searchable() {
  // The inner join on the preview drops a pattern without one, even if it has an hd picture. The
  // hd join is a left join, so COALESCE can fall back to the preview's hash.
  auto s = db_.conn().prepare(
      "SELECT p.public_id, p.record, p.steel_options, COALESCE(hd.sha256, pv.sha256)"
      " FROM patterns p"
      " JOIN pattern_assets pv ON pv.pattern_id = p.id AND pv.kind = 'preview' AND pv.n = 0"
      " LEFT JOIN pattern_assets hd ON hd.pattern_id = p.id AND hd.kind = 'hd' AND hd.n = 0"
      " WHERE p.hidden = 0 ORDER BY p.id");
  std::vector<SearchableRecord> out;
  while (s.step()) out.push_back({s.text(0), s.text(1), s.text(2), s.text(3)});
  return out;
}

std::vector<std::string> RecognitionStore::described(std::string_view tag) {
  // Both sides of the comparison are blobs, so substr counts bytes, as tag.size() does: a tag of 4
  // bytes is compared with the first 4 bytes. Text never equals a blob in SQLite.
  auto s = db_.conn().prepare(
      "SELECT sha256 FROM recognition_pictures"
      " WHERE length(description) = 0 OR substr(description, 1, ?2) = ?1");
  s.bind_blob(1, tag).bind(2, int64_t(tag.size()));
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.text(0));
  return out;
}

std::optional<std::string> RecognitionStore::description(const std::string& sha256) {
  auto s = db_.conn().prepare("SELECT description FROM recognition_pictures WHERE sha256 = ?1");
  s.bind(1, sha256);
  // No row gives nullopt, while a stored empty description gives an empty string; callers can tell
  // "not seen" from "not decodable".
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

void RecognitionStore::put_description(const std::string& sha256, const std::string& description) {
  // A new description makes the old summary stale, so the same statement empties it and sets the
  // vocabulary back to 0. The embedding row is not touched.
  db_.conn()
      .prepare(
          "INSERT INTO recognition_pictures(sha256, description, summary, vocabulary)"
          " VALUES(?1, ?2, x'', 0) ON CONFLICT(sha256) DO UPDATE SET"
          " description = excluded.description, summary = x'', vocabulary = 0")
      .bind(1, sha256)
      .bind_blob(2, description)
      .run();
}

std::vector<PictureSummary> RecognitionStore::summaries(int64_t vocabulary,
                                                        const std::string& model,
                                                        const std::string& after, size_t limit) {
  // The model is tested in the ON clause: in WHERE it would drop the pictures without an
  // embedding, which now come with an empty one. The last sha256 of a page is the `after` of the
  // next.
  auto s = db_.conn().prepare(
      "SELECT p.sha256, p.summary, COALESCE(e.embedding, x'') FROM recognition_pictures p"
      " LEFT JOIN recognition_embeddings e ON e.model = ?4 AND e.sha256 = p.sha256"
      " WHERE p.sha256 > ?2 AND p.vocabulary = ?1 ORDER BY p.sha256 LIMIT ?3");
  s.bind(1, vocabulary).bind(2, after).bind(3, static_cast<int64_t>(limit)).bind(4, model);
  std::vector<PictureSummary> out;
  while (s.step()) out.push_back({s.text(0), s.text(1), s.text(2)});
  return out;
}

std::vector<std::string> RecognitionStore::embedded(const std::string& model) {
  auto s = db_.conn().prepare("SELECT sha256 FROM recognition_embeddings WHERE model = ?1");
  s.bind(1, model);
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.text(0));
  return out;
}

void RecognitionStore::put_embedding(const std::string& sha256, const std::string& model,
                                     const std::string& embedding) {
  // The conflict is on the pair, so embeddings of one picture by several models stand side by side
  // and only the same model's is replaced.
  db_.conn()
      .prepare(
          "INSERT INTO recognition_embeddings(sha256, model, embedding) VALUES(?1, ?2, ?3)"
          " ON CONFLICT(model, sha256) DO UPDATE SET embedding = excluded.embedding")
      .bind(1, sha256)
      .bind(2, model)
      .bind_blob(3, embedding)
      .run();
}

size_t RecognitionStore::count_without_summary(int64_t vocabulary) {
  auto s = db_.conn().prepare("SELECT count(*) FROM recognition_pictures WHERE vocabulary != ?1");
  s.bind(1, vocabulary);
  // An aggregate without GROUP BY gives one row even for an empty table, so the step needs no
  // check.
  s.step();
  return size_t(s.i64(0));
}

std::vector<PictureSummary> RecognitionStore::descriptions_without_summary(int64_t vocabulary,
                                                                           const std::string& after,
                                                                           size_t limit) {
  // Paging by key stays right while the caller stores summaries between pages: those rows leave
  // the filter, and an OFFSET would then skip as many unread ones.
  auto s = db_.conn().prepare(
      "SELECT sha256, description FROM recognition_pictures WHERE sha256 > ?2 AND vocabulary != ?1 "
      "ORDER BY sha256 LIMIT ?3");
  s.bind(1, vocabulary).bind(2, after).bind(3, static_cast<int64_t>(limit));
  // The description travels in the `summary` field here, and the embedding stays empty.
  std::vector<PictureSummary> out;
  while (s.step()) out.push_back({s.text(0), s.text(1), {}});
  return out;
}

void RecognitionStore::put_summary(const std::string& sha256, const std::string& summary,
                                   int64_t vocabulary) {
  // An update only: a hash without a row changes nothing. Summary and number are set together, so
  // the number always tells which vocabulary the summary belongs to.
  db_.conn()
      .prepare("UPDATE recognition_pictures SET summary = ?2, vocabulary = ?3 WHERE sha256 = ?1")
      .bind(1, sha256)
      .bind_blob(2, summary)
      .bind(3, vocabulary)
      .run();
}

std::optional<VocabularyRow> RecognitionStore::vocabulary() {
  auto s = db_.conn().prepare(
      "SELECT id, body, trained_on FROM recognition_vocabularies ORDER BY id DESC LIMIT 1");
  if (!s.step()) return std::nullopt;
  return VocabularyRow{s.i64(0), s.text(1), s.i64(2)};
}

int64_t RecognitionStore::add_vocabulary(const std::string& body, int64_t trained_on) {
  auto& c = db_.conn();
  c.prepare("INSERT INTO recognition_vocabularies(body, trained_on) VALUES(?1, ?2)")
      .bind_blob(1, body)
      .bind(2, trained_on)
      .run();
  // Read from the connection that ran the insert, before another insert on it can replace the id.
  return c.last_insert_id();
}

}  // namespace talvero::store
