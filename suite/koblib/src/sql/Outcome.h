#pragma once

// A value or the failure that kept it from being read.

#include <utility>
#include <variant>

#include "Failure.h"

namespace koblib {

template <class T>
class Outcome {
  public:
    Outcome(T value) : state_(std::move(value)) {}            // NOLINT: implicit on purpose
    Outcome(Failure failure) : state_(std::move(failure)) {}  // NOLINT: implicit on purpose

    bool ok() const { return state_.index() == 0; }
    const T& value() const { return std::get<0>(state_); }
    T& value() { return std::get<0>(state_); }
    const Failure& failure() const { return std::get<1>(state_); }

  private:
    std::variant<T, Failure> state_;
};

// For operations that have nothing to give back.
struct Done {};

}  // namespace koblib
