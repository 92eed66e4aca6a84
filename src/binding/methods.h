// Entry points of the six PuzzleCore methods.
#ifndef KORVANE_BINDING_METHODS_H_
#define KORVANE_BINDING_METHODS_H_

#include <Python.h>

namespace korvane::binding {

// METH_FASTCALL | METH_KEYWORDS entries.
PyObject* move_sequence_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) noexcept;
PyObject* move_tile_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) noexcept;

// METH_NOARGS entries; the second argument is unused.
PyObject* get_puzzle_entry(PyObject* self, PyObject* unused) noexcept;
PyObject* duration_entry(PyObject* self, PyObject* unused) noexcept;
PyObject* get_cmds_str_entry(PyObject* self, PyObject* unused) noexcept;
PyObject* get_mode_entry(PyObject* self, PyObject* unused) noexcept;

}  // namespace korvane::binding

#endif  // KORVANE_BINDING_METHODS_H_
