"""Solutions of korvane's sliding-tile boards, searched natively.

A board is what ``korvane.PuzzleCore.get_puzzle()`` returns: N lists of N ints, 0 the blank;
boards of any shape are solved too, rows of equal width (any sequence of sequences of ints, or
a 2-D integer numpy array, is accepted as well). A solution is a str of the letters U, D, L and
R naming where the blank goes, ready for ``PuzzleCore.move_sequence``; a solved board's solution
is "". The goal is korvane's solved layout (1, 2, ... in row order, the blank last) unless
``goal=`` names another: "blank-first" (the blank, then 1, 2, ...) or a board of the same shape.
By default a board of 16 cells or fewer (4x4 and smaller) is solved optimally and a larger one by
the fast solver (valid and short); the options ask for an optimal solution on every board, a
bounded one, or the fast solver on every board.

    >>> import korvane, korvane_solver as ks
    >>> game = korvane.PuzzleCore(4)
    >>> game.move_sequence(ks.solve(game.get_puzzle()))
    True

Every call that searches releases the GIL and answers Ctrl-C with KeyboardInterrupt.
"""

from __future__ import annotations

import builtins
import math
import numbers
import os
import sys
import time
from collections.abc import Generator, Iterable, Sequence
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Literal, Protocol, SupportsIndex, TypeAlias, overload

from korvane_solver import _native

__all__ = [
    "HEURISTICS",
    "Board",
    "Goal",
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


# Plain unions (not `type` statements): stubtest and older checkers read them as such.
Board: TypeAlias = Sequence[Sequence[SupportsIndex]] | _IntArray  # noqa: UP040
"""A board: rows of equal width of ints, 0 the blank, or a 2-D integer numpy array."""

Goal: TypeAlias = str | Board | None  # noqa: UP040
"""The board a solution ends on: None or "blank-last" (1, 2, ... in row order, the blank last),
"blank-first" (the blank, then 1, 2, ...), or a board of the board's shape."""

UnsupportedError = _native.UnsupportedError
"""Raised for a request the solver cannot serve: a heuristic for another shape or goal, pdb_78
before prepare(). A ValueError."""

_HEURISTIC_INFO = _native.heuristics()

HEURISTICS: tuple[str, ...] = tuple(h.name for h in _HEURISTIC_INFO)
"""The heuristic names this build knows: the side-independent ones, then by side."""

# The most cells of a board searched (optimally) by default: a 4x4 search is quick with its
# pattern tables, and so are the smaller boards of every shape; a 5x5 one can take hours, so
# larger boards go to the fast solver. The command line's default is this one too.
_OPTIMAL_MAX_CELLS = 16
# The most cells searched when a search is asked for: every board.
_SEARCH_EVERY_BOARD = sys.maxsize

# Fast solutions held as one str are streamed this many letters at a time by iter_solve.
_DEFAULT_CHUNK = 65536


@dataclass(frozen=True, slots=True)
class SearchResult:
    """What search() found.

    ``moves`` is the solution and ``length`` its number of moves; ``nodes`` the nodes the search
    expanded and ``seconds`` its time (the fast solver's too); ``heuristic`` the heuristic it
    used (None for the fast solver); ``lower_bound`` a proven lower bound on the optimal length
    (the heuristic's value at the start; on boards past 4x4 what the search proved, with length
    <= weight x it; the Manhattan distance for the fast solver). What the solution guarantees:
    ``weight`` the proven bound on length / optimal (1.0 for an optimal search, W for a
    bounded one, None for the fast solver, which proves none); ``optimal`` whether the length
    is proven optimal (a search without a weight: by default on boards of up to 16 cells).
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


# Heuristics that read no table files, and the largest square searched without any (below the
# smallest side a table heuristic serves).
_TABLELESS = frozenset(h.name for h in _HEURISTIC_INFO if not h.tables)
_LARGEST_TABLELESS_SIDE = min(h.min_side for h in _HEURISTIC_INFO if h.tables) - 1


def _cache_for(rows: object, heuristic: str | None) -> bytes:
    """_cache() for a call that may read tables: resolving the directory costs as much as a 3x3
    solve, so the small squares and table-free heuristics go without (b"": no tables read)."""
    if heuristic in _TABLELESS:
        return b""
    shape = _shape(rows)
    small_square = shape[0] == shape[1] and 0 < shape[0] <= _LARGEST_TABLELESS_SIDE
    return b"" if small_square else _cache()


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
        # A view may stand for more cells than memory holds: refused before tolist().
        if dimensions == 2:
            _native.check_shape(board.shape[0], board.shape[1], what)
        _native.check_array_size(board.size)
        return board.tolist()
    return board


def _goal(goal: object) -> object:
    """The goal as the native calls take it: a numpy array as nested lists."""
    return _rows(goal, "goal")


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


@dataclass(frozen=True, slots=True)
class _Plan:
    """How the options answer a board: searched (with this weight and heuristic) when it has at
    most search_max_cells cells, else by the fast solver."""

    search_max_cells: int
    weight: float
    heuristic: str | None
    anytime: bool = False

    def searches(self, rows: object) -> bool:
        rows_count, cols = _shape(rows)
        return rows_count * cols <= self.search_max_cells


def _plan(
    optimal: object,
    weight: object,
    heuristic: object,
    anytime: object = False,
    time_limit: object = None,
) -> _Plan:
    """The options checked. optimal=None searches where asked (a weight or a heuristic) or
    where an optimal search is quick (boards of up to _OPTIMAL_MAX_CELLS cells); optimal=True
    searches for a proof on every board, optimal=False takes the fast solver (no weight or
    heuristic). anytime=True searches every board for the best solution within time_limit
    (which it needs), with its own weights."""
    if optimal is not None and not isinstance(optimal, bool):
        raise TypeError(f"optimal must be a bool or None, not {_type_name(optimal)}")
    if not isinstance(anytime, bool):
        raise TypeError(f"anytime must be a bool, not {_type_name(anytime)}")
    w = _check_weight(weight)
    h = _check_heuristic(heuristic)
    if anytime:
        if optimal is not None:
            raise ValueError(
                "anytime=True returns the best solution found within time_limit, proven optimal"
                f" only when it is: optimal={optimal!r} does not apply"
            )
        if weight is not None:
            raise ValueError("anytime=True chooses the weights of its searches: give no weight")
        if time_limit is None:
            raise ValueError("anytime=True needs a time_limit: the seconds it may search")
        return _Plan(_SEARCH_EVERY_BOARD, w, h, True)
    if optimal is False:
        if weight is not None:
            raise ValueError("weight applies to the search (optimal=True), not the fast solver")
        if heuristic is not None:
            raise ValueError("heuristic applies to the search (optimal=True), not the fast solver")
        return _Plan(0, w, h)
    if optimal is True and w != 1.0:
        raise ValueError(
            f"optimal=True asks for a proven optimal solution and weight={weight!r} for one up to"
            " that many times as long: give one of them"
        )
    if optimal or weight is not None or heuristic is not None:
        return _Plan(_SEARCH_EVERY_BOARD, w, h)
    return _Plan(_OPTIMAL_MAX_CELLS, w, h)


def _shape(rows: object) -> tuple[int, int]:
    """The board's rows and the length of its first row; 0 for what it lacks (the native checks
    say what is wrong)."""
    try:
        count = len(rows)  # type: ignore[arg-type]
    except TypeError:
        return 0, 0
    try:
        return count, len(rows[0]) if count else 0  # type: ignore[index]
    except (TypeError, KeyError, IndexError):
        return count, 0


def _threads(threads: object) -> int:
    if threads is not None:
        return _check_count(threads, "threads")
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except (AttributeError, OSError):
        return os.cpu_count() or _native.hardware_threads()


def is_solvable(board: Board, *, goal: Goal = None) -> bool:
    """Whether the goal can be reached from the board by sliding tiles (any shape)."""
    return _native.is_solvable(_rows(board), _goal(goal))


def solve(
    board: Board,
    *,
    goal: Goal = None,
    optimal: bool | None = None,
    weight: float | None = None,
    heuristic: str | None = None,
    time_limit: float | None = None,
    anytime: bool = False,
) -> str:
    """A solution of the board: by default optimal on boards of up to 16 cells (4x4 and smaller,
    a search of milliseconds) and the fast solver's above (valid and short, not optimal: an
    optimal 5x5 search can take hours).

    ``goal`` is the board the solution ends on (see Goal; None: blank-last). ``optimal=True``
    searches for an optimal solution on every board; ``weight=W`` (a real number >= 1) searches
    for one at most W times the optimal length, found faster (any board). ``heuristic`` names
    the search's heuristic (one of HEURISTICS; None chooses the strongest at hand); naming one
    asks for a search too. ``optimal=False`` uses the fast solver on every board (weight and
    heuristic do not apply). ``time_limit`` in seconds raises TimeoutError when it passes.
    ``anytime=True`` (with a ``time_limit``, no ``optimal`` and no weight) returns instead the
    best solution found within the limit, on every board: the fast solver's at once, then
    searches that shorten it until the limit passes or it is proven optimal (TimeoutError only
    when not even the first came in time, on a board too large). search() tells what the
    solution guarantees.

    Raises ValueError for a board that cannot reach the goal (or a goal that is not one of the
    board), UnsupportedError for a search the solver cannot serve, and MemoryError, before any
    work, when a fast solution might not fit in one str (see iter_solve) or a search in the
    memory available.
    """
    plan = _plan(optimal, weight, heuristic, anytime, time_limit)
    limit = _check_time_limit(time_limit)
    rows, target = _rows(board), _goal(goal)
    if not plan.searches(rows):
        return _native.solve_fast(rows, limit, target)
    h = plan.heuristic
    if plan.anytime:
        return _native.search_anytime(rows, h, limit, _cache_for(rows, h), target).moves
    return _native.search(rows, h, plan.weight, limit, _cache_for(rows, h), target).moves


def search(
    board: Board,
    *,
    goal: Goal = None,
    optimal: bool | None = None,
    weight: float | None = None,
    heuristic: str | None = None,
    time_limit: float | None = None,
    anytime: bool = False,
) -> SearchResult:
    """solve() with what it did and what its solution guarantees: a SearchResult.

    The options and the default are solve()'s: ``optimal`` in the result says whether the
    length is proven optimal (True for a search without a weight, by default on boards of up
    to 16 cells) and ``weight`` the proven bound on length / optimal (1.0, W, or None for the
    fast solver, which guarantees no bound but ``lower_bound``, the Manhattan distance). With
    ``anytime=True``, ``lower_bound`` is the highest bound its searches proved, ``weight`` is
    length / lower_bound (1.0 when proven optimal; None for a bound of 0 under a solution),
    ``optimal`` whether the two meet, and ``nodes`` counts the searches that ended.
    """
    plan = _plan(optimal, weight, heuristic, anytime, time_limit)
    limit = _check_time_limit(time_limit)
    rows, target = _rows(board), _goal(goal)
    if plan.anytime:
        h = plan.heuristic
        r = _native.search_anytime(rows, h, limit, _cache_for(rows, h), target)
        moves = r.moves
        length, bound = len(moves), r.lower_bound
        return SearchResult(
            moves,
            length,
            r.nodes,
            r.seconds,
            r.heuristic,
            bound,
            _proven_ratio(length, bound),
            length == bound,
        )
    if not plan.searches(rows):
        start = time.perf_counter()
        bound = _native.lower_bound(rows, "manhattan", b"", target)
        moves = _native.solve_fast(rows, limit, target)
        seconds = time.perf_counter() - start
        return SearchResult(moves, len(moves), 0, seconds, None, bound, None, False)
    h, w = plan.heuristic, plan.weight
    r = _native.search(rows, h, w, limit, _cache_for(rows, h), target)
    moves = r.moves
    return SearchResult(
        moves, len(moves), r.nodes, r.seconds, r.heuristic, r.lower_bound, w, w == 1.0
    )


def _proven_ratio(length: int, bound: int) -> float | None:
    """length / bound, rounded up where a float would fall below it (so that length <= ratio x
    bound holds); 1.0 for a solved board, None for a bound of 0 under a solution."""
    if bound == 0:
        return 1.0 if length == 0 else None
    ratio = length / bound
    return ratio if ratio * bound >= length else math.nextafter(ratio, math.inf)


@overload
def solve_many(
    boards: Iterable[Board],
    *,
    goal: Goal = None,
    threads: int | None = None,
    optimal: bool | None = None,
    weight: float | None = None,
    heuristic: str | None = None,
    time_limit: float | None = None,
    return_exceptions: Literal[False] = False,
    anytime: bool = False,
) -> list[str]: ...


@overload
def solve_many(
    boards: Iterable[Board],
    *,
    goal: Goal = None,
    threads: int | None = None,
    optimal: bool | None = None,
    weight: float | None = None,
    heuristic: str | None = None,
    time_limit: float | None = None,
    return_exceptions: bool,
    anytime: bool = False,
) -> list[str | Exception]: ...


def solve_many(
    boards: Iterable[Board],
    *,
    goal: Goal = None,
    threads: int | None = None,
    optimal: bool | None = None,
    weight: float | None = None,
    heuristic: str | None = None,
    time_limit: float | None = None,
    return_exceptions: bool = False,
    anytime: bool = False,
) -> list[str] | list[str | Exception]:
    """solve() of every board, across native threads; the solutions in input order.

    The options and the default are solve()'s (by default each board of up to 16 cells is
    searched optimally, each larger one solved by the fast solver). ``goal`` applies to every
    board: a name to each board's shape, a board to the boards of its shape (any other gets the
    ValueError of a goal of another shape). ``threads=None`` uses every core this process may
    run on; ``time_limit`` applies to each board (with ``anytime=True``, each board's best
    solution within it). ``boards`` may also be a 3-D integer numpy array.

    A board that cannot be answered raises its error with the board's index before the text
    (``ValueError: boards[3]: the board cannot be solved: ...``, ``TimeoutError: boards[0]:
    no solution within the time limit of 0.5 s``): the boards are all checked before any is
    solved, and a failure while solving stops the others. With ``return_exceptions=True``
    (as in ``asyncio.gather``) nothing is lost: every board is answered, and a board that
    cannot be is given its exception in its place, the one ``solve(board)`` with the same
    options raises (no index before its text). Bad options raise either way.
    """
    plan = _plan(optimal, weight, heuristic, anytime, time_limit)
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
        plan.heuristic,
        plan.weight,
        limit,
        count,
        _cache() if plan.search_max_cells > _LARGEST_TABLELESS_SIDE**2 else b"",
        plan.search_max_cells,
        return_exceptions,
        _goal(goal),
        plan.anytime,
    )
    for i, fault in faults.items():
        answers[i] = fault
    return answers


def iter_solve(
    board: Board,
    *,
    goal: Goal = None,
    optimal: bool | None = None,
    chunk: int = _DEFAULT_CHUNK,
    weight: float | None = None,
    heuristic: str | None = None,
    time_limit: float | None = None,
) -> Generator[str, None, None]:
    """The solution as str chunks of at most ``chunk`` letters, in bounded memory.

    The options and the default are solve()'s, and ``"".join(iter_solve(b, **o)) == solve(b,
    **o)``. A board solve() searches (by default one of up to 16 cells) is searched first and
    its solution handed out in chunks; one it gives the fast solver (by default any larger
    board; every board with ``optimal=False``) is streamed while the solver runs (a
    1000x1000 board's billions of moves are never held whole), and ``time_limit`` does not
    apply to that stream (close the generator to stop it). The board is checked at the call;
    closing or dropping the generator stops the work.
    """
    plan = _plan(optimal, weight, heuristic)
    size = _check_count(chunk, "chunk")
    rows = _rows(board)
    if plan.searches(rows):
        moves = solve(
            board,
            goal=goal,
            optimal=optimal,
            weight=weight,
            heuristic=heuristic,
            time_limit=time_limit,
        )
        return _pieces(moves, size)
    if time_limit is not None:
        raise ValueError("time_limit does not apply to a streamed fast solution: close it to stop")
    return _drain(_native.FastStream(rows, size, _goal(goal)))


def _pieces(moves: str, size: int) -> Generator[str, None, None]:
    for start in range(0, len(moves), size):
        yield moves[start : start + size]


def _drain(stream: _native.FastStream) -> Generator[str, None, None]:
    try:
        yield from stream
    finally:
        stream.close()


def lower_bound(board: Board, heuristic: str | None = "manhattan", *, goal: Goal = None) -> int:
    """The heuristic's value for the board: a lower bound on the length of its optimal solution
    to the goal (see Goal; None: blank-last).

    Cheap for "manhattan" and "linear_conflict" on any board and goal; the table heuristics
    build or load their tables on first use. None picks the strongest at hand.
    """
    h = _check_heuristic(heuristic)
    rows = _rows(board)
    return _native.lower_bound(rows, h, _cache_for(rows, h), _goal(goal))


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
