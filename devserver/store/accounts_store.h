// Customers, their sessions (token digests only) and failed sign-ins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"

namespace talvero::store {

// A copy of one customers row; it does not follow later updates, so read it again after
// set_profile.
struct Customer {
  int64_t id = 0;
  std::string public_id;
  std::string phone;
  std::string pin_hash;
  std::string display_name;
  std::string company;
  std::string email;
};

// Data access for accounts, working on a database that the caller owns and keeps alive. Deciding
// how many failures are too many, or how long a session lasts, is left to the callers.
class AccountsStore {
 public:
  explicit AccountsStore(Database& db) : db_(db) {}

  std::optional<Customer> by_phone(const std::string& phone);
  // nullopt when the phone already has an account.
  std::optional<int64_t> insert(const std::string& public_id, const std::string& phone,
                                const std::string& pin_hash, const std::string& name, int64_t now);
  std::vector<Customer> all();
  void set_profile(int64_t customer_id, const std::string& company, const std::string& email);

  // The same digest must be passed to look up or delete the session later.
  void insert_session(std::string_view digest, int64_t customer_id, int64_t expires_at);
  std::optional<Customer> session_customer(std::string_view digest, int64_t now);
  void delete_session(std::string_view digest);
  // Returns how many sessions were deleted.
  int delete_sessions_of(int64_t customer_id);

  // Counts failures strictly later than since.
  int64_t failures_since(const std::string& phone, int64_t since);
  int64_t latest_failure(const std::string& phone);
  void record_failure(const std::string& phone, int64_t at);
  void clear_failures(const std::string& phone);

 private:
  Database& db_;
};

}  // namespace talvero::store
