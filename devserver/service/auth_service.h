// Accounts and sessions: phone + PIN sign-in, Argon2id PIN hashes, bearer tokens kept only as
// digests, and the lockout after repeated failures.
#pragma once

#include <cstdint>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>

#include "core/result.h"
#include "store/accounts_store.h"
#include "store/db.h"

namespace talvero::service {

struct HashCost {
  unsigned long long ops = 2;
  size_t mem_bytes = 19u << 20;
};

class AuthService {
 public:
  AuthService(store::Database& db, HashCost cost);

  Result<std::string> register_customer(std::string_view phone, std::string_view pin,
                                        std::string_view name);
  Result<std::string> login(std::string_view phone, std::string_view pin);
  void logout(std::string_view token);
  std::optional<store::Customer> authenticate(std::string_view token);
  // Ends every session of the customer; the number ended.
  Result<int> revoke_all(std::string_view phone);

  std::string hash_pin(std::string_view pin);

  static constexpr int kMaxFailures = 5;
  static constexpr int64_t kFailureWindowMs = 15 * 60 * 1000;
  static constexpr int64_t kLockMs = 15 * 60 * 1000;
  static constexpr int64_t kSessionMs = int64_t{30} * 24 * 3600 * 1000;

 private:
  bool verify_pin(const std::string& hash, std::string_view pin);
  std::string issue_token(int64_t customer_id);

  store::Database& db_;
  store::AccountsStore accounts_;
  HashCost cost_;
  // Each Argon2 run holds its memory cost; two at once bound the server's peak.
  std::counting_semaphore<2> hash_slots_{2};
  std::string dummy_hash_;  // verified for unknown phones, so they cost as much as wrong PINs
};

}  // namespace talvero::service
