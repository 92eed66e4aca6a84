# Type information for korvane_solver._native; the public API is korvane_solver.
from collections.abc import Iterator

def heuristic_names() -> list[str]:
    """The heuristic names this build knows, weakest first."""

def is_solvable(board: object) -> bool:
    """Whether the board's goal can be reached."""

def search(
    board: object, heuristic: str | None, weight: float, time_limit: float
) -> tuple[str, int, float, str, int]:
    """(moves, nodes, seconds, heuristic, lower_bound) of a search; time_limit 0: none."""

def solve_fast(board: object, time_limit: float) -> str:
    """The fast solver's solution as one str."""

def search_many(
    boards: object, heuristic: str | None, weight: float, time_limit: float, threads: int
) -> list[str]:
    """search() of every board across threads: the moves."""

def solve_fast_many(boards: object, time_limit: float, threads: int) -> list[str]:
    """solve_fast() of every board across threads."""

def lower_bound(board: object, heuristic: str | None) -> int:
    """The heuristic's value for the board."""

def fast_length_bound(side: int) -> int:
    """The most moves the fast solver makes on a board of this side."""

def text_limit() -> int:
    """The most letters solve() builds into one str."""

def hardware_threads() -> int:
    """The native thread count of the machine."""

def set_cache_directory(path: str) -> None:
    """Where tables are read from and written to."""

def cache_directory() -> str:
    """The directory set last."""

def prepare(heuristic: str | None) -> str:
    """Builds or loads the heuristic's tables into the cache; the file's path."""

def tables_ready(heuristic: str | None) -> bool:
    """Whether the heuristic's tables are built or loaded."""

class FastStream(Iterator[str]):
    """The fast solver's solution in chunks."""

    def __init__(self, board: object, chunk: int) -> None: ...
    def __iter__(self) -> FastStream: ...
    def __next__(self) -> str: ...
    def close(self) -> None:
        """Stops the producer; the stream ends."""
