/*
 * Keeps orders and their timelines, with the customer's views of them and the changes made as an
 * order moves on. An order is inserted without logistics, and the id that insert returns is the
 * key for its timeline entries and later updates. Changing the stage or logistics writes no
 * timeline entry, so a caller that wants the step in the history must add it itself. Full rows
 * pass through one reader that depends on the column order of the SELECT lists.
 */
#include "store/orders_store.h"

namespace talvero::store {
namespace {

// Columns are taken by position, so each SELECT that feeds this must list the same ten columns in
// the same order, from id at 0 to created_at at 9. It also fills OrderRow by position, so moving a
// field there means changing this too.
OrderRow read_order(const Stmt& s) {
  return OrderRow{s.i64(0),  s.text(1), s.i64(2),      s.text(3),     s.text(4),
                  s.text(5), s.text(6), s.opt_text(7), s.opt_text(8), s.i64(9)};
}

}  // namespace

// Ignores the row's id, carrier and tracking_no: the first is assigned by SQLite, the others stay
// NULL until set_logistics. quote_id is stored but not read back into OrderRow.
int64_t OrdersStore::insert(const OrderRow& row, std::optional<int64_t> quote_id) {
  auto& c = db_.conn();
  auto s = c.prepare(
      "INSERT INTO orders(public_id, customer_id, company, stage, items, contact, quote_id,"
      " created_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  s.bind(1, row.public_id)
      .bind(2, row.customer_id)
      .bind(3, row.company)
      .bind(4, row.stage)
      .bind(5, row.items)
      .bind(6, row.contact);
  // The column is UNIQUE, so a quote can belong to at most one order. An absent quote must be
  // NULL, since SQLite lets any number of NULLs stand in a UNIQUE column, whereas a placeholder
  // such as 0 would collide on the second order.
  if (quote_id)
    s.bind(7, *quote_id);
  else
    s.bind(7, std::nullopt);
  s.bind(8, row.created_at).run();
  // Must be read before another insert on this connection, which would replace the value.
  return c.last_insert_id();
}

void OrdersStore::add_timeline(int64_t order_id, int64_t at, std::string_view actor,
                               std::string_view note) {
  db_.conn()
      .prepare("INSERT INTO order_timeline(order_id, at, actor, note) VALUES(?1, ?2, ?3, ?4)")
      .bind(1, order_id)
      .bind(2, at)
      .bind(3, actor)
      .bind(4, note)
      .run();
}

Page<OrderRow> OrdersStore::page(int64_t customer_id, const std::string& status,
                                 const PageQuery& query) {
  auto& c = db_.conn();
  // Newest orders come first. Only a follow-up page has the id < ?4 bound, so its parameter is
  // bound only when query.after is set.
  auto s = query.after
               ? c.prepare(
                     "SELECT id, public_id, customer_id, company, stage, items, contact, carrier,"
                     " tracking_no, created_at FROM orders WHERE customer_id = ?1 AND id < ?4"
                     " AND (?2 = 'all' OR stage = ?2) ORDER BY id DESC LIMIT ?3")
               : c.prepare(
                     "SELECT id, public_id, customer_id, company, stage, items, contact, carrier,"
                     " tracking_no, created_at FROM orders WHERE customer_id = ?1"
                     " AND (?2 = 'all' OR stage = ?2) ORDER BY id DESC LIMIT ?3");
  s.bind(1, customer_id).bind(2, status).bind(3, query.limit + 1);
  if (query.after) s.bind(4, *query.after);
  Page<OrderRow> page;
  while (s.step()) page.items.push_back(read_order(s));
  // next is the id of the last order kept, not of the extra one. The following page asks for
  // smaller ids and so begins with the row dropped here.
  finish_page(page, query.limit, [](const OrderRow& o) { return o.id; });
  auto total = c.prepare(
      "SELECT count(*) FROM orders WHERE customer_id = ?1 AND (?2 = 'all' OR stage = ?2)");
  total.bind(1, customer_id).bind(2, status).step();
  page.total = total.i64(0);
  return page;
}

// An order of another customer gives the same empty result as an unknown public_id.
std::optional<OrderRow> OrdersStore::find(int64_t customer_id, const std::string& public_id) {
  auto s = db_.conn().prepare(
      "SELECT id, public_id, customer_id, company, stage, items, contact, carrier, tracking_no,"
      " created_at FROM orders WHERE public_id = ?1 AND customer_id = ?2");
  if (!s.bind(1, public_id).bind(2, customer_id).step()) return std::nullopt;
  return read_order(s);
}

// Has no customer check, so it finds the order of any customer.
std::optional<OrderRow> OrdersStore::find_any(const std::string& public_id) {
  auto s = db_.conn().prepare(
      "SELECT id, public_id, customer_id, company, stage, items, contact, carrier, tracking_no,"
      " created_at FROM orders WHERE public_id = ?1");
  if (!s.bind(1, public_id).step()) return std::nullopt;
  return read_order(s);
}

// Latest means the highest id, not the newest created_at.
std::optional<OrderRow> OrdersStore::latest(int64_t customer_id) {
  auto s = db_.conn().prepare(
      "SELECT id, public_id, customer_id, company, stage, items, contact, carrier, tracking_no,"
      " created_at FROM orders WHERE customer_id = ?1 ORDER BY id DESC LIMIT 1");
  if (!s.bind(1, customer_id).step()) return std::nullopt;
  return read_order(s);
}

// Entries come in the order they were added, even when their at values are not ascending. An order
// without entries gives an empty vector.
std::vector<TimelineRow> OrdersStore::timeline(int64_t order_id) {
  auto s = db_.conn().prepare(
      "SELECT at, actor, note FROM order_timeline WHERE order_id = ?1 ORDER BY id");
  s.bind(1, order_id);
  std::vector<TimelineRow> out;
  while (s.step()) out.push_back(TimelineRow{s.i64(0), s.text(1), s.text(2)});
  return out;
}

// An id that matches no order changes nothing and is not reported. The stage code is stored as
// given.
void OrdersStore::set_stage(int64_t order_id, std::string_view stage) {
  db_.conn()
      .prepare("UPDATE orders SET stage = ?2 WHERE id = ?1")
      .bind(1, order_id)
      .bind(2, stage)
      .run();
}

// Writes both values together, replacing what was there.
void OrdersStore::set_logistics(int64_t order_id, const std::string& carrier,
                                const std::string& tracking_no) {
  db_.conn()
      .prepare("UPDATE orders SET carrier = ?2, tracking_no = ?3 WHERE id = ?1")
      .bind(1, order_id)
      .bind(2, carrier)
      .bind(3, tracking_no)
      .run();
}

int64_t OrdersStore::count(int64_t customer_id) {
  auto s = db_.conn().prepare("SELECT count(*) FROM orders WHERE customer_id = ?1");
  // count(*) yields a row even when nothing matches, so the result of step needs no check.
  s.bind(1, customer_id).step();
  return s.i64(0);
}

}  // namespace talvero::store
