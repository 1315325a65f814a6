// Start-up marks for the host benchmark. Only its build defines TALVERO_STARTUP_TRACE; there
// each mark prints the step and the wall clock in microseconds to stderr, so that the benchmark
// can set them against the moment it started the process. Elsewhere a mark is nothing.
#pragma once

#ifdef TALVERO_STARTUP_TRACE
#include <chrono>
#include <cstdio>
#endif

namespace talvero {

inline void startup_mark([[maybe_unused]] const char* step) {
#ifdef TALVERO_STARTUP_TRACE
  auto now = std::chrono::system_clock::now().time_since_epoch();
  std::fprintf(
      stderr, "talvero-startup %s %lld\n", step,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
#endif
}

}  // namespace talvero
