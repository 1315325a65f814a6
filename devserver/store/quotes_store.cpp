/*
 * Keeps customers' quote requests and the history of each one. A quote row holds the current
 * status, while the version rows hold past and present steps with their time and note. The two are
 * written separately: neither inserting a quote nor setting its status adds a version, so the
 * caller has to keep them in step. Lookups and lists are bound to a customer, whereas versions and
 * status changes go by the row id alone, so the caller should get that id from a lookup first.
 */
#include "store/quotes_store.h"

namespace talvero::store {
namespace {

// Reads nine columns by position, id at 0 to created_at at 8, so every SELECT used with it must
// keep that order, and so must the fields of QuoteRow.
QuoteRow read_quote(const Stmt& s) {
  return QuoteRow{s.i64(0),  s.text(1), s.i64(2),  s.text(3), s.text(4),
                  s.text(5), s.text(6), s.text(7), s.i64(8)};
}

}  // namespace

// The row's own id is ignored and the one assigned by SQLite is returned, ready for add_version.
int64_t QuotesStore::insert(const QuoteRow& row) {
  auto& c = db_.conn();
  c.prepare(
       "INSERT INTO quotes(public_id, customer_id, company, email, message, status, product_ids,"
       " created_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
      .bind(1, row.public_id)
      .bind(2, row.customer_id)
      .bind(3, row.company)
      .bind(4, row.email)
      .bind(5, row.message)
      .bind(6, row.status)
      .bind(7, row.product_ids)
      .bind(8, row.created_at)
      .run();
  return c.last_insert_id();
}

// Leaves the status in the quotes row as it was.
void QuotesStore::add_version(int64_t quote_id, const QuoteVersionRow& version) {
  db_.conn()
      .prepare("INSERT INTO quote_versions(quote_id, status, at, note) VALUES(?1, ?2, ?3, ?4)")
      .bind(1, quote_id)
      .bind(2, version.status)
      .bind(3, version.at)
      .bind(4, version.note)
      .run();
}

Page<QuoteRow> QuotesStore::page(int64_t customer_id, const std::string& q,
                                 const std::string& status, const PageQuery& query) {
  auto& c = db_.conn();
  // instr gives the position of the match counted from 1, or 0 when there is none, so it works
  // directly as a condition: 'acme' in 'the acme co' gives 5. The columns are lowered but q is
  // not, so an upper-case letter in q finds nothing. SQLite's own lower() folds only ASCII
  // letters.
  auto s = query.after
               ? c.prepare(
                     "SELECT id, public_id, customer_id, company, email, message, status,"
                     " product_ids, created_at FROM quotes WHERE customer_id = ?1 AND id < ?5"
                     " AND (?2 = '' OR instr(lower(company), ?2) OR instr(lower(email), ?2)"
                     " OR instr(lower(public_id), ?2)) AND (?3 = 'all' OR status = ?3)"
                     " ORDER BY id DESC LIMIT ?4")
               : c.prepare(
                     "SELECT id, public_id, customer_id, company, email, message, status,"
                     " product_ids, created_at FROM quotes WHERE customer_id = ?1"
                     " AND (?2 = '' OR instr(lower(company), ?2) OR instr(lower(email), ?2)"
                     " OR instr(lower(public_id), ?2)) AND (?3 = 'all' OR status = ?3)"
                     " ORDER BY id DESC LIMIT ?4");
  // The limit is raised by one for finish_page, which removes the extra row again.
  s.bind(1, customer_id).bind(2, q).bind(3, status).bind(4, query.limit + 1);
  if (query.after) s.bind(5, *query.after);
  Page<QuoteRow> page;
  while (s.step()) page.items.push_back(read_quote(s));
  // The key must be the column the query sorts by and compares with ?5, which is id.
  finish_page(page, query.limit, [](const QuoteRow& r) { return r.id; });
  // Uses the same filters as the list without the page bound, so the total stays steady from page
  // to page. A filter changed in the list must be changed here as well.
  auto total = c.prepare(
      "SELECT count(*) FROM quotes WHERE customer_id = ?1"
      " AND (?2 = '' OR instr(lower(company), ?2) OR instr(lower(email), ?2)"
      " OR instr(lower(public_id), ?2)) AND (?3 = 'all' OR status = ?3)");
  total.bind(1, customer_id).bind(2, q).bind(3, status).step();
  page.total = total.i64(0);
  return page;
}

// The customer condition makes a quote of someone else look like one that does not exist.
std::optional<QuoteRow> QuotesStore::find(int64_t customer_id, const std::string& public_id) {
  auto s = db_.conn().prepare(
      "SELECT id, public_id, customer_id, company, email, message, status, product_ids,"
      " created_at FROM quotes WHERE public_id = ?1 AND customer_id = ?2");
  if (!s.bind(1, public_id).bind(2, customer_id).step()) return std::nullopt;
  return read_quote(s);
}

// Sorted by row id, so the history follows the order of insertion rather than the at values.
std::vector<QuoteVersionRow> QuotesStore::versions(int64_t quote_id) {
  auto s = db_.conn().prepare(
      "SELECT status, at, note FROM quote_versions WHERE quote_id = ?1 ORDER BY id");
  s.bind(1, quote_id);
  std::vector<QuoteVersionRow> out;
  while (s.step()) out.push_back(QuoteVersionRow{s.text(0), s.i64(1), s.text(2)});
  return out;
}

// Changes only the current status; an unknown id updates no row and gives no sign of it.
void QuotesStore::set_status(int64_t quote_id, const std::string& status) {
  db_.conn()
      .prepare("UPDATE quotes SET status = ?2 WHERE id = ?1")
      .bind(1, quote_id)
      .bind(2, status)
      .run();
}

// Counts quotes of every status.
int64_t QuotesStore::count(int64_t customer_id) {
  auto s = db_.conn().prepare("SELECT count(*) FROM quotes WHERE customer_id = ?1");
  s.bind(1, customer_id).step();
  return s.i64(0);
}

}  // namespace talvero::store
