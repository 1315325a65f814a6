/*
 * Makes random ids and SHA-256 digests as lower-case hex with libsodium, which main() initialises
 * first.
 */
#include "core/ids.h"

#include <sodium.h>

#include <vector>

namespace talvero {

std::string random_hex(size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  // sodium_bin2hex also writes a terminating zero, so the buffer has one extra character, removed
  // afterwards.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  hex.pop_back();
  return hex;
}

std::string new_id(std::string_view prefix) {
  // Eight random bytes become 16 hex digits after the prefix.
  return std::string(prefix) + "-" + random_hex(8);
}

std::string sha256_hex(std::string_view data) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  std::string hex(sizeof digest * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest, sizeof digest);
  hex.pop_back();
  return hex;
}

}  // namespace talvero
