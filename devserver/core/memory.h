// How the process keeps and gives back freed memory (glibc's allocator).
#pragma once

namespace talvero {

// Keeps freed memory for reuse instead of giving it back at once (why: memory.cpp).
void keep_freed_memory();

// Gives back to the system what the allocator keeps free in every thread's heap.
void release_freed_memory();

}  // namespace talvero
