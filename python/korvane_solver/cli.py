"""The command line: ``korvane-solve [options] [board ...]`` (or ``python3.12 -m korvane_solver``).

Boards of any shape come as arguments or, with none, one a line on standard input: rows
separated by ``/`` and cells by spaces or commas (``"1 2 3/4 5 6/7 0 8"``, ``"1 2 3/4 0 5"``),
or a JSON list of rows (``[[1,2],[3,0]]``); blank lines and lines starting with ``#`` are
skipped. ``--goal`` names the board every solution ends on (blank-last, blank-first, or a board
written as the boards are). Each board gets one
line on standard output, in input order: its solution (letters U/D/L/R naming where the blank
goes; an empty line for a solved board), or ``error`` for a board that could not be answered,
with a one-line message on standard error naming it. Rows and cells are counted from 0 in the
messages, as the library counts them; arguments and lines from 1.

Exit status: 0 when every board was answered, 1 when a search ran out of its time limit, 2 for
a bad board (or bad options), 3 for a request the solver does not support, 130 on Ctrl-C.
"""

from __future__ import annotations

import argparse
import io
import json
import os
import re
import signal
import sys
import time
from collections.abc import Callable, Iterable, Iterator, Sequence
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from typing import Any, TypeVar

import korvane_solver as ks
from korvane_solver import _native

# Boards of this many cells or fewer are solved optimally by default, larger ones by the fast
# solver: the library's default.
OPTIMAL_MAX_CELLS = ks._OPTIMAL_MAX_CELLS
# Stdin boards handed to solve_many at a time with --threads (one when a person types them).
_BATCH = 256
ERROR_LINE = "error"
# How the command is started: as a module, and as the console script; their names in messages.
MODULE_PROG = "python3.12 -m korvane_solver"
SCRIPT_PROG = "korvane-solve"
# Exit statuses: every board answered, a time limit passed, a bad board or option, a request
# the solver does not support, Ctrl-C. With several, the largest of the first four.
EXIT_TIMEOUT = 1
EXIT_BAD = 2
EXIT_UNSUPPORTED = 3
EXIT_INTERRUPTED = 130

_CELL_SPLIT = re.compile(r"[\s,]+")
# A cell of the slash form: digits with an optional sign (int() takes "1_0" too; this does not).
_WHOLE = re.compile(r"[+-]?\d+")
# What every JSON board's value is: a list of rows, each a list of ints.
_JSON_SHAPE = "a JSON board must be a list of rows (lists of ints)"

_T = TypeVar("_T")


class BoardError(ValueError):
    """A board that cannot be read or answered; the text says what is wrong."""


@dataclass(frozen=True, slots=True)
class Item:
    """A board to answer, or the reason it cannot be read; ``where`` names it for messages."""

    where: str
    board: list[list[int]] | None
    problem: str | None = None


def parse_board(text: str) -> list[list[int]]:
    """The rows of a board written as ``"1 2/3 0"`` (spaces or commas) or as JSON, checked by
    the library's rules (rows of equal width, every tile once), whose texts name rows and cells
    from 0."""
    text = text.strip()
    if not text:
        raise BoardError("empty board")
    if text.startswith("["):
        value = _json(text)
        if not isinstance(value, list) or not all(isinstance(r, list) for r in value):
            raise BoardError(_JSON_SHAPE)
        rows: list[list[int]] = []
        for r in value:
            if not all(isinstance(v, int) and not isinstance(v, bool) for v in r):
                raise BoardError("a JSON board's cells must be ints")
            rows.append(list(r))
    else:
        rows = []
        for i, row_text in enumerate(text.split("/")):
            cells = [c for c in _CELL_SPLIT.split(row_text.strip()) if c]
            if not cells:
                raise BoardError(f"row {i} is empty")
            try:
                if "_" in row_text:
                    raise ValueError("int() reads 1_0 as 10; no board is written so")
                rows.append([int(c, 10) for c in cells])
            except ValueError:
                raise BoardError(f"row {i}: {_bad_cell(cells)}") from None
    try:
        ks.is_solvable(rows)  # the shape and the values, in the library's words
    except (TypeError, ValueError, MemoryError) as e:
        raise BoardError(str(e)) from None
    return rows


def _too_long(digits: str) -> str:
    """The text of a number that int() refuses for its length (past sys.get_int_max_str_digits)."""
    return f"a number of {len(digits.lstrip('+-'))} digits is too large"


def _bad_cell(cells: list[str]) -> str:
    """What is wrong with the first cell of a row that int() does not read."""
    for cell in cells:
        if not _WHOLE.fullmatch(cell):
            return f"{cell!r} is not a whole number"
        try:
            int(cell, 10)
        except ValueError:
            return _too_long(cell)
    return "a cell is not a whole number"


def _json_int(digits: str) -> int:
    try:
        return int(digits)
    except ValueError:
        raise BoardError(_too_long(digits)) from None


def _json(text: str) -> object:
    """The JSON value of the text; BoardError for text that is not JSON, that nests deeper than
    the interpreter recurses (no board does), or that holds an int too long for int()."""
    try:
        return json.loads(text)
    except json.JSONDecodeError as e:
        raise BoardError(f"not valid JSON: {e.msg} at character {e.pos + 1}") from None
    except RecursionError:
        raise BoardError(_JSON_SHAPE) from None
    except ValueError:
        pass  # an int past int()'s digit limit: read again to say which one
    try:
        return json.loads(text, parse_int=_json_int)
    except BoardError:
        raise
    except (RecursionError, ValueError):
        raise BoardError(_JSON_SHAPE) from None


def _skipped(line: str) -> bool:
    """A blank line or a comment (``#`` first): no board, no answer line."""
    text = line.strip()
    return not text or text.startswith("#")


def _items(args: Sequence[str], stdin: Iterable[str]) -> Iterator[Item]:
    if args:
        sources: Iterable[tuple[str, str]] = ((f"argument {i}", a) for i, a in enumerate(args, 1))
    else:
        sources = ((f"line {i}", line) for i, line in enumerate(stdin, 1) if not _skipped(line))
    for where, text in sources:
        try:
            yield Item(where, parse_board(text))
        except BoardError as e:
            yield Item(where, None, str(e))


@dataclass(frozen=True, slots=True)
class Mode:
    """How a board is solved: ``optimal`` False is the fast solver, True a search (bounded by
    ``weight`` when there is one)."""

    optimal: bool
    weight: float | None

    def keywords(self, time_limit: float | None) -> dict[str, Any]:
        """The solver's options for this mode (the fast solver takes no time limit)."""
        if not self.optimal:
            return {"optimal": False}
        # A weight asks for the bounded search by itself; optimal=True asks for a proof.
        optimal = True if self.weight is None else None
        return {"optimal": optimal, "weight": self.weight, "time_limit": time_limit}


def _mode(options: argparse.Namespace, board: list[list[int]]) -> Mode:
    if options.fast:
        return Mode(False, None)
    if options.weight is not None:
        return Mode(True, options.weight)
    if options.optimal or len(board) * len(board[0]) <= OPTIMAL_MAX_CELLS:
        return Mode(True, None)
    return Mode(False, None)


@dataclass(frozen=True, slots=True)
class Answer:
    """A board's output line and, when it failed, the message and the exit status it asks."""

    line: str
    message: str | None = None
    status: int = 0


def _failure(where: str, error: BaseException) -> Answer:
    if isinstance(error, TimeoutError):
        text = error or "no solution within the time limit"
        return Answer(ERROR_LINE, f"{where}: {text}", EXIT_TIMEOUT)
    if isinstance(error, MemoryError):
        return Answer(ERROR_LINE, f"{where}: out of memory: {error}", EXIT_TIMEOUT)
    if isinstance(error, ks.UnsupportedError):
        return Answer(ERROR_LINE, f"{where}: not supported: {error}", EXIT_UNSUPPORTED)
    return Answer(ERROR_LINE, f"{where}: {error}", EXIT_BAD)


def _stats_line(moves: str, nodes: int, seconds: float, bound: int) -> str:
    return f"{moves}\t{len(moves)}\t{nodes}\t{seconds:.6f}\t{bound}"


def _solve_one(item: Item, options: argparse.Namespace, write: Callable[[str], object]) -> Answer:
    """Answers one board; fast solutions are streamed to `write` as they come."""
    assert item.board is not None
    mode = _mode(options, item.board)
    if mode.optimal:
        return _search_or_solve(item, mode, options)
    goal = options.goal
    try:
        start = time.perf_counter()
        bound = ks.lower_bound(item.board, "manhattan", goal=goal) if options.stats else 0
        length = 0
        for piece in ks.iter_solve(item.board, optimal=False, goal=goal):
            write(piece)
            length += len(piece)
        if options.stats:
            write(f"\t{length}\t0\t{time.perf_counter() - start:.6f}\t{bound}")
        return Answer("")
    except (ValueError, TypeError, TimeoutError, MemoryError) as e:
        return _failure(item.where, e)


def _solve_batch(items: list[Item], options: argparse.Namespace) -> list[Answer]:
    """Answers a batch with solve_many, each failure in its place (or search() on worker threads
    for --stats)."""
    answers: list[Answer | None] = [None] * len(items)
    groups: dict[Mode, list[int]] = {}
    for i, item in enumerate(items):
        if item.board is None:
            answers[i] = Answer(ERROR_LINE, f"{item.where}: {item.problem}", EXIT_BAD)
        else:
            groups.setdefault(_mode(options, item.board), []).append(i)
    for mode, indices in groups.items():
        boards = [items[i].board for i in indices]
        if options.stats:

            def one(i: int, mode: Mode = mode) -> Answer:
                return _search_or_solve(items[i], mode, options)

            with ThreadPoolExecutor(options.threads) as pool:
                for i, answer in zip(indices, pool.map(one, indices), strict=True):
                    answers[i] = answer
            continue
        try:
            solved = ks.solve_many(
                boards,  # type: ignore[arg-type]
                goal=options.goal,
                threads=options.threads,
                return_exceptions=True,
                **mode.keywords(options.time_limit),
            )
        except MemoryError:
            # Their fast solutions together would not fit in memory: one board at a time.
            for i in indices:
                answers[i] = _search_or_solve(items[i], mode, options)
            continue
        for i, line in zip(indices, solved, strict=True):
            answers[i] = (
                _failure(items[i].where, line) if isinstance(line, Exception) else Answer(line)
            )
    return [a if a is not None else Answer(ERROR_LINE) for a in answers]


def _search_or_solve(item: Item, mode: Mode, options: argparse.Namespace) -> Answer:
    """One board's line: search() with its figures for --stats, else solve()'s moves."""
    assert item.board is not None
    keywords = mode.keywords(options.time_limit)
    keywords["goal"] = options.goal
    try:
        if options.stats:
            r = ks.search(item.board, **keywords)
            return Answer(_stats_line(r.moves, r.nodes, r.seconds, r.lower_bound))
        return Answer(ks.solve(item.board, **keywords))
    except (ValueError, TypeError, TimeoutError, MemoryError) as e:
        return _failure(item.where, e)


def _progress(total: int | None, typed: bool) -> _native.Progress:
    """The toolkit's progress line, on stderr when it is a terminal and the work has taken a
    moment ($KORVANE_PROGRESS_AFTER seconds, else 0.5); cleared at the end. Never for one board,
    nor while a person types the boards (standard input a terminal): the line would sit in the
    middle of what they type next."""
    return _native.Progress("", total or 0, "board", False if typed or total == 1 else None)


# The options' values obey the solver's rules (_native.check_*), worded for argparse: the
# option's name comes first there.


def _ruled(check: Callable[[], _T]) -> _T:
    try:
        return check()
    except ValueError as e:
        raise argparse.ArgumentTypeError(str(e)) from None


def _positive_int(text: str) -> int:
    try:
        value = int(text, 10)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number") from None
    return _ruled(lambda: _native.check_count(value, "", str(value)))


def _number(text: str) -> float:
    try:
        return float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a number") from None


def _weight(text: str) -> float:
    value = _number(text)
    return _ruled(lambda: _native.check_weight(value, text, ""))


def _seconds(text: str) -> float:
    value = _number(text)
    return _ruled(lambda: _native.check_seconds(value, text))


# The goals --goal names; anything else is read as a board.
_GOAL_NAMES = ("blank-last", "blank-first")


def _goal(text: str) -> str | list[list[int]]:
    """A goal's name, or the rows of a goal board written as boards are."""
    if text.strip() in _GOAL_NAMES:
        return text.strip()
    if not re.search(r"[\d\[]", text):
        raise argparse.ArgumentTypeError(
            f"{text!r} is not a goal: expected {' or '.join(_GOAL_NAMES)} or a board"
        )
    try:
        return parse_board(text)
    except BoardError as e:
        raise argparse.ArgumentTypeError(str(e)) from None


def build_parser(prog: str = MODULE_PROG) -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog=prog,
        description=(
            "Solve sliding-tile boards. Boards come as arguments or, with none, one a line on "
            "standard input: rows separated by '/', cells by spaces or commas "
            '("1 2 3/4 5 6/7 0 8"), or JSON ([[1,2],[3,0]]); 0 is the blank; blank lines and '
            "lines starting with '#' are skipped. Prints one line a board: its solution "
            "(letters U/D/L/R naming where the blank goes; an empty line for a solved board), "
            f"or '{ERROR_LINE}' for a board that could not be answered, with a message on "
            "standard error naming it (rows and cells counted from 0). Boards may have any shape. "
            f"By default boards of {OPTIMAL_MAX_CELLS} cells or fewer (4x4 and smaller) are "
            "solved optimally and larger ones by the fast solver (short, not optimal)."
        ),
        epilog=(
            "--stats appends, tab-separated after the moves: length, nodes expanded, seconds "
            "and the lower bound (nodes is 0 for the fast solver, whose bound is the Manhattan "
            f"distance). Exit status: 0 all answered, {EXIT_TIMEOUT} a search ran out of its time "
            f"limit, {EXIT_BAD} a bad board or bad options, {EXIT_UNSUPPORTED} a request the "
            "solver does not support (the message says what), the largest when several apply; "
            f"{EXIT_INTERRUPTED} interrupted."
        ),
    )
    parser.add_argument("boards", nargs="*", metavar="BOARD", help="boards to solve")
    how = parser.add_mutually_exclusive_group()
    how.add_argument(
        "--optimal",
        action="store_true",
        help=f"optimal solutions for every board (slow above {OPTIMAL_MAX_CELLS} cells)",
    )
    how.add_argument("--fast", action="store_true", help="the fast solver for every board")
    parser.add_argument(
        "--weight",
        type=_weight,
        metavar="W",
        help="bounded search: solutions at most W times the optimal length, any board",
    )
    parser.add_argument(
        "--goal",
        type=_goal,
        metavar="GOAL",
        help="the board every solution ends on: blank-last (the default: 1, 2, ... in row "
        "order, the blank last), blank-first (the blank, then 1, 2, ...) or a board of the "
        'boards\' shape ("1 2 3/4 0 5")',
    )
    parser.add_argument(
        "--threads",
        type=_positive_int,
        metavar="N",
        help="solve N boards at a time on native threads",
    )
    parser.add_argument(
        "--time-limit",
        type=_seconds,
        metavar="S",
        help="give up a search after S seconds (the board's line says error; status 1)",
    )
    parser.add_argument(
        "--stats", action="store_true", help="append length, nodes, seconds and lower bound"
    )
    return parser


def _batches(items: Iterator[Item], size: int) -> Iterator[list[Item]]:
    batch: list[Item] = []
    for item in items:
        batch.append(item)
        if len(batch) == size:
            yield batch
            batch = []
    if batch:
        yield batch


def _typed(stdin: Iterable[str]) -> bool:
    """Whether the boards come from a person at a terminal."""
    isatty = getattr(stdin, "isatty", None)
    return bool(isatty and isatty())


def run(options: argparse.Namespace, stdin: Iterable[str], name: str = "korvane_solver") -> int:
    """Answers the boards of `options` (or of `stdin`); the exit status. `name` starts messages."""
    out = sys.stdout
    status = 0
    typed = not options.boards and _typed(stdin)
    progress = _progress(len(options.boards) if options.boards else None, typed)

    def report(answer: Answer) -> None:
        nonlocal status
        out.write(answer.line + "\n")
        out.flush()
        if answer.message is not None:
            progress.clear()
            sys.stderr.write(f"{name}: {answer.message}\n")
            sys.stderr.flush()
            status = max(status, answer.status)

    try:
        items = _items(options.boards, stdin)
        if options.threads is not None:
            for batch in _batches(items, 1 if typed else _BATCH):
                for answer in _solve_batch(batch, options):
                    report(answer)
                progress.advance(len(batch))
        else:
            for item in items:
                if item.board is None:
                    report(Answer(ERROR_LINE, f"{item.where}: {item.problem}", EXIT_BAD))
                else:
                    report(_solve_one(item, options, out.write))
                progress.advance()
    finally:
        progress.clear()
    return status


def main(argv: Sequence[str] | None = None, prog: str = SCRIPT_PROG) -> int:
    """The command line as `prog` (korvane-solve, or python3.12 -m korvane_solver); the exit
    status."""
    parser = build_parser(prog)
    options = parser.parse_args(argv)
    if options.fast and options.weight is not None:
        parser.error("--weight is for searches; it does not go with --fast")
    # Die quietly on a closed pipe, as the tools this is piped into do.
    if hasattr(signal, "SIGPIPE"):
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    try:
        stdin: Iterable[str] = sys.stdin if sys.stdin is not None else ()
        if isinstance(stdin, io.TextIOWrapper):
            # Bytes that are not UTF-8 make a bad board, not a UnicodeDecodeError.
            stdin.reconfigure(errors="surrogateescape")
        return run(options, stdin, "korvane_solver" if prog == MODULE_PROG else prog)
    except KeyboardInterrupt:
        try:
            sys.stdout.flush()
        except (BrokenPipeError, OSError):
            pass
        return EXIT_INTERRUPTED
    except BrokenPipeError:
        # Where SIGPIPE cannot be restored: no traceback, and nothing more to write.
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        return 1
