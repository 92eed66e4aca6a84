// BoundaryError, the InternalFault class, and the taking and raising of Python exceptions.
#include "src/binding/errors.h"

#include <string>
#include <string_view>
#include <utility>

#include "src/binding/object_text.h"
#include "src/engine/stderr.h"

namespace korvane::binding {
namespace {

// The interpreter needs the dotted form: the part before the last dot becomes the class's
// __module__, the rest its name.
constexpr char kInternalFaultName[] = "korvane_runtime.InternalFault";
constexpr char kInternalFaultDoc[] =
    "\n"
    "Raised when korvane's native code, called from Python, meets an internal fault."
    "\n\n"
    "Like SystemExit, this exception is derived from BaseException so that\n"
    "it will typically propagate all the way through the stack and cause the\n"
    "Python interpreter to exit."
    "\n";
// Both texts are handed to the interpreter as NUL-terminated strings.
static_assert(std::string_view(kInternalFaultName).find('\0') == std::string_view::npos);
static_assert(std::string_view(kInternalFaultDoc).find('\0') == std::string_view::npos);

// Stands in for the fault text in take_current when str() of the exception itself raises.
constexpr std::string_view kUnreadableResumedFault =
    "an internal fault came back from Python code without a readable text";
constexpr std::string_view kResumeBanner =
    "--- korvane: resuming an internal fault after fetching an InternalFault from Python ---\n"
    "Python stack trace below:\n";

// Written once the class exists; never released.
PyObject* g_internal_fault_class = nullptr;

// A new str from UTF-8 `text`. Every text of this module is UTF-8; a malformed byte would show
// as U+FFFD rather than fail.
Ref make_str(std::string_view text) {
  return made(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
}

// Raises `argument` as an instance of `exception_class` (both new references, released here).
void raise_with(Ref exception_class, Ref argument) {
  // PyErr_SetObject passes a tuple to the class as its constructor arguments and another object as
  // the single argument. Callers may therefore hand over either a str or an argument tuple.
  if (PyExceptionClass_Check(exception_class.get())) {
    PyErr_SetObject(exception_class.get(), argument.get());
  } else {
    PyErr_SetString(PyExc_TypeError, "exceptions must derive from BaseException");
  }
  // The pending exception keeps its own references, so both can be dropped once it is set.
  argument = Ref();
  exception_class = Ref();
}

}  // namespace

// Stores just the class and the text. The exception object is built later, by set_current or
// normalize, so an error that is dropped before then creates none. The four factories below work
// the same way.
BoundaryError BoundaryError::type_error(std::string text) noexcept {
  return BoundaryError(Text{PyExc_TypeError, std::move(text)});
}
BoundaryError BoundaryError::value_error(std::string text) noexcept {
  return BoundaryError(Text{PyExc_ValueError, std::move(text)});
}
BoundaryError BoundaryError::runtime_error(std::string text) noexcept {
  return BoundaryError(Text{PyExc_RuntimeError, std::move(text)});
}
BoundaryError BoundaryError::import_error(std::string text) noexcept {
  return BoundaryError(Text{PyExc_ImportError, std::move(text)});
}
BoundaryError BoundaryError::system_error(std::string text) noexcept {
  return BoundaryError(Text{PyExc_SystemError, std::move(text)});
}
// Keeps the type object rather than its name; the message is put together in raise_deferred.
BoundaryError BoundaryError::conversion_failure(PyTypeObject* type,
                                                std::string_view target) noexcept {
  return BoundaryError(ConversionFailure{Ref::borrow(reinterpret_cast<PyObject*>(type)), target});
}
BoundaryError BoundaryError::internal_fault(std::string text) noexcept {
  return BoundaryError(FaultText{std::move(text)});
}
BoundaryError BoundaryError::no_memory() noexcept {
  return BoundaryError(NoMemory{});
}
// For an exception that already exists: set_current and normalize use the object as it is and skip
// raise_deferred.
BoundaryError BoundaryError::normalized(Ref exception) noexcept {
  return BoundaryError(std::move(exception));
}

// Runs the builder of a deferred `state` and raises the result; releases the builder's data.
void BoundaryError::raise_deferred(State& state) {
  if (auto* text = std::get_if<Text>(&state)) {
    Ref argument = make_str(text->text);
    raise_with(Ref::borrow(text->exception_class), std::move(argument));
  } else if (auto* failure = std::get_if<ConversionFailure>(&state)) {
    // A type named int and the target str give "'int' object cannot be converted to 'str'".
    std::string message = "'";
    message += qualified_name(reinterpret_cast<PyTypeObject*>(failure->type.get()));
    message += "' object cannot be converted to '";
    message += failure->target;
    message += "'";
    Ref argument = make_str(message);
    raise_with(Ref::borrow(PyExc_TypeError), std::move(argument));
  } else if (auto* fault = std::get_if<FaultText>(&state)) {
    Ref exception_class = Ref::borrow(internal_fault_type());
    Ref text = make_str(fault->text);
    // The one-element tuple becomes the constructor's argument list, so the class is called with
    // the text alone.
    Ref args = made(PyTuple_New(1));
    PyTuple_SET_ITEM(args.get(), 0, text.release());  // steals the str
    raise_with(std::move(exception_class), std::move(args));
  } else if (std::holds_alternative<NoMemory>(state)) {
    PyErr_NoMemory();
  } else {
    // Reached for an existing exception or the Normalizing marker; set_current and normalize sort
    // out both before calling here.
    engine::raise_fault("a boundary error in an unexpected state was raised");
  }
  // Comes last because the branches above read through pointers into `state`, and this assignment
  // destroys what they point to.
  state = Normalizing{};
}

// Consumes the error and leaves its exception pending in the interpreter, in place of one that was
// pending before.
void set_current(BoundaryError error) {
  if (auto* exception = std::get_if<Ref>(&error.state_)) {
    PyErr_SetRaisedException(exception->release());  // steals the reference
    return;
  }
  if (std::holds_alternative<BoundaryError::Normalizing>(error.state_)) {
    engine::raise_fault("an error that is being normalized cannot be raised");
  }
  BoundaryError::raise_deferred(error.state_);
}

// The content is moved out and the marker put in before any exception is built, so a nested use of
// the same error is caught rather than finding half-moved data. Afterwards `error` owns the
// exception and the result is borrowed from it; a second call returns the same object.
PyObject* normalize(BoundaryError& error) {
  BoundaryError::State state = std::exchange(error.state_, BoundaryError::Normalizing{});
  if (std::holds_alternative<BoundaryError::Normalizing>(state)) {
    engine::raise_fault("an error cannot be normalized while it is being normalized");
  }
  if (auto* exception = std::get_if<Ref>(&state)) {
    error.state_ = std::move(*exception);
  } else {
    // The exception is built by raising it and taking it straight back, which also clears the
    // interpreter's error indicator. If building it fails with another exception, that one is
    // kept.
    BoundaryError::raise_deferred(state);
    Ref raised = Ref::steal(PyErr_GetRaisedException());
    if (!raised) engine::raise_fault("exception missing after writing to the interpreter");
    error.state_ = std::move(raised);
  }
  return std::get_if<Ref>(&error.state_)->get();
}

// Empties the error indicator and gives nullopt if nothing was pending. An InternalFault does not
// come back as a value: it leaves as a thrown engine::Fault, so callers must be ready to unwind.
std::optional<BoundaryError> take_current() {
  Ref exception = Ref::steal(PyErr_GetRaisedException());
  if (!exception) return std::nullopt;
  // The exception is already out of the interpreter here, so creating the class on first use runs
  // with no error pending. A subclass of InternalFault does not match and is returned as an
  // ordinary error.
  if (Py_TYPE(exception.get()) != reinterpret_cast<PyTypeObject*>(internal_fault_type())) {
    return BoundaryError::normalized(std::move(exception));
  }
  // An InternalFault raised by Python code that this call ran: resume the fault it stands for.
  std::string text;
  if (Ref str = Ref::steal(PyObject_Str(exception.get()))) {
    text = lossy_utf8(str.get());
  } else {
    // str() left a second exception pending; it is cleared before the original is put back for
    // printing.
    drop_current();
    text = kUnreadableResumedFault;
  }
  engine::write_stderr(kResumeBanner);
  // PyErr_PrintEx prints and clears the pending exception, so the object has to be put back first.
  // Its text was read earlier because this call gives the reference away. The 0 leaves
  // sys.last_traceback and its companions unset.
  PyErr_SetRaisedException(exception.release());  // steals the reference
  PyErr_PrintEx(0);
  throw engine::Fault(std::move(text));
}

// For use after an interpreter call has reported failure: there is an error to return even when
// none was pending. It can throw engine::Fault through take_current.
BoundaryError fetch_current() {
  if (std::optional<BoundaryError> current = take_current()) return std::move(*current);
  return BoundaryError::system_error("attempted to fetch exception but none was set");
}

// Unlike take_current, this discards an InternalFault too, without resuming the fault.
void drop_current() noexcept {
  Ref dropped = Ref::steal(PyErr_GetRaisedException());
}

// The counterpart of take_current: a native fault crosses into Python as an InternalFault with the
// same text, and take_current turns it back into a Fault.
BoundaryError from_fault(const engine::Fault& fault) {
  return BoundaryError::internal_fault(fault.text());
}

// Creates the class on first use and returns a borrowed pointer; the global holds the reference.
// If the global was filled during creation, `created` releases the surplus class on return.
PyObject* internal_fault_type() {
  if (g_internal_fault_class != nullptr) [[likely]]
    return g_internal_fault_class;
  Ref base = Ref::borrow(PyExc_BaseException);
  Ref created = Ref::steal(
      PyErr_NewExceptionWithDoc(kInternalFaultName, kInternalFaultDoc, base.get(), nullptr));
  base = Ref();
  if (!created) {
    // Taken directly: take_current would look for the class that could not be made.
    Ref error = Ref::steal(PyErr_GetRaisedException());
    std::string text = "Failed to initialize new exception type.: ";
    if (error) {
      Ref traceback = Ref::steal(PyException_GetTraceback(error.get()));
      text += "class ";
      text += object_text(reinterpret_cast<PyObject*>(Py_TYPE(error.get())), TextForm::kRepr);
      text += ", value ";
      text += object_text(error.get(), TextForm::kRepr);
      if (traceback) {
        text += ", traceback ";
        text += object_text(traceback.get(), TextForm::kRepr);
      }
    } else {
      text += "no exception was set";
    }
    engine::raise_fault(text);
  }
  // Another creation may have finished meanwhile: the first class stored stays.
  if (g_internal_fault_class == nullptr) g_internal_fault_class = created.release();
  return g_internal_fault_class;
}

namespace detail {
// The next internal_fault_type call makes a new class. Instances of the earlier class then no
// longer match the exact type test in take_current.
void forget_internal_fault_type() noexcept {
  g_internal_fault_class = nullptr;
}
}  // namespace detail

// Prints the pending exception before raising, because the fault carries only the fixed text and
// `where`, not the Python error.
void api_call_failed(std::source_location where) {
  PyErr_Print();
  engine::raise_fault("Python API call failed", where);
}

}  // namespace korvane::binding
