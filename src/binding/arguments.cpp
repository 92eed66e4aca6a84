// Argument binding with its TypeError messages, the argument-error relabelling and the
// integer conversion of `mode`.
#include "src/binding/arguments.h"

#include <algorithm>
#include <string>
#include <vector>

#include "src/binding/object_text.h"

namespace korvane::binding {
namespace {

// Every message built in this part starts with this name. With class_name "Grid" and function_name
// "move" it is "Grid.move()"; with an empty class_name it is "move()".
std::string full_name(const ArgumentSpec& spec) {
  std::string name;
  if (!spec.class_name.empty()) {
    name += spec.class_name;
    name += '.';
  }
  name += spec.function_name;
  name += "()";
  return name;
}

// 'a'; 'a' and 'b'; 'a', 'b', and 'c'.
std::string name_list(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      if (names.size() == 2) {
        out += " and ";
      } else {
        // For three names, i = 1 adds ", " and i = 2, where i + 1 == 3, adds ", and ".
        out += i + 1 == names.size() ? ", and " : ", ";
      }
    }
    out += '\'';
    out += names[i];
    out += '\'';
  }
  return out;
}

// `given` counts positional arguments only. With 1 required of 3 and 4 given, the text reads
// "takes from 1 to 3 positional arguments but 4 were given"; the range form appears only when some
// positional parameters are optional.
BoundaryError too_many_positional(const ArgumentSpec& spec, std::size_t given) {
  const std::size_t count = spec.positional.size();
  std::string text = full_name(spec);
  if (spec.required_positional == count) {
    text += " takes " + std::to_string(count);
  } else {
    text +=
        " takes from " + std::to_string(spec.required_positional) + " to " + std::to_string(count);
  }
  text += " positional arguments but " + std::to_string(given) + (given == 1 ? " was" : " were") +
          " given";
  return BoundaryError::type_error(std::move(text));
}

BoundaryError multiple_values(const ArgumentSpec& spec, std::string_view keyword) {
  std::string text = full_name(spec);
  text += " got multiple values for argument '";
  text += keyword;
  text += "'";
  return BoundaryError::type_error(std::move(text));
}

// Takes the str object, not a UTF-8 view, because bind_common also reports names whose UTF-8
// conversion failed.
BoundaryError unexpected_keyword(const ArgumentSpec& spec, PyObject* keyword) {
  std::string text = full_name(spec);
  text += " got an unexpected keyword argument '";
  text += object_text(keyword);
  text += "'";
  return BoundaryError::type_error(std::move(text));
}

BoundaryError missing(const ArgumentSpec& spec, std::string_view kind,
                      const std::vector<std::string_view>& names) {
  std::string text = full_name(spec);
  text += " missing " + std::to_string(names.size()) + " required ";
  text += kind;
  text += names.size() == 1 ? " argument: " : " arguments: ";
  text += name_list(names);
  return BoundaryError::type_error(std::move(text));
}

// Steps shared by both call forms. `for_each_keyword(visit)` calls visit(name, value) for the
// keywords in the caller's order and stops at the first error it returns.
template <class ForEachKeyword>
Outcome<void> bind_common(const ArgumentSpec& spec, PyObject* const* positional, std::size_t given,
                          ForEachKeyword&& for_each_keyword, std::span<PyObject*> slots) {
  const std::size_t count = spec.positional.size();
  // The bound keeps surplus arguments out of the keyword-only slots, which start at slots[count]:
  // with two positional parameters, the first keyword-only one is slots[2]. The copy comes before
  // the count check, so slots may be partly filled when binding fails.
  std::copy_n(positional, std::min(given, count), slots.begin());
  if (given > count) return too_many_positional(spec, given);

  // Positional-only names passed by keyword are collected, not refused at once, so that one
  // message can list them together. An unknown or repeated keyword ends the walk first and is
  // reported instead.
  std::vector<std::string_view> positional_only_given;
  Outcome<void> keywords = for_each_keyword([&](PyObject* name, PyObject* value) -> Outcome<void> {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(name, &size);
    if (data == nullptr) {
      static_cast<void>(fetch_current());  // the reason is dropped; the name shows lossily
      return unexpected_keyword(spec, name);
    }
    const std::string_view keyword(data, static_cast<std::size_t>(size));
    for (std::size_t k = 0; k < spec.keyword_only.size(); ++k) {
      if (keyword != spec.keyword_only[k].name) continue;
      PyObject*& slot = slots[count + k];
      // A non-null slot means that the parameter already has a value, which is why the slots must
      // arrive null.
      if (slot != nullptr) return multiple_values(spec, keyword);
      slot = value;
      return {};
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (keyword != spec.positional[i]) continue;
      if (i < spec.positional_only) {
        positional_only_given.push_back(spec.positional[i]);
        return {};
      }
      // Catches a parameter given both ways: in f(1, a=2), the positional copy has filled slots[0]
      // before the keyword a arrives.
      if (slots[i] != nullptr) return multiple_values(spec, keyword);
      slots[i] = value;
      return {};
    }
    return unexpected_keyword(spec, name);
  });
  if (!keywords.ok()) return keywords;

  if (!positional_only_given.empty()) {
    return BoundaryError::type_error(
        full_name(spec) + " got some positional-only arguments passed as keyword arguments: " +
        name_list(positional_only_given));
  }
  // Positions below `given` were filled by the copy, so only later ones can be empty, and a
  // keyword may have filled those. With 3 required, 1 given and the second passed by keyword, only
  // the third is reported. Optional parameters without a value stay null for the caller to handle.
  if (given < spec.required_positional) {
    std::vector<std::string_view> absent;
    for (std::size_t i = given; i < spec.required_positional; ++i) {
      if (slots[i] == nullptr) absent.push_back(spec.positional[i]);
    }
    if (!absent.empty()) return missing(spec, "positional", absent);
  }
  std::vector<std::string_view> absent_keywords;
  // Reached only when no required positional argument is absent, so a call lacking both kinds
  // reports the positional ones.
  for (std::size_t k = 0; k < spec.keyword_only.size(); ++k) {
    if (spec.keyword_only[k].required && slots[count + k] == nullptr) {
      absent_keywords.push_back(spec.keyword_only[k].name);
    }
  }
  if (!absent_keywords.empty()) return missing(spec, "keyword", absent_keywords);
  return {};
}

}  // namespace

namespace detail {

// In a vector call the keyword values follow the positional ones in `args`. With given = 2 and two
// keyword names, their values are args[2] and args[3].
Outcome<void> bind_vector_slow(const ArgumentSpec& spec, PyObject* const* args, std::size_t given,
                               PyObject* kwnames, std::span<PyObject*> slots) {
  auto for_each_keyword = [&](auto&& visit) -> Outcome<void> {
    if (kwnames == nullptr) return {};
    const Py_ssize_t n = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t i = 0; i < n; ++i) {
      Outcome<void> step = visit(PyTuple_GET_ITEM(kwnames, i), args[given + i]);
      if (!step.ok()) return step;
    }
    return {};
  };
  return bind_common(spec, args, given, for_each_keyword, slots);
}

BoundaryError length_error() {
  return BoundaryError::value_error("expected a string of length 1");
}

}  // namespace detail

// `args` must be a tuple, since its size is read without a check. The slots borrow from `args` and
// `kwargs`, so both must outlive any use of the slots. The dictionary must not change during the
// walk; the visitor only reads names and fills slots.
Outcome<void> bind_arguments(const ArgumentSpec& spec, PyObject* args, PyObject* kwargs,
                             std::span<PyObject*> slots) {
  auto for_each_keyword = [&](auto&& visit) -> Outcome<void> {
    if (kwargs == nullptr) return {};
    Py_ssize_t position = 0;
    PyObject* name = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(kwargs, &position, &name, &value)) {  // borrowed name and value
      Outcome<void> step = visit(name, value);
      if (!step.ok()) return step;
    }
    return {};
  };
  return bind_common(spec, PySequence_Fast_ITEMS(args),
                     static_cast<std::size_t>(PyTuple_GET_SIZE(args)), for_each_keyword, slots);
}

// Normalizing first gives a real exception object whose type can be compared. `exception` is
// borrowed from `error`, which keeps it alive until the return. Subclasses of TypeError fail the
// exact comparison and so keep their own type and message.
BoundaryError argument_error(std::string_view name, BoundaryError error) {
  PyObject* exception = normalize(error);
  if (Py_TYPE(exception) != reinterpret_cast<PyTypeObject*>(PyExc_TypeError)) return error;
  std::string text = "argument '";
  text += name;
  text += "': ";
  text += object_text(exception);
  BoundaryError relabelled = BoundaryError::type_error(std::move(text));
  // A cause can be attached only to an exception object, so the new error is normalized too.
  // Moving the cause over keeps the chain that the replaced exception carried.
  PyObject* fresh = normalize(relabelled);
  // GetCause gives a new reference (or null); SetCause steals it.
  PyException_SetCause(fresh, PyException_GetCause(exception));
  return relabelled;
}

namespace {

// `integer` must be an int object. 2^64-1 returns all ones with no error pending and succeeds; -1
// leaves an OverflowError, which is returned.
Outcome<std::uint64_t> unsigned_from_int(PyObject* integer) {
  const unsigned long long value = PyLong_AsUnsignedLongLong(integer);
  // All ones is also a valid value; only a pending error marks failure.
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return fetch_current();
  return static_cast<std::uint64_t>(value);
}

}  // namespace

// A bool is an int subclass, so True gives 1 without a call to __index__. A float has no __index__
// and ends in a TypeError. `index` owns the converted int until its value has been read.
Outcome<std::uint64_t> to_mode(PyObject* object) {
  if (PyLong_Check(object)) return unsigned_from_int(object);
  Ref index = Ref::steal(PyNumber_Index(object));  // may run Python code (__index__)
  if (!index) return fetch_current();
  return unsigned_from_int(index.get());
}

}  // namespace korvane::binding
