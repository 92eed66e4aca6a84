// The texts of Python objects as UTF-8.
#include "src/binding/object_text.h"

#include <string>
#include <string_view>

#include "src/binding/errors.h"
#include "src/binding/ref.h"
#include "src/engine/utf8.h"

namespace korvane::binding {

// Failures of the interpreter's text calls are cleared or reported here before a fallback text is
// returned, so callers find no exception left pending. object_text gets its bytes through
// lossy_utf8.
std::string lossy_utf8(PyObject* text) {
  Py_ssize_t size = 0;
  if (const char* data = PyUnicode_AsUTF8AndSize(text, &size)) {
    return std::string(data, static_cast<std::size_t>(size));
  }
  drop_current();
  // A lone surrogate such as U+D800 encodes to ED A0 80, three invalid bytes that are then
  // replaced one by one.
  Ref bytes = Ref::steal(PyUnicode_AsEncodedString(text, "utf-8", "surrogatepass"));
  if (!bytes) {
    drop_current();
    return "<unprintable object>";
  }
  return engine::replace_invalid_utf8(std::string_view(
      PyBytes_AS_STRING(bytes.get()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.get()))));
}

std::string qualified_name(PyTypeObject* type) {
  Ref name = Ref::steal(PyType_GetQualName(type));
  if (name) {
    Py_ssize_t size = 0;
    if (const char* data = PyUnicode_AsUTF8AndSize(name.get(), &size)) {
      return std::string(data, static_cast<std::size_t>(size));
    }
  }
  // Reached with an error pending whether the name lookup or its UTF-8 encoding failed.
  drop_current();
  return "<failed to extract type name>";
}

std::string object_text(PyObject* object, TextForm form) {
  Ref text = Ref::steal(form == TextForm::kStr ? PyObject_Str(object) : PyObject_Repr(object));
  if (text) return lossy_utf8(text.get());
  // Taking the error and setting it again resumes an InternalFault as a Fault and gives the
  // unraisable hook a SystemError if nothing was pending.
  set_current(fetch_current());
  PyErr_WriteUnraisable(object);
  Ref name = Ref::steal(PyType_GetName(Py_TYPE(object)));
  if (!name) {
    drop_current();
    return "<unprintable object>";
  }
  return "<unprintable " + object_text(name.get()) + " object>";
}

}  // namespace korvane::binding
