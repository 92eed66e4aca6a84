/* The cost floor of a method call: a heap type whose methods do nothing, with the calling
 * conventions korvane's methods use. Built by the CMake target korvane_bench_floor with the
 * module's compiler and flags; bench.py times these methods beside korvane's. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* METH_NOARGS: the shape of get_mode, get_puzzle, duration and get_cmds_str. */
static PyObject* floor_noargs(PyObject* self, PyObject* unused) {
  (void)self;
  (void)unused;
  Py_RETURN_NONE;
}

/* METH_FASTCALL | METH_KEYWORDS taking one str: the shape of move_tile and move_sequence.
 * It checks what any such method must check (one argument, by position or as "text", a str)
 * and nothing more. */
static PyObject* floor_onestr(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
  (void)self;
  Py_ssize_t nkw = kwnames == NULL ? 0 : PyTuple_GET_SIZE(kwnames);
  if (nargs + nkw != 1) {
    PyErr_SetString(PyExc_TypeError, "onestr() takes exactly one argument");
    return NULL;
  }
  if (nkw == 1 && !PyUnicode_Check(PyTuple_GET_ITEM(kwnames, 0))) {
    PyErr_SetString(PyExc_TypeError, "keywords must be strings");
    return NULL;
  }
  if (!PyUnicode_Check(args[0])) {
    PyErr_SetString(PyExc_TypeError, "onestr() argument must be str");
    return NULL;
  }
  Py_RETURN_NONE;
}

/* METH_NOARGS building what get_puzzle returns at mode 4: a new 4x4 list of lists of ints,
 * from a fixed board. It is the least any get_puzzle can cost there. */
static PyObject* floor_grid4(PyObject* self, PyObject* unused) {
  (void)self;
  (void)unused;
  static const long cells[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 0}};
  PyObject* rows = PyList_New(4);
  if (rows == NULL) {
    return NULL;
  }
  for (Py_ssize_t r = 0; r < 4; ++r) {
    PyObject* row = PyList_New(4);
    if (row == NULL) {
      Py_DECREF(rows);
      return NULL;
    }
    for (Py_ssize_t c = 0; c < 4; ++c) {
      PyObject* cell = PyLong_FromLong(cells[r][c]);
      if (cell == NULL) {
        Py_DECREF(row);
        Py_DECREF(rows);
        return NULL;
      }
      PyList_SET_ITEM(row, c, cell);
    }
    PyList_SET_ITEM(rows, r, row);
  }
  return rows;
}

static PyMethodDef floor_methods[] = {
    {"noargs", floor_noargs, METH_NOARGS, NULL},
    {"grid4", floor_grid4, METH_NOARGS, NULL},
    {"onestr", (PyCFunction)(void (*)(void))floor_onestr, METH_FASTCALL | METH_KEYWORDS, NULL},
    {NULL, NULL, 0, NULL},
};

static PyType_Slot floor_slots[] = {
    {Py_tp_methods, floor_methods},
    {0, NULL},
};

static PyType_Spec floor_spec = {
    .name = "floor.Floor",
    .basicsize = sizeof(PyObject),
    .itemsize = 0,
    .flags = Py_TPFLAGS_DEFAULT,
    .slots = floor_slots,
};

static struct PyModuleDef floor_module = {
    PyModuleDef_HEAD_INIT, "floor", "", -1, NULL, NULL, NULL, NULL, NULL,
};

PyMODINIT_FUNC PyInit_floor(void) {
  PyObject* module = PyModule_Create(&floor_module);
  if (module == NULL) {
    return NULL;
  }
  PyObject* type = PyType_FromSpec(&floor_spec);
  if (type == NULL || PyModule_AddObject(module, "Floor", type) < 0) {
    Py_XDECREF(type);
    Py_DECREF(module);
    return NULL;
  }
  return module;
}
