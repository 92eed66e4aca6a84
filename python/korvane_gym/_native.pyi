# Type information for korvane_gym._native; the public API is korvane_gym.
#
# nanobind's classes have their own metaclass (nanobind.nb_type), which no stub can name; the
# ABCMeta here stands for it. Functions are nanobind function objects, typed as callables.

from abc import ABCMeta
from collections.abc import Callable
from typing import Any

import numpy as np
from numpy.typing import NDArray
from typing_extensions import disjoint_base

@disjoint_base
class Batch(metaclass=ABCMeta):
    """Environments stepped together, with their output buffers."""

    def __init__(
        self,
        rows: int,
        cols: int,
        num_envs: int,
        reward: int,
        obs: int,
        max_steps: int,
        scramble: int,
        autoreset: bool,
        goal: NDArray[np.int64],
    ) -> None: ...
    @property
    def num_envs(self) -> int: ...
    @property
    def rows(self) -> int: ...
    @property
    def cols(self) -> int: ...
    def seed(self, env: int, seed: int) -> None:
        """Seeds one environment's start-board generator."""

    def reset(self, env: int) -> None:
        """A new start board for one environment from its generator."""

    def reset_all(self) -> None:
        """A new start board for every environment."""

    def set_board(self, env: int, values: NDArray[np.int64]) -> None:
        """One environment starts from a given board (checked)."""

    def step(self, actions: NDArray[np.int64] | NDArray[np.uint64]) -> None:
        """One step of every environment (GIL released)."""

    def goal(self) -> bytes:
        """The goal's cells in row order, as bytes."""

    def distance(self, env: int) -> int:
        """The Manhattan distance of one environment's board."""

    def elapsed(self, env: int) -> int:
        """Steps taken in one environment's episode."""

    def observations(self) -> NDArray[np.uint8]:
        """The observation buffer, num_envs x values per observation."""

    def cells(self) -> NDArray[np.uint8]:
        """The boards, num_envs x rows*cols: the live state, so read-only."""

    def rewards(self) -> NDArray[np.float64]:
        """The reward buffer."""

    def terminations(self) -> NDArray[np.bool_]:
        """The termination buffer."""

    def truncations(self) -> NDArray[np.bool_]:
        """The truncation buffer."""

    def masks(self) -> NDArray[np.bool_]:
        """The action-mask buffer, num_envs x 4."""

    def __getstate__(self) -> bytes: ...
    def __setstate__(self, arg: bytes, /) -> None: ...

@disjoint_base
class Stepper(metaclass=ABCMeta):
    """The single environment's step, with its array pools."""

    def __init__(self, batch: Batch) -> None: ...

def step(
    stepper: Stepper, action: Any, /
) -> tuple[NDArray[np.uint8], float, bool, bool, dict[str, Any]]: ...

MIN_SIDE: int
"""The smallest side of a square board."""
MAX_SIDE: int
"""The largest side of a square board, and the most rows or columns of any (one byte a cell)."""
MAX_SCRAMBLE: int
"""The most random moves of the blank a scrambled start board may take."""
MAX_EPISODE_STEPS: int
"""The largest step limit of an episode."""

# (rows, cols) -> the default step limit of an episode on this shape.
default_max_steps: Callable[[int, int], int]
# (rows, cols, goal: rows*cols int64 values in row order) -> "" for a usable goal, else why not.
goal_error: Callable[[int, int, NDArray[np.int64]], str]
# (rows, cols, rows*cols int64 values in row order, goal: none for the standard one) -> "" for a
# valid board that reaches the goal, else why not.
board_error: Callable[[int, int, NDArray[np.int64], NDArray[np.int64]], str]
# (rows, cols, count, seed, goal) -> count boards uniform over the boards that reach the goal
# other than the goal, count x rows*cols.
random_boards: Callable[[int, int, int, int, NDArray[np.int64]], NDArray[np.uint8]]
