#include "recognition/blas_threads.h"

#include <dlfcn.h>

#include <mutex>

namespace talvero::recognition::detail {

void keep_blas_on_calling_threads() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Looked up rather than linked: the reference BLAS, which has no threads, lacks it.
    if (auto* set =
            reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads")))
      set(1);
  });
}

}  // namespace talvero::recognition::detail
