"""Solutions of korvane's sliding-tile boards, searched natively.

A board is what ``korvane.PuzzleCore.get_puzzle()`` returns: N lists of N ints, 0 the blank
(any sequence of sequences of ints, or a 2-D integer numpy array, is accepted as well). A
solution is a str of the letters U, D, L and R naming where the blank goes, ready for
``PuzzleCore.move_sequence``; a solved board's solution is "".

    >>> import korvane, korvane_solver as ks
    >>> game = korvane.PuzzleCore(4)
    >>> game.move_sequence(ks.solve(game.get_puzzle()))
    True

Every call that searches releases the GIL and answers Ctrl-C with KeyboardInterrupt.
"""

from __future__ import annotations

import builtins
import numbers
import os
import sys
from collections.abc import Generator, Iterable, Sequence
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Literal, Protocol, SupportsIndex, TypeAlias, overload

from korvane_solver import _native

__all__ = [
    "HEURISTICS",
    "Board",
    "SearchResult",
    "UnsupportedError",
    "cache_directory",
    "is_solvable",
    "iter_solve",
    "lower_bound",
    "prepare",
    "search",
    "solve",
    "solve_many",
]


class _IntArray(Protocol):
    """What korvane_solver reads of a numpy array (numpy is never imported here)."""

    @property
    def ndim(self) -> int: ...
    @property
    def dtype(self) -> Any: ...
    def tolist(self) -> Any: ...


# A plain union (not a `type` statement): stubtest and older checkers read it as one.
Board: TypeAlias = Sequence[Sequence[SupportsIndex]] | _IntArray  # noqa: UP040
"""A square board: N rows of N ints, 0 the blank, or a 2-D integer numpy array."""

UnsupportedError = _native.UnsupportedError
"""Raised for a request the solver cannot serve: a search on a side it does not search (above
8), a heuristic for another side, pdb_78 before prepare(). A ValueError."""

_HEURISTIC_INFO = _native.heuristics()

HEURISTICS: tuple[str, ...] = tuple(h.name for h in _HEURISTIC_INFO)
"""The heuristic names this build knows: the side-independent ones, then by side."""

# The largest side solve_many hands to the search, for a call that searches every board.
_SEARCH_EVERY_SIDE = sys.maxsize

# Fast solutions held as one str are streamed this many letters at a time by iter_solve.
_DEFAULT_CHUNK = 65536


@dataclass(frozen=True, slots=True)
class SearchResult:
    """What search() found.

    ``moves`` is the solution and ``length`` its number of moves; ``nodes`` the nodes the search
    expanded and ``seconds`` its time; ``heuristic`` the heuristic it used (None for the fast
    solver); ``lower_bound`` a proven lower bound on the optimal length (the heuristic's value at
    the start; on sides 5 and up what the search proved, with length <= weight x it); ``weight``
    the bound on length / optimal (None for the fast solver); ``optimal`` whether the length is
    proven optimal.
    """

    moves: str
    length: int
    nodes: int
    seconds: float
    heuristic: str | None
    lower_bound: int
    weight: float | None
    optimal: bool


def cache_directory() -> Path:
    """The directory of the search tables, as the environment names it now.

    ``$KORVANE_SOLVER_CACHE`` if set and not empty, else ``$XDG_CACHE_HOME/korvane``, else
    ``~/.cache/korvane``. Resolved again at each call that may read or write tables, so a
    change of these variables takes effect on the next such call.
    """
    explicit = os.environ.get("KORVANE_SOLVER_CACHE")
    if explicit:
        return Path(explicit)
    xdg = os.environ.get("XDG_CACHE_HOME")
    if xdg:
        return Path(xdg) / "korvane"
    return Path.home() / ".cache" / "korvane"


# The variables cache_directory() read last time and the directory they gave, as bytes (a name
# the file system takes need not be UTF-8); resolving the path again costs more than a 3x3
# solve, so it is redone only when one of them changes.
_cache_key: tuple[str | None, ...] | None = None
_cache_path = b""


def _cache() -> bytes:
    """cache_directory() as the native calls take it."""
    global _cache_key, _cache_path
    key = tuple(os.environ.get(v) for v in ("KORVANE_SOLVER_CACHE", "XDG_CACHE_HOME", "HOME"))
    if key != _cache_key:
        _cache_path = os.fsencode(cache_directory())
        _cache_key = key
    return _cache_path


# Heuristics that read no table files, and the largest side searched without any (below the
# smallest side a table heuristic serves).
_TABLELESS = frozenset(h.name for h in _HEURISTIC_INFO if not h.tables)
_LARGEST_TABLELESS_SIDE = min(h.min_side for h in _HEURISTIC_INFO if h.tables) - 1


def _cache_for(rows: object, heuristic: str | None) -> bytes:
    """_cache() for a call that may read tables: resolving the directory costs as much as a 3x3
    solve, so smaller boards and table-free heuristics go without (b"": no tables read)."""
    if heuristic in _TABLELESS:
        return b""
    try:
        side = len(rows)  # type: ignore[arg-type]
    except TypeError:
        side = _LARGEST_TABLELESS_SIDE + 1  # let the native checks say what is wrong
    return _cache() if side > _LARGEST_TABLELESS_SIDE else b""


def _type_name(value: object) -> str:
    """The type's name; with its module when a builtin has that name (numpy.bool)."""
    kind = type(value)
    name = kind.__name__
    if getattr(builtins, name, kind) is not kind:
        return f"{kind.__module__}.{name}"
    return name


def _rows(board: object, what: str = "board", dimensions: int = 2) -> object:
    """A numpy integer array as nested lists; anything else as it is (checked natively)."""
    numpy = sys.modules.get("numpy")
    if numpy is not None and isinstance(board, numpy.ndarray):
        if board.dtype.kind not in "iu":
            raise TypeError(f"{what} array must hold ints, not {board.dtype}")
        if board.ndim != dimensions:
            raise ValueError(f"{what} array must have {dimensions} dimensions, not {board.ndim}")
        return board.tolist()
    return board


def _check_optimal(optimal: object) -> bool:
    if not isinstance(optimal, bool):
        raise TypeError(f"optimal must be a bool, not {_type_name(optimal)}")
    return optimal


# The values' rules are the solver's (_native.check_*); only the types are checked here.


def _check_weight(weight: object) -> float:
    if weight is None:
        return 1.0
    if isinstance(weight, bool) or not isinstance(weight, numbers.Real):
        raise TypeError(f"weight must be a real number or None, not {_type_name(weight)}")
    return _native.check_weight(weight, None, "weight")


def _check_time_limit(time_limit: object) -> float:
    """Seconds as the searches take them; 0 for none."""
    if time_limit is None:
        return 0.0
    if isinstance(time_limit, bool) or not isinstance(time_limit, numbers.Real):
        raise TypeError(
            f"time_limit must be a number of seconds or None, not {_type_name(time_limit)}"
        )
    return _native.check_time_limit(time_limit, None, "time_limit")


def _check_heuristic(heuristic: object) -> str | None:
    if heuristic is not None and not isinstance(heuristic, str):
        raise TypeError(f"heuristic must be a str or None, not {_type_name(heuristic)}")
    return heuristic


def _check_count(value: object, name: str) -> int:
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be an int, not {_type_name(value)}")
    return _native.check_count(int(value), name, None)


def _check_search_options(
    optimal: object, weight: object, heuristic: object
) -> tuple[bool, float, str | None]:
    """The options of a search; weight and heuristic are refused for the fast solver."""
    fast = not _check_optimal(optimal)
    w = _check_weight(weight)
    h = _check_heuristic(heuristic)
    if fast and weight is not None:
        raise ValueError("weight applies to the search (optimal=True), not the fast solver")
    if fast and heuristic is not None:
        raise ValueError("heuristic applies to the search (optimal=True), not the fast solver")
    return not fast, w, h


def _threads(threads: object) -> int:
    if threads is not None:
        return _check_count(threads, "threads")
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except (AttributeError, OSError):
        return os.cpu_count() or _native.hardware_threads()


def is_solvable(board: Board) -> bool:
    """Whether the goal can be reached from the board by sliding tiles (any side >= 1)."""
    return _native.is_solvable(_rows(board))


def solve(
    board: Board,
    *,
    optimal: bool = True,
    weight: float | None = None,
    heuristic: str | None = None,
    time_limit: float | None = None,
) -> str:
    """A solution of the board: optimal by default.

    ``weight=W`` (a real number >= 1) allows a solution up to W times the optimal length, found
    faster. ``heuristic`` names the search's heuristic (one of HEURISTICS; None chooses the
    strongest at hand). ``optimal=False`` uses the fast solver instead: any side, a valid short
    solution, not optimal (weight and heuristic do not apply). ``time_limit`` in seconds raises
    TimeoutError when it passes.

    Raises ValueError for a board that cannot be solved, and MemoryError, before any work,
    when a fast solution might not fit in one str (see iter_solve).
    """
    search_mode, w, h = _check_search_options(optimal, weight, heuristic)
    limit = _check_time_limit(time_limit)
    rows = _rows(board)
    if not search_mode:
        return _native.solve_fast(rows, limit)
    return _native.search(rows, h, w, limit, _cache_for(rows, h)).moves


def search(
    board: Board,
    *,
    optimal: bool = True,
    weight: float | None = None,
    heuristic: str | None = None,
    time_limit: float | None = None,
) -> SearchResult:
    """solve() with what the search did: a SearchResult. The options are solve()'s."""
    search_mode, w, h = _check_search_options(optimal, weight, heuristic)
    limit = _check_time_limit(time_limit)
    rows = _rows(board)
    if not search_mode:
        bound = _native.lower_bound(rows, "manhattan", b"")
        moves = _native.solve_fast(rows, limit)
        return SearchResult(moves, len(moves), 0, 0.0, None, bound, None, False)
    r = _native.search(rows, h, w, limit, _cache_for(rows, h))
    moves = r.moves
    return SearchResult(
        moves, len(moves), r.nodes, r.seconds, r.heuristic, r.lower_bound, w, w == 1.0
    )


@overload
def solve_many(
    boards: Iterable[Board],
    *,
    threads: int | None = None,
    optimal: bool = True,
    weight: float | None = None,
    heuristic: str | None = None,
    time_limit: float | None = None,
    return_exceptions: Literal[False] = False,
) -> list[str]: ...


@overload
def solve_many(
    boards: Iterable[Board],
    *,
    threads: int | None = None,
    optimal: bool = True,
    weight: float | None = None,
    heuristic: str | None = None,
    time_limit: float | None = None,
    return_exceptions: bool,
) -> list[str | Exception]: ...


def solve_many(
    boards: Iterable[Board],
    *,
    threads: int | None = None,
    optimal: bool = True,
    weight: float | None = None,
    heuristic: str | None = None,
    time_limit: float | None = None,
    return_exceptions: bool = False,
) -> list[str] | list[str | Exception]:
    """solve() of every board, across native threads; the solutions in input order.

    ``threads=None`` uses every core this process may run on; ``time_limit`` applies to each
    board. ``boards`` may also be a 3-D integer numpy array.

    A board that cannot be answered raises its error with the board's index before the text
    (``ValueError: boards[3]: the board cannot be solved: ...``, ``TimeoutError: boards[0]:
    no solution within the time limit of 0.5 s``): the boards are all checked before any is
    solved, and a failure while solving stops the others. With ``return_exceptions=True``
    (as in ``asyncio.gather``) nothing is lost: every board is answered, and a board that
    cannot be is given its exception in its place, the one ``solve(board)`` with the same
    options raises (no index before its text). Bad options raise either way.
    """
    search_mode, w, h = _check_search_options(optimal, weight, heuristic)
    limit = _check_time_limit(time_limit)
    count = _threads(threads)
    if not isinstance(return_exceptions, bool):
        raise TypeError(f"return_exceptions must be a bool, not {_type_name(return_exceptions)}")
    numpy = sys.modules.get("numpy")
    faults: dict[int, Exception] = {}  # boards refused here, before the native checks
    if numpy is not None and isinstance(boards, numpy.ndarray):
        rows: object = _rows(boards, "boards", 3)
    elif isinstance(boards, str | bytes) or not isinstance(boards, Iterable):
        raise TypeError(f"boards must be an iterable of boards, not {_type_name(boards)}")
    else:
        listed = []
        for i, b in enumerate(boards):
            try:
                listed.append(_rows(b))
            except (TypeError, ValueError) as e:
                if not return_exceptions:
                    raise type(e)(f"boards[{i}]: {e}") from None
                faults[i] = e
                listed.append(None)  # refused natively too; its place gets `e`
        rows = listed
    answers = _native.solve_many(
        rows,
        h,
        w,
        limit,
        count,
        _cache() if search_mode else b"",
        _SEARCH_EVERY_SIDE if search_mode else 0,
        return_exceptions,
    )
    for i, fault in faults.items():
        answers[i] = fault
    return answers


def iter_solve(
    board: Board,
    *,
    optimal: bool = False,
    chunk: int = _DEFAULT_CHUNK,
    weight: float | None = None,
    heuristic: str | None = None,
    time_limit: float | None = None,
) -> Generator[str, None, None]:
    """The solution as str chunks of at most ``chunk`` letters, in bounded memory.

    By default the fast solver, streamed while it runs (a 1000x1000 board's billions of moves
    are never held whole); ``time_limit`` does not apply to it (close the generator to stop
    it). With ``optimal=True`` the search runs first, as in solve(), and its solution is
    handed out in chunks. ``"".join(iter_solve(b, **o)) == solve(b, **o)``. The board is
    checked at the call; closing or dropping the generator stops the work.
    """
    search_mode, w, h = _check_search_options(optimal, weight, heuristic)
    size = _check_count(chunk, "chunk")
    if search_mode:
        moves = solve(board, weight=weight, heuristic=h, time_limit=time_limit)
        return _pieces(moves, size)
    if time_limit is not None:
        raise ValueError("time_limit does not apply to a streamed fast solution: close it to stop")
    del w
    return _drain(_native.FastStream(_rows(board), size))


def _pieces(moves: str, size: int) -> Generator[str, None, None]:
    for start in range(0, len(moves), size):
        yield moves[start : start + size]


def _drain(stream: _native.FastStream) -> Generator[str, None, None]:
    try:
        yield from stream
    finally:
        stream.close()


def lower_bound(board: Board, heuristic: str | None = "manhattan") -> int:
    """The heuristic's value for the board: a lower bound on its optimal solution's length.

    Cheap for "manhattan" and "linear_conflict" on any side; the table heuristics build or
    load their tables on first use. None picks the strongest at hand.
    """
    h = _check_heuristic(heuristic)
    rows = _rows(board)
    return _native.lower_bound(rows, h, _cache_for(rows, h))


def prepare(heuristic: str = "pdb_78") -> str:
    """Builds (once, with progress on stderr) or loads the heuristic's tables; their file path.

    The progress line shows only when stderr is a terminal, once the build has taken
    $KORVANE_PROGRESS_AFTER seconds (0.5 when unset), and is erased at the end. The tables go to
    cache_directory(); a damaged file there is found and rebuilt. A heuristic
    without table files gives "". Without prepared tables every call still works, with the
    default tables; only heuristic="pdb_78" needs them.
    """
    if not isinstance(heuristic, str):
        raise TypeError(f"heuristic must be a str, not {_type_name(heuristic)}")
    return os.fsdecode(_native.prepare(heuristic, _cache()))
