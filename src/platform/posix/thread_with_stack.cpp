/*
 * Starts a pthread with the requested stack size and joins it before returning, so that work,
 * passed by address, outlives its use on the thread.
 */
#include "platform/thread_with_stack.h"

#include <pthread.h>

#include <cstring>
#include <string>

namespace talvero {

namespace {
void* run_work(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return nullptr;
}
}  // namespace

Expected<Done> run_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  int rc = pthread_attr_init(&attributes);
  if (rc != 0) return Failure{std::string("thread attributes: ") + std::strerror(rc)};
  // A refused size leaves rc non-zero, which skips both creation and join, so thread is not read
  // before it is set.
  rc = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread;
  if (rc == 0) {
    rc = pthread_create(&thread, &attributes, run_work, const_cast<std::function<void()>*>(&work));
  }
  // A running thread no longer needs its attributes, so they can go before the join.
  pthread_attr_destroy(&attributes);
  if (rc == 0) rc = pthread_join(thread, nullptr);
  if (rc != 0) return Failure{std::string("start-up thread: ") + std::strerror(rc)};
  return Done{};
}

}  // namespace talvero
