// Spreads independent work over threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace talvero {

// Calls fn(i) for every i below n, on this thread and threads - 1 others, each taking the next
// index as it finishes one.
template <class Fn>
void for_each_parallel(size_t n, unsigned threads, Fn fn) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < n;) fn(i);
  };
  std::vector<std::thread> pool(std::max<size_t>(1, std::min<size_t>(threads, n)) - 1);
  for (auto& t : pool) t = std::thread(work);
  work();
  for (auto& t : pool) t.join();
}

}  // namespace talvero
