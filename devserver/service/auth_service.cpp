/*
 * Signs customers up and in with a phone number and PIN, and afterwards recognises them by a
 * random bearer token. Phones are first reduced to a key with phone_key, and that key serves
 * account lookups and failure counts alike. Registration and login both end in issue_token, which
 * stores a digest; authenticate and logout hash the presented token again to find that session.
 */
#include "service/auth_service.h"

#include <sodium.h>

#include <stdexcept>

#include "core/base64.h"
#include "core/clock.h"
#include "core/ids.h"
#include "core/texts.h"
#include "core/validate.h"

namespace talvero::service {
namespace {

std::string token_digest(std::string_view token) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
  // The digest is raw bytes and may contain zeros, so the length is given explicitly.
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

class SlotGuard {
 public:
  explicit SlotGuard(std::counting_semaphore<2>& s) : s_(s) { s_.acquire(); }
  ~SlotGuard() { s_.release(); }

 private:
  std::counting_semaphore<2>& s_;
};

}  // namespace

AuthService::AuthService(store::Database& db, HashCost cost) : db_(db), accounts_(db), cost_(cost) {
  // Runs with the same cost as real PINs; cost_ and hash_slots_ are already initialised when the
  // constructor body starts.
  dummy_hash_ = hash_pin(random_hex(8));
}

std::string AuthService::hash_pin(std::string_view pin) {
  char out[crypto_pwhash_STRBYTES];
  SlotGuard slot(hash_slots_);
  if (crypto_pwhash_str_alg(out, pin.data(), pin.size(), cost_.ops, cost_.mem_bytes,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("Argon2id hashing failed (out of memory)");
  return out;
}

bool AuthService::verify_pin(const std::string& hash, std::string_view pin) {
  SlotGuard slot(hash_slots_);
  // The hash string carries its own salt and cost, so hashes made under a different cost_ still
  // verify.
  return crypto_pwhash_str_verify(hash.c_str(), pin.data(), pin.size()) == 0;
}

std::string AuthService::issue_token(int64_t customer_id) {
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  std::string token = base64url_encode(std::string_view(reinterpret_cast<char*>(raw), sizeof raw));
  accounts_.insert_session(token_digest(token), customer_id, now_ms() + kSessionMs);
  return token;
}

Result<std::string> AuthService::register_customer(std::string_view phone, std::string_view pin,
                                                   std::string_view name) {
  auto key = phone_key(phone);
  if (!key) return fail(400, text::kBadPhone);
  if (!valid_pin(pin)) return fail(400, text::kBadPin);
  auto shown = display_name(name);
  if (!shown) return fail(400, text::kBadDisplayName);
  // A cheap early answer that spares the hash. Two sign-ups can both pass it, so the insert below
  // has to report a taken phone as well.
  if (accounts_.by_phone(*key)) return fail(409, text::kPhoneTaken);
  std::string hash = hash_pin(pin);  // slow: outside the write transaction
  return db_.write([&]() -> Result<std::string> {
    auto id = accounts_.insert(new_id("client"), *key, hash, *shown, now_ms());
    if (!id) return fail(409, text::kPhoneTaken);
    return issue_token(*id);
  });
}

Result<std::string> AuthService::login(std::string_view phone, std::string_view pin) {
  auto key = phone_key(phone);
  if (!key) return fail(400, text::kBadPhone);
  int64_t now = now_ms();
  // The lock test and the failure it anticipates are one write, before the slow hash: guesses
  // sent at the same moment each take their place, so at most kMaxFailures of them per window
  // are ever checked. A right PIN clears the failures again.
  // Unknown phones lock the same way, so a 429 tells nothing about which phones exist.
  bool locked = db_.write([&] {
    // With failures at minutes 0, 1, 2, 3 and 4, a try at minute 5 finds five in the window and
    // the latest under 15 minutes old, so it is locked. A locked try records nothing and does not
    // prolong the lock; by minute 16 the first failure has left the window and tries pass again.
    if (accounts_.failures_since(*key, now - kFailureWindowMs) >= kMaxFailures &&
        accounts_.latest_failure(*key) + kLockMs > now)
      return true;
    accounts_.record_failure(*key, now);
    return false;
  });
  if (locked) return fail(429, text::kLoginLocked);
  auto customer = accounts_.by_phone(*key);
  // verify_pin must stand first: with customer tested before it, an unknown phone would skip the
  // hash and answer faster.
  bool ok = verify_pin(customer ? customer->pin_hash : dummy_hash_, pin) && customer;
  if (!ok) return fail(401, text::kBadCredentials);
  return db_.write([&]() -> Result<std::string> {
    accounts_.clear_failures(*key);
    return issue_token(customer->id);
  });
}

void AuthService::logout(std::string_view token) {
  db_.write([&] { accounts_.delete_session(token_digest(token)); });
}

std::optional<store::Customer> AuthService::authenticate(std::string_view token) {
  if (token.empty()) return std::nullopt;
  return accounts_.session_customer(token_digest(token), now_ms());
}

Result<int> AuthService::revoke_all(std::string_view phone) {
  auto key = phone_key(phone);
  if (!key) return fail(400, text::kBadPhone);
  return db_.write([&]() -> Result<int> {
    auto customer = accounts_.by_phone(*key);
    if (!customer) return fail(404, text::kAccountNotFound);
    return accounts_.delete_sessions_of(customer->id);
  });
}

}  // namespace talvero::service
