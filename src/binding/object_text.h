// The texts of Python objects as UTF-8: a str's bytes, a type's qualified name, an object's
// str() or repr(). None of them fails: what cannot be read shows as a placeholder.
//
// Everything here runs with the interpreter lock held.
#ifndef KORVANE_BINDING_OBJECT_TEXT_H_
#define KORVANE_BINDING_OBJECT_TEXT_H_

#include <Python.h>

#include <string>

namespace korvane::binding {

// The UTF-8 of str object `text`; unpaired surrogates come out as U+FFFD, three each.
std::string lossy_utf8(PyObject* text);

// The qualified name of `type`, or "<failed to extract type name>".
std::string qualified_name(PyTypeObject* type);

enum class TextForm { kStr, kRepr };

// The str (or repr) of `object` as UTF-8, lossy for unpaired surrogates. Never fails: an object
// without a text is reported as unraisable and shown as "<unprintable TYPE object>".
std::string object_text(PyObject* object, TextForm form = TextForm::kStr);

}  // namespace korvane::binding

#endif  // KORVANE_BINDING_OBJECT_TEXT_H_
