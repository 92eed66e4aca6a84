"""What the single and the vector environment share: option checks, spaces and seeding."""

from __future__ import annotations

from typing import Any

import numpy as np
from gymnasium import spaces
from numpy.typing import NDArray

from korvane_gym import _native

REWARDS: dict[str, int] = {"step": 0, "manhattan": 1}
OBSERVATIONS: dict[str, int] = {"board": 0, "onehot": 1}
RENDER_MODES = ("ansi", "rgb_array")
ACTIONS = "UDLR"
"""Action i moves the blank in direction ACTIONS[i]: 0 U (up a row), 1 D, 2 L, 3 R."""


def _type_name(value: object) -> str:
    return type(value).__name__


def check_int(value: object, name: str, low: int, high: int | None = None) -> int:
    if isinstance(value, bool) or not isinstance(value, int | np.integer):
        raise TypeError(f"{name} must be an int, not {_type_name(value)}")
    v = int(value)
    if v < low or (high is not None and v > high):
        bound = f"{low} to {high}" if high is not None else f"at least {low}"
        raise ValueError(f"{name} must be {bound}, got {v}")
    return v


def check_choice(value: object, name: str, choices: dict[str, int]) -> int:
    if not isinstance(value, str) or value not in choices:
        names = ", ".join(repr(c) for c in choices)
        raise ValueError(f"{name} must be one of {names}, got {value!r}")
    return choices[value]


def check_render_mode(render_mode: object) -> str | None:
    if render_mode is not None and render_mode not in RENDER_MODES:
        raise ValueError(f"render_mode must be None, 'ansi' or 'rgb_array', got {render_mode!r}")
    return render_mode


GOALS = ("blank-last", "blank-first")
"""The goals named by a string: the standard goal (1 to n-1 in row order, the blank last) and
the blank first (0, then 1 to n-1)."""


def resolve_shape(side: object, shape: object, default_side: int = 4) -> tuple[int, int]:
    """The board's (rows, cols) from ``side=`` (a square) or ``shape=`` (rows, cols); neither
    gives a square of ``default_side``. Checked against the native limits."""
    if side is not None and shape is not None:
        raise ValueError(f"give side or shape, not both (side={side!r}, shape={shape!r})")
    if shape is None:
        s = check_int(
            default_side if side is None else side, "side", _native.MIN_SIDE, _native.MAX_SIDE
        )
        return s, s
    if isinstance(shape, str | bytes) or not isinstance(shape, tuple | list) or len(shape) != 2:
        raise TypeError(f"shape must be a pair (rows, cols) of ints, got {shape!r}")
    rows, cols = shape
    if rows == cols and not isinstance(rows, bool):  # a square is checked as a side
        s = check_int(rows, "side", _native.MIN_SIDE, _native.MAX_SIDE)
        return s, s
    return (
        check_int(rows, "rows", 1, _native.MAX_SIDE),
        check_int(cols, "cols", 1, _native.MAX_SIDE),
    )


def goal_values(goal: object, rows: int, cols: int) -> NDArray[np.int64]:
    """The goal as rows*cols int64 values in row order; empty for the standard goal."""
    n = rows * cols
    if isinstance(goal, str):
        if goal == "blank-last":
            return np.empty(0, dtype=np.int64)
        if goal == "blank-first":
            return np.arange(n, dtype=np.int64)
        raise ValueError(f"goal must be 'blank-last', 'blank-first' or a board, got {goal!r}")
    values = board_values(goal, rows, cols, "goal")
    error = _native.goal_error(rows, cols, values)
    if error:
        raise ValueError(error)
    return values


class Settings:
    """Checked constructor options, shared by both environments."""

    def __init__(
        self,
        side: object,
        reward: object,
        observation: object,
        max_episode_steps: object,
        scramble: object,
        shape: object = None,
        goal: object = "blank-last",
    ) -> None:
        self.rows, self.cols = resolve_shape(side, shape)
        self.given_side = side
        self.given_shape = shape
        self.goal_given = goal
        self.goal = goal_values(goal, self.rows, self.cols)
        self.reward_kind = check_choice(reward, "reward", REWARDS)
        self.reward: str = reward  # type: ignore[assignment]
        self.obs_kind = check_choice(observation, "observation", OBSERVATIONS)
        self.observation: str = observation  # type: ignore[assignment]
        self.max_episode_steps = (
            int(_native.default_max_steps(self.rows, self.cols))
            if max_episode_steps is None
            else check_int(max_episode_steps, "max_episode_steps", 1, _native.MAX_EPISODE_STEPS)
        )
        self.scramble = (
            0 if scramble is None else check_int(scramble, "scramble", 1, _native.MAX_SCRAMBLE)
        )
        n = self.rows * self.cols
        self.cells = n
        if self.obs_kind == 0:
            self.obs_shape: tuple[int, ...] = (self.rows, self.cols)
            self.space: spaces.Box = spaces.Box(0, n - 1, self.obs_shape, np.uint8)
        else:
            self.obs_shape = (self.rows, self.cols, n)
            self.space = spaces.Box(0, 1, self.obs_shape, np.uint8)

    @property
    def square(self) -> bool:
        return self.rows == self.cols

    def with_limit(self, max_episode_steps: int) -> Settings:
        """The same options with another step limit."""
        return Settings(
            self.given_side,
            self.reward,
            self.observation,
            max_episode_steps,
            self.scramble or None,
            self.given_shape,
            self.goal_given,
        )

    def batch(self, num_envs: int, autoreset: bool) -> _native.Batch:
        return _native.Batch(
            self.rows,
            self.cols,
            num_envs,
            self.reward_kind,
            self.obs_kind,
            self.max_episode_steps,
            self.scramble,
            autoreset,
            self.goal,
        )

    def __setstate__(self, state: dict[str, Any]) -> None:
        # Settings pickled before shapes and goals held a square's side alone.
        if "side" in state and "rows" not in state:
            side = state.pop("side")
            state.update(
                rows=side,
                cols=side,
                given_side=side,
                given_shape=None,
                goal_given="blank-last",
                goal=np.empty(0, dtype=np.int64),
            )
        self.__dict__.update(state)


def goal_board(batch: _native.Batch, shape: tuple[int, int]) -> NDArray[np.uint8]:
    """The batch's goal as a new ``shape`` array."""
    return np.frombuffer(batch.goal(), dtype=np.uint8).reshape(shape).copy()


def draw_seed(rng: np.random.Generator) -> int:
    """The native generator's seed, drawn from a Gymnasium random generator."""
    return int(rng.integers(0, 2**63))


def board_values(board: object, rows: int, cols: int, name: str = "board") -> NDArray[np.int64]:
    """A given board as rows*cols int64 values in row order; shape and type checked."""
    grid = f"{name} must be a {rows}x{cols} grid of ints"
    if isinstance(board, str | bytes):
        raise TypeError(f"{grid}, not {_type_name(board)}")
    try:
        array = np.asarray(board)
    except ValueError as e:  # ragged rows
        raise ValueError(f"{grid}: {e}") from None
    if array.dtype == object or array.ndim != 2 or array.shape != (rows, cols):
        shape = "x".join(map(str, array.shape)) if array.dtype != object else "ragged"
        raise ValueError(f"{grid}, got shape {shape}")
    if array.dtype.kind not in "iu":
        raise TypeError(f"{name} values must be ints, not {array.dtype}")
    if array.dtype.kind == "u" and array.size and int(array.max()) >= 2**63:
        raise ValueError(f"{name} values must be 0 to {rows * cols - 1}")
    return np.ascontiguousarray(array.reshape(-1), dtype=np.int64)


def check_options(options: dict[str, Any] | None, allowed: tuple[str, ...]) -> dict[str, Any]:
    if options is None:
        return {}
    if not isinstance(options, dict):
        raise TypeError(f"options must be a dict, not {_type_name(options)}")
    unknown = sorted(set(options) - set(allowed))
    if unknown:
        raise ValueError(f"unknown reset option {unknown[0]!r}; known: {', '.join(allowed)}")
    return options
