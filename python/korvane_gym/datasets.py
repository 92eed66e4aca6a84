"""Boards labelled with their optimal distance, solved by korvane_solver across all cores.

    >>> from korvane_gym.datasets import optimal_distances
    >>> boards, distances = optimal_distances(1000, side=3, seed=0)

Boards are drawn uniformly from the solvable boards other than the goal (the environments'
generator), reproducibly from ``seed``.
"""

from __future__ import annotations

from typing import Literal, overload

import numpy as np
from numpy.typing import NDArray

from korvane_gym import _native
from korvane_gym._common import ACTIONS, check_int

__all__ = ["optimal_distances", "random_boards"]

_ACTION_OF = {letter: i for i, letter in enumerate(ACTIONS)}


def random_boards(n: int, side: int = 3, seed: int | None = None) -> NDArray[np.uint8]:
    """n boards ``(n, side, side)`` uniform over the solvable non-goal boards, from ``seed``."""
    count = check_int(n, "n", 0)
    s = check_int(side, "side", _native.MIN_SIDE, _native.MAX_SIDE)
    native_seed = int(np.random.default_rng(seed).integers(0, 2**63))
    return _native.random_boards(s, count, native_seed).reshape(count, s, s)


@overload
def optimal_distances(
    n: int,
    side: int = ...,
    seed: int | None = ...,
    first_move: Literal[False] = ...,
    threads: int | None = ...,
    progress: bool | None = ...,
) -> tuple[NDArray[np.uint8], NDArray[np.int16]]: ...
@overload
def optimal_distances(
    n: int,
    side: int = ...,
    seed: int | None = ...,
    *,
    first_move: Literal[True],
    threads: int | None = ...,
    progress: bool | None = ...,
) -> tuple[NDArray[np.uint8], NDArray[np.int16], NDArray[np.int8]]: ...
def optimal_distances(
    n: int,
    side: int = 3,
    seed: int | None = None,
    first_move: bool = False,
    threads: int | None = None,
    progress: bool | None = None,
) -> (
    tuple[NDArray[np.uint8], NDArray[np.int16]]
    | tuple[NDArray[np.uint8], NDArray[np.int16], NDArray[np.int8]]
):
    """n random boards with their optimal distances, solved with korvane_solver.solve_many.

    Returns ``(boards, distances)``: boards ``(n, side, side)`` uint8, distances ``(n,)`` int16;
    with ``first_move=True`` also ``moves`` ``(n,)`` int8, the first move of an optimal solution
    as an action index (0 U, 1 D, 2 L, 3 R). Sides 3 and 4 (2 works too). ``threads=None``
    uses every core; ``progress`` draws korvane_solver's progress line on stderr (None: when
    stderr is a terminal, cleared at the end).
    """
    import korvane_solver
    from korvane_solver._native import Progress

    s = check_int(side, "side", 2, 4)
    boards = random_boards(n, s, seed)
    count = len(boards)
    if threads is not None:
        check_int(threads, "threads", 1)
    bar = Progress(f"solving {s}x{s}", count, "board", None if progress is None else bool(progress))
    distances = np.empty(count, dtype=np.int16)
    moves = np.empty(count, dtype=np.int8)
    workers = threads or _native_threads()
    # Chunks of a few dozen boards per thread keep the bar moving and the threads busy.
    chunk = max(16 * workers, 256 if s <= 3 else 2 * workers)
    done = 0
    try:
        while done < count:
            part = boards[done : done + chunk]
            solutions = korvane_solver.solve_many(part, threads=threads)
            for k, moves_text in enumerate(solutions):
                distances[done + k] = len(moves_text)
                moves[done + k] = _ACTION_OF[moves_text[0]] if moves_text else -1
            done += len(part)
            bar.advance(len(part))
    finally:
        bar.clear()
    if first_move:
        return boards, distances, moves
    return boards, distances


def _native_threads() -> int:
    import os

    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1
