// Failures are values: every service answers a Result, rendered to JSON in one place (http/reply).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace talvero {

struct Failure {
  int status;
  std::string message;  // Chinese text the client shows (and its dictionaries translate)
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Failure failure) : v_(std::move(failure)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  const Failure& failure() const { return std::get<1>(v_); }

 private:
  std::variant<T, Failure> v_;
};

struct Done {};

inline Failure fail(int status, std::string_view message) {
  return Failure{status, std::string(message)};
}

}  // namespace talvero
