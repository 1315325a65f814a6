/*
 * Builds the token one character at a time, each from its own draw of the random device.
 */
#include "core/random_token.h"

#include <random>

namespace talvero {

std::string random_token(std::size_t length) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::random_device device;  // the kernel's generator on our platforms
  std::string token;
  token.reserve(length);
  // 64 divides the range of a draw evenly, so the remainder favours no character.
  for (std::size_t i = 0; i < length; ++i) token += kAlphabet[device() % 64];
  return token;
}

}  // namespace talvero
