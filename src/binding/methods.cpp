// The six PuzzleCore methods: bind, check the receiver, borrow, convert, run, convert back.
#include "src/binding/methods.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/binding/arguments.h"
#include "src/binding/borrow.h"
#include "src/binding/errors.h"
#include "src/binding/guard.h"
#include "src/binding/outcome.h"
#include "src/binding/puzzle_type.h"
#include "src/binding/ref.h"
#include "src/engine/elapsed.h"
#include "src/engine/game.h"
#include "src/engine/moves.h"
#include "src/engine/utf8.h"

namespace korvane::binding {
namespace {

constexpr std::array<std::string_view, 1> kSequenceNames = {"sequence"};
constexpr std::array<std::string_view, 1> kDirectionNames = {"direction"};

const ArgumentSpec kMoveSequenceSpec = {
    .class_name = "PuzzleCore",
    .function_name = "move_sequence",
    .positional = kSequenceNames,
    .positional_only = 0,
    .required_positional = 1,
    .keyword_only = {},
};
const ArgumentSpec kMoveTileSpec = {
    .class_name = "PuzzleCore",
    .function_name = "move_tile",
    .positional = kDirectionNames,
    .positional_only = 0,
    .required_positional = 1,
    .keyword_only = {},
};

// get_mode results for the common sides, made once so the usual call needs no interpreter
// call; 0 to 256 are the interpreter's own shared small ints. Never released.
std::array<PyObject*, 257> g_small_modes = {};

[[gnu::cold, gnu::noinline]] Ref mode_to_python_slow(std::uint64_t mode) {
  Ref made_mode = made(PyLong_FromUnsignedLongLong(mode));
  if (mode < g_small_modes.size()) {
    g_small_modes[static_cast<std::size_t>(mode)] = Ref::borrow(made_mode.get()).release();
  }
  return made_mode;
}

Ref mode_to_python(std::uint64_t mode) {
  if (mode < g_small_modes.size()) [[likely]] {
    if (PyObject* cached = g_small_modes[static_cast<std::size_t>(mode)]) [[likely]] {
      return Ref::borrow(cached);
    }
  }
  return mode_to_python_slow(mode);
}

// move_tile results: a tile moves only for "U", "D", "L" and "R", whose strs are made once
// (the interpreter hands out its shared one-character strs for them). Never released.
std::array<PyObject*, 128> g_ascii_chars = {};

Ref moved_to_python(char32_t ch) {
  if (ch < g_ascii_chars.size()) [[likely]] {
    PyObject*& cached = g_ascii_chars[ch];
    if (cached == nullptr) [[unlikely]] {
      const char byte = static_cast<char>(ch);
      cached = made(PyUnicode_FromStringAndSize(&byte, 1)).release();
    }
    return Ref::borrow(cached);
  }
  std::string utf8;
  engine::append_utf8(utf8, ch);
  return made(PyUnicode_FromStringAndSize(utf8.data(), static_cast<Py_ssize_t>(utf8.size())));
}

Ref text_to_python(std::string_view utf8) {
  return made(PyUnicode_FromStringAndSize(utf8.data(), static_cast<Py_ssize_t>(utf8.size())));
}

// The road of move_sequence and move_tile: bind the one argument, check the receiver, take
// the exclusive borrow, convert the argument (its errors named after `name`), then `apply`.
template <class Convert, class Apply>
[[gnu::always_inline]] inline PyObject* changing_entry(const ArgumentSpec& spec,
                                                       std::string_view name, PyObject* self,
                                                       PyObject* const* args, Py_ssize_t nargs,
                                                       PyObject* kwnames, Convert convert,
                                                       Apply apply) noexcept {
  return call_guard([&]() -> Outcome<Ref> {
    std::array<PyObject*, 1> slots = {nullptr};
    if (auto bound = bind_arguments(spec, args, nargs, kwnames, slots); !bound.ok()) {
      return bound.take_error();
    }
    PuzzleCoreObject* game = receiver_of(self);
    if (game == nullptr) [[unlikely]]
      return receiver_error(self);
    ExclusiveBorrow borrow(game);
    if (!borrow.taken()) [[unlikely]]
      return ExclusiveBorrow::refusal();
    auto value = convert(slots[0]);
    if (!value.ok()) return argument_error(name, value.take_error());
    return apply(borrow.record(), value.value());
  });
}

// The road of the four reading methods: check the receiver, take a shared borrow, `read`.
template <class Read>
[[gnu::always_inline]] inline PyObject* reading_entry(PyObject* self, Read read) noexcept {
  return call_guard([&]() -> Outcome<Ref> {
    PuzzleCoreObject* game = receiver_of(self);
    if (game == nullptr) [[unlikely]]
      return receiver_error(self);
    SharedBorrow borrow(game);
    if (!borrow.taken()) [[unlikely]]
      return SharedBorrow::refusal();
    return read(borrow.record());
  });
}

}  // namespace

PyObject* move_sequence_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) noexcept {
  return changing_entry(
      kMoveSequenceSpec, "sequence", self, args, nargs, kwnames,
      [](PyObject* arg) { return to_text(arg); },
      [](engine::PuzzleCore& record, std::string_view text) -> Outcome<Ref> {
        return Ref::borrow(engine::move_sequence(record, text) ? Py_True : Py_False);
      });
}

PyObject* move_tile_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) noexcept {
  return changing_entry(
      kMoveTileSpec, "direction", self, args, nargs, kwnames,
      [](PyObject* arg) { return to_direction(arg); },
      [](engine::PuzzleCore& record, char32_t ch) -> Outcome<Ref> {
        if (!engine::move_tile_step(record, ch)) return Ref::borrow(Py_None);
        return moved_to_python(ch);
      });
}

PyObject* get_puzzle_entry(PyObject* self, PyObject*) noexcept {
  return reading_entry(self, [](const engine::PuzzleCore& record) -> Outcome<Ref> {
    // Read in place: the shared borrow keeps the board unchanged while the lists are built.
    const engine::Grid& board = record.board;
    Ref rows = made(PyList_New(static_cast<Py_ssize_t>(board.size())));
    for (std::size_t r = 0; r < board.size(); ++r) {
      const engine::Row& row = board[r];
      Ref cells = made(PyList_New(static_cast<Py_ssize_t>(row.size())));
      for (std::size_t c = 0; c < row.size(); ++c) {
        Ref tile = made(PyLong_FromLong(row[c]));
        PyList_SET_ITEM(cells.get(), static_cast<Py_ssize_t>(c), tile.release());  // steals
      }
      PyList_SET_ITEM(rows.get(), static_cast<Py_ssize_t>(r), cells.release());  // steals
    }
    return rows;
  });
}

PyObject* duration_entry(PyObject* self, PyObject*) noexcept {
  return reading_entry(self, [](const engine::PuzzleCore& record) -> Outcome<Ref> {
    return text_to_python(engine::duration(record));
  });
}

PyObject* get_cmds_str_entry(PyObject* self, PyObject*) noexcept {
  return reading_entry(self, [](const engine::PuzzleCore& record) -> Outcome<Ref> {
    // Straight from the log under the shared borrow; the str is the copy.
    return text_to_python(record.cmds);
  });
}

PyObject* get_mode_entry(PyObject* self, PyObject*) noexcept {
  return reading_entry(self, [](const engine::PuzzleCore& record) -> Outcome<Ref> {
    return mode_to_python(engine::get_mode(record));
  });
}

}  // namespace korvane::binding
