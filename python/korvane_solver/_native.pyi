# Type information for korvane_solver._native; the public API is korvane_solver.
#
# The functions are nanobind function objects, not Python functions, so they are typed here as
# callables (which is also what stubtest can check them as); their docstrings are at runtime.
# nanobind's classes have their own metaclass (nanobind.nb_type), which no stub can name; the
# ABCMeta here stands for it.
from abc import ABCMeta
from collections.abc import Callable, Iterator

from typing_extensions import disjoint_base

class UnsupportedError(ValueError):
    """A request the solver cannot serve (korvane_solver.UnsupportedError)."""

# The heuristics one names (all but automatic): the side-independent ones, then by side.
heuristics: Callable[[], list[HeuristicInfo]]
# The rules on option values: (value, shown, subject) -> the value, or ValueError with the
# rule's text ending ", not " and shown (the value's repr for None); subject "" leaves out the
# option's name (the command line puts it first). check_time_limit gives the seconds as the
# searches take them (0: none); check_seconds is the command line's rule (finite, positive).
check_weight: Callable[[object, str | None, str], float]
check_time_limit: Callable[[object, str | None, str], float]
check_seconds: Callable[[object, str | None], float]
# (count, subject, shown) -> the count (at least 1, at most 2**63 - 1), or ValueError.
check_count: Callable[[int, str, str | None], int]
# A goal is None (blank-last), a name ("blank-last", "blank-first") or a board of the board's
# shape; every call below that takes one takes it last.
# (board, goal) -> whether the goal can be reached.
is_solvable: Callable[[object, object], bool]
# Checks of a numpy array before tolist(): the shape of a board or goal (rows, cols, "board" or
# "goal"), and an array too large as lists.
check_shape: Callable[[int, int, str], None]
check_array_size: Callable[[int], None]
# The cache directory comes as bytes (os.fsencode: any name the file system takes; b"" where no
# table is read) to every call that may read tables.
# (board, heuristic, weight, time_limit; 0 for none, cache_directory, goal) -> what the search
# found.
search: Callable[[object, str | None, float, float, bytes, object], SearchResult]
# (board, heuristic, time_limit; 0 for none, cache_directory, goal) -> the best solution found
# within the time limit, with the lower bound proven (the anytime search).
search_anytime: Callable[[object, str | None, float, bytes, object], SearchResult]
# (board, time_limit, goal) -> the fast solver's solution as one str.
solve_fast: Callable[[object, float, object], str]
# (boards, heuristic, weight, time_limit; 0 for none, threads, cache_directory, search_max_cells,
# return_errors, goal, anytime) -> each board's moves: searched (anytime: by the anytime search)
# when it has at most search_max_cells cells, else the fast solver's; with return_errors a
# board's exception in its place, else the first raised.
solve_many: Callable[
    [object, str | None, float, float, int, bytes, int, bool, object, bool], list[str | Exception]
]
# (board, heuristic, cache_directory, goal) -> the heuristic's value against the goal.
lower_bound: Callable[[object, str | None, bytes, object], int]
# (rows, cols) -> the most moves the fast solver makes on a board of this shape (standard goal).
fast_length_bound: Callable[[int, int], int]
# The most letters solve() builds into one str.
text_limit: Callable[[], int]
# The native thread count of the machine.
hardware_threads: Callable[[], int]
# (heuristic, cache_directory) -> the path of its table file (bytes), built or loaded into the
# cache directory.
prepare: Callable[[str | None, bytes], bytes]
# (heuristic) -> whether its tables are built or loaded.
tables_ready: Callable[[str | None], bool]

@disjoint_base
class HeuristicInfo(metaclass=ABCMeta):
    """A heuristic and the sides it serves."""

    # Made by heuristics() only: calling the class raises TypeError.
    def __init__(self, /, *args: object, **kwargs: object) -> None: ...
    @property
    def name(self) -> str:
        """Its name as the API spells it."""
    @property
    def min_side(self) -> int:
        """The smallest side it serves."""
    @property
    def max_side(self) -> int:
        """The largest side it serves."""
    @property
    def tables(self) -> bool:
        """Whether it reads pattern-table files."""

@disjoint_base
class SearchResult(metaclass=ABCMeta):
    """What a search found."""

    # Made by search() only: calling the class raises TypeError.
    def __init__(self, /, *args: object, **kwargs: object) -> None: ...
    @property
    def moves(self) -> str:
        """The solution: the letters U/D/L/R."""
    @property
    def nodes(self) -> int:
        """The nodes expanded."""
    @property
    def seconds(self) -> float:
        """The search's time."""
    @property
    def heuristic(self) -> str:
        """The name of the heuristic used."""
    @property
    def lower_bound(self) -> int:
        """A proven lower bound on the optimal length."""

@disjoint_base
class Progress(metaclass=ABCMeta):
    """A progress line on standard error."""

    # show None: only when standard error is a terminal; after None: $KORVANE_PROGRESS_AFTER
    # seconds, else 0.5, before it shows.
    def __init__(
        self,
        label: str,
        total: int = 0,
        noun: str = "",
        show: bool | None = None,
        after: float | None = None,
    ) -> None: ...
    def advance(self, count: int = 1) -> None:
        """Adds to the count; the line is redrawn when it is due."""
    def clear(self) -> None:
        """Erases the line if it is drawn."""

@disjoint_base
class FastStream(Iterator[str]):
    """The fast solver's solution in chunks."""

    def __init__(self, board: object, chunk: int, goal: object = None) -> None: ...
    def __iter__(self) -> FastStream: ...
    def __next__(self) -> str: ...
    def close(self) -> None:
        """Stops the producer; the stream ends."""
