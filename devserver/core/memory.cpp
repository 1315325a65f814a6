#include "core/memory.h"

#include <malloc.h>

namespace talvero {

// Answers are made on a worker thread and freed on a network thread. With glibc's default trim
// threshold nearly every such free gave the worker's heap back with madvise, whose TLB
// shootdowns cost more than the request itself (the library answer ran at a third of the rate).
// Setting it also stops glibc from raising its mmap threshold as large blocks come and go, so
// that is set too, to the most glibc would raise it to: otherwise every image buffer of a visual
// search above 128 KiB was mapped and unmapped again, and its page faults took half the search.
// The staff console describes pictures for the index the same way and needs it as much.
void keep_freed_memory() {
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

// What that keeps adds up: a visual search runs its regions on threads of their own, each with
// a heap of its own, so after a few hundred searches the server held over a gigabyte, most of it
// free.
void release_freed_memory() {
  malloc_trim(0);
}

}  // namespace talvero
