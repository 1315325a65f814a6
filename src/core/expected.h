// A value or the reason there is none: how the core reports failures.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace talvero {

struct Failure {
  std::string description;
};

template <class T>
class Expected {
 public:
  // Both constructors are implicit, so a function returning Expected<T> can simply return a T or a
  // Failure. T cannot itself be Failure, since the two would then have the same signature.
  Expected(T value) : state_(std::move(value)) {}            // NOLINT(google-explicit-constructor)
  Expected(Failure failure) : state_(std::move(failure)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  // std::get throws std::bad_variant_access when a Failure is held, so test ok() first; the
  // dereference operators come through here too.
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  const Failure& failure() const { return std::get<Failure>(state_); }

 private:
  std::variant<T, Failure> state_;
};

}  // namespace talvero
