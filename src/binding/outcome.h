// Outcome<T>: a success value or the BoundaryError that stands in its place.
#ifndef KORVANE_BINDING_OUTCOME_H_
#define KORVANE_BINDING_OUTCOME_H_

#include <optional>
#include <utility>
#include <variant>

#include "src/binding/errors.h"

namespace korvane::binding {

// Either a T or a BoundaryError. The success path holds only the T: no allocation, no
// interpreter object.
template <class T>
class [[nodiscard]] Outcome {
 public:
  Outcome(T value) noexcept(std::is_nothrow_move_constructible_v<T>)
      : state_(std::in_place_index<0>, std::move(value)) {}
  Outcome(BoundaryError error) noexcept : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const noexcept { return state_.index() == 0; }
  // REQUIRES: ok().
  T& value() noexcept { return *std::get_if<0>(&state_); }
  // REQUIRES: !ok(). Moves the error out.
  BoundaryError take_error() noexcept { return std::move(*std::get_if<1>(&state_)); }

 private:
  std::variant<T, BoundaryError> state_;
};

// Success without a value, or an error.
template <>
class [[nodiscard]] Outcome<void> {
 public:
  Outcome() noexcept = default;
  Outcome(BoundaryError error) noexcept : error_(std::move(error)) {}

  bool ok() const noexcept { return !error_.has_value(); }
  // REQUIRES: !ok().
  BoundaryError take_error() noexcept { return std::move(*error_); }

 private:
  std::optional<BoundaryError> error_;
};

}  // namespace korvane::binding

#endif  // KORVANE_BINDING_OUTCOME_H_
