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


class Settings:
    """Checked constructor options, shared by both environments."""

    def __init__(
        self,
        side: object,
        reward: object,
        observation: object,
        max_episode_steps: object,
        scramble: object,
    ) -> None:
        self.side = check_int(side, "side", _native.MIN_SIDE, _native.MAX_SIDE)
        self.reward_kind = check_choice(reward, "reward", REWARDS)
        self.reward: str = reward  # type: ignore[assignment]
        self.obs_kind = check_choice(observation, "observation", OBSERVATIONS)
        self.observation: str = observation  # type: ignore[assignment]
        self.max_episode_steps = (
            int(_native.default_max_steps(self.side))
            if max_episode_steps is None
            else check_int(max_episode_steps, "max_episode_steps", 1, _native.MAX_EPISODE_STEPS)
        )
        self.scramble = (
            0 if scramble is None else check_int(scramble, "scramble", 1, _native.MAX_SCRAMBLE)
        )
        n = self.side * self.side
        self.cells = n
        if self.obs_kind == 0:
            self.obs_shape: tuple[int, ...] = (self.side, self.side)
            self.space: spaces.Box = spaces.Box(0, n - 1, self.obs_shape, np.uint8)
        else:
            self.obs_shape = (self.side, self.side, n)
            self.space = spaces.Box(0, 1, self.obs_shape, np.uint8)

    def batch(self, num_envs: int, autoreset: bool) -> _native.Batch:
        return _native.Batch(
            self.side,
            num_envs,
            self.reward_kind,
            self.obs_kind,
            self.max_episode_steps,
            self.scramble,
            autoreset,
        )


def draw_seed(rng: np.random.Generator) -> int:
    """The native generator's seed, drawn from a Gymnasium random generator."""
    return int(rng.integers(0, 2**63))


def board_values(board: object, side: int) -> NDArray[np.int64]:
    """A given start board as side*side int64 values in row order; shape and type checked."""
    if isinstance(board, str | bytes):
        raise TypeError(f"board must be a {side}x{side} grid of ints, not {_type_name(board)}")
    try:
        array = np.asarray(board)
    except ValueError as e:  # ragged rows
        raise ValueError(f"board must be a {side}x{side} grid of ints: {e}") from None
    if array.dtype == object or array.ndim != 2 or array.shape != (side, side):
        shape = "x".join(map(str, array.shape)) if array.dtype != object else "ragged"
        raise ValueError(f"board must be a {side}x{side} grid of ints, got shape {shape}")
    if array.dtype.kind not in "iu":
        raise TypeError(f"board values must be ints, not {array.dtype}")
    if array.dtype.kind == "u" and array.size and int(array.max()) >= 2**63:
        raise ValueError(f"board values must be 0 to {side * side - 1}")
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
