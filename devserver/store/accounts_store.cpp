/*
 * Keeps customers, their sessions and failed sign-ins in SQLite, with one prepared statement per
 * method. No method opens a transaction itself; a caller wraps calls that must hold together in a
 * database write. Times and token digests come from the caller, so this code neither reads a clock
 * nor sees a plain token.
 */
#include "store/accounts_store.h"

namespace talvero::store {
namespace {

// Reads columns by position: every SELECT that ends here must list id, public_id, phone, pin_hash,
// display_name, company and email in this order.
Customer read_customer(const Stmt& s) {
  return Customer{s.i64(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5), s.text(6)};
}

}  // namespace

std::optional<Customer> AccountsStore::by_phone(const std::string& phone) {
  auto s = db_.conn().prepare(
      "SELECT id, public_id, phone, pin_hash, display_name, company, email FROM customers"
      " WHERE phone = ?1");
  if (!s.bind(1, phone).step()) return std::nullopt;
  return read_customer(s);
}

std::optional<int64_t> AccountsStore::insert(const std::string& public_id, const std::string& phone,
                                             const std::string& pin_hash, const std::string& name,
                                             int64_t now) {
  auto& c = db_.conn();
  c.prepare(
       "INSERT INTO customers(public_id, phone, pin_hash, display_name, created_at)"
       " VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(phone) DO NOTHING")
      .bind(1, public_id)
      .bind(2, phone)
      .bind(3, pin_hash)
      .bind(4, name)
      .bind(5, now)
      .run();
  // A phone that is already taken makes the insert do nothing, so no row has changed. This must be
  // checked before last_insert_id, which would then still hold the id of an earlier insert.
  if (c.changes() == 0) return std::nullopt;
  return c.last_insert_id();
}

std::vector<Customer> AccountsStore::all() {
  auto s = db_.conn().prepare(
      "SELECT id, public_id, phone, pin_hash, display_name, company, email FROM customers"
      " ORDER BY id");
  std::vector<Customer> out;
  while (s.step()) out.push_back(read_customer(s));
  return out;
}

// Overwrites both columns, so a caller changing one has to pass the current value of the other.
void AccountsStore::set_profile(int64_t customer_id, const std::string& company,
                                const std::string& email) {
  db_.conn()
      .prepare("UPDATE customers SET company = ?2, email = ?3 WHERE id = ?1")
      .bind(1, customer_id)
      .bind(2, company)
      .bind(3, email)
      .run();
}

void AccountsStore::insert_session(std::string_view digest, int64_t customer_id,
                                   int64_t expires_at) {
  db_.conn()
      .prepare("INSERT INTO sessions(token_digest, customer_id, expires_at) VALUES(?1, ?2, ?3)")
      .bind_blob(1, digest)
      .bind(2, customer_id)
      .bind(3, expires_at)
      .run();
}

// A session counts only while its expiry is later than now; at exactly expires_at it is over.
// Expired rows are passed over here, not deleted.
std::optional<Customer> AccountsStore::session_customer(std::string_view digest, int64_t now) {
  auto s = db_.conn().prepare(
      "SELECT c.id, c.public_id, c.phone, c.pin_hash, c.display_name, c.company, c.email"
      " FROM sessions s JOIN customers c ON c.id = s.customer_id"
      " WHERE s.token_digest = ?1 AND s.expires_at > ?2");
  if (!s.bind_blob(1, digest).bind(2, now).step()) return std::nullopt;
  return read_customer(s);
}

void AccountsStore::delete_session(std::string_view digest) {
  db_.conn().prepare("DELETE FROM sessions WHERE token_digest = ?1").bind_blob(1, digest).run();
}

int AccountsStore::delete_sessions_of(int64_t customer_id) {
  auto& c = db_.conn();
  c.prepare("DELETE FROM sessions WHERE customer_id = ?1").bind(1, customer_id).run();
  // Holds the number of sessions deleted only as long as no other statement changes rows on this
  // connection in between.
  return c.changes();
}

int64_t AccountsStore::failures_since(const std::string& phone, int64_t since) {
  auto s = db_.conn().prepare("SELECT count(*) FROM login_failures WHERE phone = ?1 AND at > ?2");
  // count(*) gives one row even without a match, so the result of step needs no check. A failure
  // at exactly since is not counted.
  s.bind(1, phone).bind(2, since).step();
  return s.i64(0);
}

// max over no rows is NULL, which coalesce turns into 0, so 0 means no failure on record.
int64_t AccountsStore::latest_failure(const std::string& phone) {
  auto s = db_.conn().prepare("SELECT coalesce(max(at), 0) FROM login_failures WHERE phone = ?1");
  s.bind(1, phone).step();
  return s.i64(0);
}

void AccountsStore::record_failure(const std::string& phone, int64_t at) {
  db_.conn()
      .prepare("INSERT INTO login_failures(phone, at) VALUES(?1, ?2)")
      .bind(1, phone)
      .bind(2, at)
      .run();
}

void AccountsStore::clear_failures(const std::string& phone) {
  db_.conn().prepare("DELETE FROM login_failures WHERE phone = ?1").bind(1, phone).run();
}

}  // namespace talvero::store
