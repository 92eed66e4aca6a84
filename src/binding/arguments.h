// Binding of call arguments to parameters, and conversion of argument objects to native values.
#ifndef KORVANE_BINDING_ARGUMENTS_H_
#define KORVANE_BINDING_ARGUMENTS_H_

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "src/binding/errors.h"
#include "src/binding/outcome.h"

namespace korvane::binding {

struct KeywordOnlyParameter {
  std::string_view name;
  bool required;
};

// The parameters of one callable. Surplus positional or keyword arguments are refused.
struct ArgumentSpec {
  std::string_view class_name;  // empty for a plain function
  std::string_view function_name;
  std::span<const std::string_view> positional;  // each by position or by keyword
  std::size_t positional_only;                   // leading positional names not by keyword
  std::size_t required_positional;               // leading positional names that need a value
  std::span<const KeywordOnlyParameter> keyword_only;

  std::size_t slot_count() const noexcept { return positional.size() + keyword_only.size(); }
};

namespace detail {
Outcome<void> bind_vector_slow(const ArgumentSpec& spec, PyObject* const* args, std::size_t given,
                               PyObject* kwnames, std::span<PyObject*> slots);
BoundaryError length_error();
}  // namespace detail

// Binds a vector call (arguments, positional count, keyword-name tuple or null) to `slots`,
// one per parameter, positional ones first. Slots receive borrowed references; empty slots
// stay null. Fails with the TypeError that names the problem.
// REQUIRES: slots.size() == spec.slot_count() and every slot null.
inline Outcome<void> bind_arguments(const ArgumentSpec& spec, PyObject* const* args,
                                    Py_ssize_t nargs, PyObject* kwnames,
                                    std::span<PyObject*> slots) {
  const auto given = static_cast<std::size_t>(nargs);
  if (kwnames == nullptr && given >= spec.required_positional && given <= spec.positional.size() &&
      spec.keyword_only.empty()) [[likely]] {
    for (std::size_t i = 0; i < given; ++i) slots[i] = args[i];
    return {};
  }
  return detail::bind_vector_slow(spec, args, given, kwnames, slots);
}

// The same for a tuple of positional arguments and a keyword dictionary (or null).
Outcome<void> bind_arguments(const ArgumentSpec& spec, PyObject* args, PyObject* kwargs,
                             std::span<PyObject*> slots);

// The error to raise for a failed conversion of parameter `name`: an exact TypeError gets the
// prefix "argument '<name>': "; any other error is returned unchanged.
BoundaryError argument_error(std::string_view name, BoundaryError error);

// `mode`: an int (or subclass) directly, anything else through its __index__. OverflowError of
// a value outside 0..2^64-1 passes unchanged.
Outcome<std::uint64_t> to_mode(PyObject* object);

// A str (or subclass) as its UTF-8 form, viewed inside the str object without a copy; valid
// while `object` lives. A str with a lone surrogate gives the interpreter's UnicodeEncodeError.
inline Outcome<std::string_view> to_text(PyObject* object) {
  if (!PyUnicode_Check(object)) [[unlikely]] {
    return BoundaryError::conversion_failure(Py_TYPE(object), kStrTarget);
  }
  if (PyUnicode_IS_COMPACT_ASCII(object)) [[likely]] {
    // ASCII text is its own UTF-8 form, stored inline in the object.
    return std::string_view(reinterpret_cast<const char*>(PyUnicode_1BYTE_DATA(object)),
                            static_cast<std::size_t>(PyUnicode_GET_LENGTH(object)));
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(object, &size);  // cached in the str object
  if (data == nullptr) [[unlikely]]
    return fetch_current();
  return std::string_view(data, static_cast<std::size_t>(size));
}

// A str (or subclass) of exactly one code point, as that code point.
inline Outcome<char32_t> to_direction(PyObject* object) {
  // The usual letter: a one-character ASCII str, whose UTF-8 form is its one stored byte.
  if (PyUnicode_Check(object) && PyUnicode_IS_COMPACT_ASCII(object) &&
      PyUnicode_GET_LENGTH(object) == 1) [[likely]] {
    return static_cast<char32_t>(PyUnicode_1BYTE_DATA(object)[0]);
  }
  Outcome<std::string_view> text = to_text(object);
  if (!text.ok()) [[unlikely]]
    return text.take_error();
  if (PyUnicode_GET_LENGTH(object) != 1) [[unlikely]]
    return detail::length_error();
  return static_cast<char32_t>(PyUnicode_READ_CHAR(object, 0));
}

}  // namespace korvane::binding

#endif  // KORVANE_BINDING_ARGUMENTS_H_
