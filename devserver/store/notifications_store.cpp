/*
 * Stores each customer's notifications and answers the list, the unread count and the changes of
 * the read flag. Every statement is limited by customer_id, so one customer's call cannot read or
 * change another's rows. The list is paged by row id from newest to oldest: the key returned with
 * one page goes into the next query, so notifications added in between do not shift the pages.
 */
#include "store/notifications_store.h"

namespace talvero::store {

// row.id is not used; SQLite assigns the id. A public_id that is already present breaks the
// table's UNIQUE rule.
void NotificationsStore::insert(int64_t customer_id, const NotificationRow& row) {
  db_.conn()
      .prepare(
          "INSERT INTO notifications(public_id, customer_id, title, body, order_public_id, at,"
          " read) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .bind(1, row.public_id)
      .bind(2, customer_id)
      .bind(3, row.title)
      .bind(4, row.body)
      .bind(5, row.order_public_id)
      .bind(6, row.at)
      .bind(7, int64_t{row.read})
      .run();
}

Page<NotificationRow> NotificationsStore::page(int64_t customer_id, const std::string& q,
                                               const std::string& status, const PageQuery& query) {
  auto& c = db_.conn();
  // Both texts differ only in the id < ?5 condition, needed once there is a previous page. The
  // comparison ?3 = 'read' yields 1 or 0, so 'read' selects read = 1, and any status other than
  // 'all' and 'read' selects read = 0.
  auto s = query.after ? c.prepare(
                             "SELECT id, public_id, title, body, order_public_id, at, read"
                             " FROM notifications WHERE customer_id = ?1 AND id < ?5"
                             " AND (?2 = '' OR instr(lower(title), ?2) OR instr(lower(body), ?2))"
                             " AND (?3 = 'all' OR read = (?3 = 'read')) ORDER BY id DESC LIMIT ?4")
                       : c.prepare(
                             "SELECT id, public_id, title, body, order_public_id, at, read"
                             " FROM notifications WHERE customer_id = ?1"
                             " AND (?2 = '' OR instr(lower(title), ?2) OR instr(lower(body), ?2))"
                             " AND (?3 = 'all' OR read = (?3 = 'read')) ORDER BY id DESC LIMIT ?4");
  // One row more than asked for is read, so finish_page can tell whether another page exists.
  s.bind(1, customer_id).bind(2, q).bind(3, status).bind(4, query.limit + 1);
  if (query.after) s.bind(5, *query.after);
  Page<NotificationRow> page;
  while (s.step())
    page.items.push_back(NotificationRow{s.i64(0), s.text(1), s.text(2), s.text(3), s.opt_text(4),
                                         s.i64(5), s.i64(6) != 0});
  // With limit 50 and 51 rows read, the last is dropped and next becomes the id of the 50th; with
  // 50 or fewer next stays empty.
  finish_page(page, query.limit, [](const NotificationRow& n) { return n.id; });
  // Without a text filter the count reads only the (customer_id, read) index, not every row.
  auto total = q.empty() ? c.prepare(
                               "SELECT count(*) FROM notifications WHERE customer_id = ?1"
                               " AND (?3 = 'all' OR read = (?3 = 'read'))")
                         : c.prepare(
                               "SELECT count(*) FROM notifications WHERE customer_id = ?1"
                               " AND (instr(lower(title), ?2) OR instr(lower(body), ?2))"
                               " AND (?3 = 'all' OR read = (?3 = 'read'))");
  total.bind(1, customer_id);
  // The text without a filter has no ?2. The numbered parameters keep status at ?3 in both texts.
  if (!q.empty()) total.bind(2, q);
  total.bind(3, status).step();
  // The count leaves out the page key, so it covers every match and not just the rows still to
  // come.
  page.total = total.i64(0);
  return page;
}

int64_t NotificationsStore::unread(int64_t customer_id) {
  auto s =
      db_.conn().prepare("SELECT count(*) FROM notifications WHERE customer_id = ?1 AND read = 0");
  s.bind(1, customer_id).step();
  return s.i64(0);
}

// Returns false when this customer has no such notification. The lookup comes first so that one
// already read still gives true.
bool NotificationsStore::mark_read(int64_t customer_id, const std::string& public_id) {
  auto& c = db_.conn();
  auto found = c.prepare("SELECT 1 FROM notifications WHERE customer_id = ?1 AND public_id = ?2");
  if (!found.bind(1, customer_id).bind(2, public_id).step()) return false;
  c.prepare("UPDATE notifications SET read = 1 WHERE customer_id = ?1 AND public_id = ?2")
      .bind(1, customer_id)
      .bind(2, public_id)
      .run();
  return true;
}

void NotificationsStore::mark_all_read(int64_t customer_id) {
  db_.conn()
      .prepare("UPDATE notifications SET read = 1 WHERE customer_id = ?1 AND read = 0")
      .bind(1, customer_id)
      .run();
}

}  // namespace talvero::store
