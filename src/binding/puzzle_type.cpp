// The PuzzleCore heap type: its spec, method table, constructor and deallocation.
#include "src/binding/puzzle_type.h"

#include <array>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include "src/binding/arguments.h"
#include "src/binding/guard.h"
#include "src/binding/methods.h"
#include "src/binding/ref.h"

namespace korvane::binding {
namespace {

// The interpreter's allocator aligns object memory to 16 bytes.
static_assert(alignof(PuzzleCoreObject) <= 16);
static_assert(std::is_nothrow_move_constructible_v<engine::PuzzleCore>);

// Class name, text signature, separator and an empty documentation text.
constexpr char kClassDoc[] = "PuzzleCore(mode)\n--\n\n";

constexpr std::array<std::string_view, 1> kModeNames = {"mode"};
const ArgumentSpec kNewSpec = {
    .class_name = "PuzzleCore",
    .function_name = "__new__",
    .positional = kModeNames,
    .positional_only = 0,
    .required_positional = 1,
    .keyword_only = {},
};

template <class Function>
PyCFunction as_cfunction(Function* function) noexcept {
  // Through void(*)() as the interpreter's own tables do: the real signature is in ml_flags.
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

PyMethodDef g_method_table[] = {
    {"move_sequence", as_cfunction(&move_sequence_entry), METH_FASTCALL | METH_KEYWORDS,
     "move_sequence($self, sequence)\n--\n\n"},
    {"get_puzzle", as_cfunction(&get_puzzle_entry), METH_NOARGS, "get_puzzle($self)\n--\n\n"},
    {"move_tile", as_cfunction(&move_tile_entry), METH_FASTCALL | METH_KEYWORDS,
     "move_tile($self, direction)\n--\n\n"},
    {"duration", as_cfunction(&duration_entry), METH_NOARGS, "duration($self)\n--\n\n"},
    {"get_cmds_str", as_cfunction(&get_cmds_str_entry), METH_NOARGS, "get_cmds_str($self)\n--\n\n"},
    {"get_mode", as_cfunction(&get_mode_entry), METH_NOARGS, "get_mode($self)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

// Py_tp_new: PuzzleCore(mode). Returns a new reference.
PyObject* puzzle_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return call_guard([&]() -> Outcome<Ref> {
    std::array<PyObject*, 1> slots = {nullptr};
    if (auto bound = bind_arguments(kNewSpec, args, kwargs, slots); !bound.ok()) {
      return bound.take_error();
    }
    auto mode = to_mode(slots[0]);
    if (!mode.ok()) return argument_error("mode", mode.take_error());
    engine::PuzzleCore record = engine::new_game(mode.value());
    allocfunc alloc = type->tp_alloc != nullptr ? type->tp_alloc : PyType_GenericAlloc;
    Ref object = Ref::steal(alloc(type, 0));  // zero-filled; holds a reference to `type`
    if (!object) return fetch_current();
    PuzzleCoreObject* self = as_puzzle(object.get());
    new (&self->record) engine::PuzzleCore(std::move(record));
    self->borrow_flag = 0;
    return object;
  });
}

// Py_tp_dealloc: ends the record's life, frees the memory, drops the type reference.
void puzzle_dealloc(PyObject* object) noexcept {
  call_guard_dealloc([&]() -> Outcome<void> {
    PuzzleCoreObject* self = as_puzzle(object);
    PyTypeObject* type = Py_TYPE(object);
    self->record.~PuzzleCore();
    type->tp_free(object);
    Py_DECREF(type);
    return {};
  });
}

PyType_Slot g_type_slots[] = {
    {Py_tp_doc, const_cast<char*>(kClassDoc)},
    {Py_tp_new, reinterpret_cast<void*>(&puzzle_new)},
    {Py_tp_methods, g_method_table},
    {Py_tp_base, &PyBaseObject_Type},
    {Py_tp_dealloc, reinterpret_cast<void*>(&puzzle_dealloc)},
    {0, nullptr},
};

PyType_Spec g_type_spec = {
    .name = "builtins.PuzzleCore",
    .basicsize = static_cast<int>(sizeof(PuzzleCoreObject)),
    .itemsize = 0,
    .flags = Py_TPFLAGS_DEFAULT,
    .slots = g_type_slots,
};

}  // namespace

namespace detail {

Outcome<PyTypeObject*> create_puzzle_core_type() {
  Ref created = Ref::steal(PyType_FromSpec(&g_type_spec));
  if (!created) {
    BoundaryError cause = fetch_current();
    BoundaryError error =
        BoundaryError::runtime_error("An error occurred while initializing class PuzzleCore");
    PyObject* exception = normalize(error);
    PyException_SetCause(exception, Py_NewRef(normalize(cause)));  // steals the new reference
    return error;
  }
  // Another creation may have finished meanwhile: the first type stored stays.
  if (g_type_object == nullptr) {
    g_type_object = reinterpret_cast<PyTypeObject*>(created.release());
  }
  return g_type_object;
}

}  // namespace detail
}  // namespace korvane::binding
