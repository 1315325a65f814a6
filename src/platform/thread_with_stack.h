// Runs work on a thread of its own with a given stack size and waits for it.
#pragma once

#include <cstddef>
#include <functional>

#include "core/expected.h"

namespace talvero {

struct Done {};

Expected<Done> run_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace talvero
