/*
 * Keeps two per-customer lists in SQLite, favorites and views, and reads either one back newest
 * first. The row id serves as both the recency order and the paging key, so a row moves forward
 * only by being inserted again. The writers change one customer's rows, and page() and count()
 * pick the table from the Selection argument. page() runs a row query and then a separate count,
 * both with the same text filter.
 */
#include "store/selections_store.h"

namespace talvero::store {

// A row that would break a uniqueness constraint is skipped without an error, so a repeated
// favorite keeps its id and its place, whereas a repeated view moves to the front.
void SelectionsStore::add_favorite(int64_t customer_id, int64_t pattern_id) {
  db_.conn()
      .prepare("INSERT OR IGNORE INTO favorites(customer_id, pattern_id) VALUES(?1, ?2)")
      .bind(1, customer_id)
      .bind(2, pattern_id)
      .run();
}

// Deleting the old row and inserting a new one gives the pattern a fresh, higher id; updating the
// row in place would leave it where it was in the id order.
void SelectionsStore::touch_view(int64_t customer_id, int64_t pattern_id) {
  auto& c = db_.conn();
  c.prepare("DELETE FROM views WHERE customer_id = ?1 AND pattern_id = ?2")
      .bind(1, customer_id)
      .bind(2, pattern_id)
      .run();
  c.prepare("INSERT INTO views(customer_id, pattern_id) VALUES(?1, ?2)")
      .bind(1, customer_id)
      .bind(2, pattern_id)
      .run();
  // Runs after the insert so that the new row counts towards the limit: with 60 other views
  // stored, the insert makes 61 and the lowest id goes. The outer customer_id test matters as much
  // as the inner one, because without it NOT IN would match the rows of other customers.
  c.prepare(
       "DELETE FROM views WHERE customer_id = ?1 AND id NOT IN ("
       " SELECT id FROM views WHERE customer_id = ?1 ORDER BY id DESC LIMIT ?2)")
      .bind(1, customer_id)
      .bind(2, kViewHistoryLimit)
      .run();
}

Page<SelectionEntry> SelectionsStore::page(Selection kind, int64_t customer_id,
                                           const std::string& q, const PageQuery& query) {
  auto& c = db_.conn();
  // First and later pages are separate statements: an OR around the keyset bound keeps SQLite
  // from using the (customer_id, id) index as a range.
  const bool fav = kind == Selection::kFavorites;
  auto s = query.after
               ? c.prepare(fav ? "SELECT s.id, p.public_id, p.slug FROM favorites s"
                                 " JOIN patterns p ON p.id = s.pattern_id"
                                 " WHERE s.customer_id = ?1 AND s.id < ?4 AND (?2 = ''"
                                 " OR instr(lower(p.public_id), ?2) OR instr(lower(p.slug), ?2))"
                                 " ORDER BY s.id DESC LIMIT ?3"
                               : "SELECT s.id, p.public_id, p.slug FROM views s"
                                 " JOIN patterns p ON p.id = s.pattern_id"
                                 " WHERE s.customer_id = ?1 AND s.id < ?4 AND (?2 = ''"
                                 " OR instr(lower(p.public_id), ?2) OR instr(lower(p.slug), ?2))"
                                 " ORDER BY s.id DESC LIMIT ?3")
               : c.prepare(fav ? "SELECT s.id, p.public_id, p.slug FROM favorites s"
                                 " JOIN patterns p ON p.id = s.pattern_id"
                                 " WHERE s.customer_id = ?1 AND (?2 = ''"
                                 " OR instr(lower(p.public_id), ?2) OR instr(lower(p.slug), ?2))"
                                 " ORDER BY s.id DESC LIMIT ?3"
                               : "SELECT s.id, p.public_id, p.slug FROM views s"
                                 " JOIN patterns p ON p.id = s.pattern_id"
                                 " WHERE s.customer_id = ?1 AND (?2 = ''"
                                 " OR instr(lower(p.public_id), ?2) OR instr(lower(p.slug), ?2))"
                                 " ORDER BY s.id DESC LIMIT ?3");
  // Asks for one row more than the page holds, so a limit of 20 reads up to 21 and the extra row
  // shows that another page follows.
  s.bind(1, customer_id).bind(2, q).bind(3, query.limit + 1);
  // Only the keyset statements contain ?4; binding it on a first-page statement would be out of
  // range.
  if (query.after) s.bind(4, *query.after);
  Page<SelectionEntry> page;
  while (s.step()) page.items.push_back(SelectionEntry{s.i64(0), s.text(1), s.text(2)});
  finish_page(page, query.limit, [](const SelectionEntry& e) { return e.key; });

  // Leaves out the cursor bound, so the total covers the whole filtered list whichever page is
  // read. The join matches the one above, which keeps rows without a pattern out of both.
  auto total = c.prepare(fav ? "SELECT count(*) FROM favorites s JOIN patterns p"
                               " ON p.id = s.pattern_id WHERE s.customer_id = ?1 AND (?2 = ''"
                               " OR instr(lower(p.public_id), ?2) OR instr(lower(p.slug), ?2))"
                             : "SELECT count(*) FROM views s JOIN patterns p"
                               " ON p.id = s.pattern_id WHERE s.customer_id = ?1 AND (?2 = ''"
                               " OR instr(lower(p.public_id), ?2) OR instr(lower(p.slug), ?2))");
  total.bind(1, customer_id).bind(2, q).step();
  page.total = total.i64(0);
  return page;
}

int64_t SelectionsStore::count(Selection kind, int64_t customer_id) {
  auto s = db_.conn().prepare(kind == Selection::kFavorites
                                  ? "SELECT count(*) FROM favorites WHERE customer_id = ?1"
                                  : "SELECT count(*) FROM views WHERE customer_id = ?1");
  // An aggregate without GROUP BY yields exactly one row, so a customer with no entries reads as
  // 0.
  s.bind(1, customer_id).step();
  return s.i64(0);
}

}  // namespace talvero::store
