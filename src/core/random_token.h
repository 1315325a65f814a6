// Unguessable text for nonces and private ids.
#pragma once

#include <cstddef>
#include <string>

namespace talvero {

// length characters of the URL-safe Base64 alphabet, 6 random bits each.
std::string random_token(std::size_t length);

}  // namespace talvero
