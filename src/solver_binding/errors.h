// The errors korvane_solver._native raises, and the one translator that turns the C++
// exceptions leaving a bound function into Python exceptions.
//
// Contract: after init_errors(), a bound function lets out only Python exceptions:
// InputError -> its TypeError / ValueError / MemoryError; Unsupported -> UnsupportedError (a
// ValueError the module defines); std::invalid_argument -> ValueError; Stopped ->
// KeyboardInterrupt when cancelled, TimeoutError when a time limit passed (raise_timeout words
// it with the limit where the limit is known); FileError -> the OSError of its error number and
// path (NotADirectoryError: [Errno 20] Not a directory: '/x/korvane'); std::bad_alloc ->
// MemoryError; Python errors as they are; any other std::exception -> RuntimeError. Texts are
// decoded as os.fsdecode decodes names, so a path in one that is not UTF-8 still reaches Python.
#ifndef KORVANE_SOLVER_BINDING_ERRORS_H_
#define KORVANE_SOLVER_BINDING_ERRORS_H_

#include <nanobind/nanobind.h>

#include <exception>
#include <string>

namespace korvane::solver_binding {

// A refused argument, with the Python exception it becomes.
class InputError : public std::exception {
 public:
  enum class Kind { type_error, value_error, memory_error };

  static InputError type_error(std::string text) { return {Kind::type_error, std::move(text)}; }
  static InputError value_error(std::string text) { return {Kind::value_error, std::move(text)}; }
  static InputError memory_error(std::string text) { return {Kind::memory_error, std::move(text)}; }

  Kind kind() const noexcept { return kind_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  InputError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

// Throws the Python TimeoutError of a time limit that passed: "no solution within the time
// limit of 0.5 s". REQUIRES: the GIL held.
[[noreturn]] void raise_timeout(double seconds);

// The Python exception of a C++ exception, as the translator makes it, with `prefix` before its
// text ("boards[3]: "; an OSError of a file keeps its own form); a Stopped by a time limit of
// `time_limit` seconds (> 0) is worded as raise_timeout words it. raise_python raises it.
// REQUIRES: the GIL held.
nanobind::object python_exception(const std::exception_ptr& error, const std::string& prefix,
                                  double time_limit);
[[noreturn]] void raise_python(const std::exception_ptr& error, const std::string& prefix,
                               double time_limit);

// Defines the module's UnsupportedError and registers the translator.
void init_errors(nanobind::module_& m);

}  // namespace korvane::solver_binding

#endif  // KORVANE_SOLVER_BINDING_ERRORS_H_
