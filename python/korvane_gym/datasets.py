"""Boards labelled with their optimal distance, solved by korvane_solver across all cores.

    >>> from korvane_gym.datasets import optimal_distances
    >>> boards, distances = optimal_distances(1000, side=3, seed=0)

Boards are drawn uniformly from the boards that reach the goal other than the goal (the
environments' generator), reproducibly from ``seed``, on a square of ``side`` or a board of any
``shape=(rows, cols)``, for the standard goal or ``goal=``.
"""

from __future__ import annotations

from typing import Any, Literal, overload

import numpy as np
from numpy.typing import ArrayLike, NDArray

from korvane_gym import _native
from korvane_gym._common import ACTIONS, check_int, goal_values, resolve_shape

__all__ = ["optimal_distances", "random_boards"]

_ACTION_OF = {letter: i for i, letter in enumerate(ACTIONS)}


MAX_LABELLED_CELLS = 16
"""The most cells a board labelled by optimal_distances may have (4x4, 2x8, 3x5, ...)."""


def random_boards(
    n: int,
    side: int | None = None,
    seed: int | None = None,
    *,
    shape: tuple[int, int] | None = None,
    goal: str | ArrayLike = "blank-last",
) -> NDArray[np.uint8]:
    """n boards ``(n, rows, cols)`` uniform over the boards that reach the goal other than the
    goal, from ``seed``: on a square of ``side`` (3 when neither side nor shape is given) or a
    board of ``shape``; ``goal`` as the environments take it."""
    count = check_int(n, "n", 0)
    rows, cols = resolve_shape(side, shape, default_side=3)
    goal_cells = goal_values(goal, rows, cols)
    native_seed = int(np.random.default_rng(seed).integers(0, 2**63))
    return _native.random_boards(rows, cols, count, native_seed, goal_cells).reshape(
        count, rows, cols
    )


@overload
def optimal_distances(
    n: int,
    side: int | None = ...,
    seed: int | None = ...,
    first_move: Literal[False] = ...,
    threads: int | None = ...,
    progress: bool | None = ...,
    *,
    shape: tuple[int, int] | None = ...,
    goal: str | ArrayLike = ...,
) -> tuple[NDArray[np.uint8], NDArray[np.int16]]: ...
@overload
def optimal_distances(
    n: int,
    side: int | None = ...,
    seed: int | None = ...,
    *,
    first_move: Literal[True],
    threads: int | None = ...,
    progress: bool | None = ...,
    shape: tuple[int, int] | None = ...,
    goal: str | ArrayLike = ...,
) -> tuple[NDArray[np.uint8], NDArray[np.int16], NDArray[np.int8]]: ...
def optimal_distances(
    n: int,
    side: int | None = None,
    seed: int | None = None,
    first_move: bool = False,
    threads: int | None = None,
    progress: bool | None = None,
    *,
    shape: tuple[int, int] | None = None,
    goal: str | ArrayLike = "blank-last",
) -> (
    tuple[NDArray[np.uint8], NDArray[np.int16]]
    | tuple[NDArray[np.uint8], NDArray[np.int16], NDArray[np.int8]]
):
    """n random boards with their optimal distances, solved with korvane_solver.solve_many.

    Returns ``(boards, distances)``: boards ``(n, rows, cols)`` uint8, distances ``(n,)`` int16;
    with ``first_move=True`` also ``moves`` ``(n,)`` int8, the first move of an optimal solution
    as an action index (0 U, 1 D, 2 L, 3 R). Sides 2 to 4 (side 3 when neither side nor shape
    is given), or ``shape=(rows, cols)`` of at most 16 cells; distances to ``goal`` ("blank-last",
    "blank-first" or a board of the shape). ``threads=None`` uses every core; ``progress``
    draws korvane_solver's progress line on stderr (None: when stderr is a terminal, cleared at
    the end).
    """
    import korvane_solver
    from korvane_solver._native import Progress

    if shape is None:
        side = check_int(3 if side is None else side, "side", 2, 4)
    rows, cols = resolve_shape(side, shape)
    if rows * cols > MAX_LABELLED_CELLS:
        raise ValueError(
            f"shape must have at most {MAX_LABELLED_CELLS} cells to be solved optimally, "
            f"got {rows}x{cols}"
        )
    boards = random_boards(n, seed=seed, shape=(rows, cols), goal=goal)
    count = len(boards)
    if threads is not None:
        check_int(threads, "threads", 1)
    # The solver's goal: left out for the standard goal, so that a solver without goals serves it.
    goal_option: dict[str, Any] = {}
    if not (isinstance(goal, str) and goal == "blank-last"):
        goal_option["goal"] = goal if isinstance(goal, str) else np.asarray(goal).tolist()
    label = f"solving {rows}x{cols}"
    bar = Progress(label, count, "board", None if progress is None else bool(progress))
    distances = np.empty(count, dtype=np.int16)
    moves = np.empty(count, dtype=np.int8)
    workers = threads or _native_threads()
    # Chunks of a few dozen boards per thread keep the bar moving and the threads busy.
    chunk = max(16 * workers, 256 if rows * cols <= 9 else 2 * workers)
    done = 0
    try:
        while done < count:
            part = boards[done : done + chunk]
            solutions = korvane_solver.solve_many(part, threads=threads, **goal_option)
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
