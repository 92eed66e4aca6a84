"""SlidingPuzzleEnv: one sliding-tile puzzle as a Gymnasium environment, stepped natively."""

from __future__ import annotations

import sys
from types import FrameType
from typing import Any, Literal, SupportsFloat, cast

import gymnasium as gym
import numpy as np
from gymnasium import spaces
from gymnasium.envs import registration
from gymnasium.envs.registration import EnvSpec
from numpy.typing import ArrayLike, NDArray

from korvane_gym import _native, _render
from korvane_gym._common import (
    Settings,
    board_values,
    check_options,
    check_render_mode,
    draw_seed,
    goal_board,
)

_step = _native.step
_MAKE = registration.make.__code__


def _limit_given_to_make() -> int | None:
    """The step limit of the TimeLimit wrapper that gymnasium.make is about to put over the
    environment, when make is what is setting its EnvSpec now; None otherwise, and when make adds
    no limit. (make keeps its max_episode_steps for that wrapper and never passes it to the
    environment, so this is the one place the environment can learn it.)"""
    frame: FrameType | None = sys._getframe(2)  # the caller of the EnvSpec setter that calls this
    for _ in range(3):
        if frame is None:
            return None
        if frame.f_code is _MAKE:
            break
        frame = frame.f_back
    else:
        return None
    given = frame.f_locals.get("max_episode_steps")
    if given is None:  # the registered limit, if the id has one
        given = getattr(frame.f_locals.get("env_spec"), "max_episode_steps", None)
    return given if isinstance(given, int) and given > 0 else None  # -1: no wrapper


class SlidingPuzzleEnv(gym.Env[NDArray[np.uint8], np.int64]):
    """The sliding-tile puzzle under korvane's rules, on a square of a given side (2 to 16) or a
    board of any ``shape=(rows, cols)`` (1 to 16 each, 2 cells or more); neither: side 4.

    Observation: the board, an ``(rows, cols)`` uint8 array, 0 the blank (``observation=
    "onehot"``: ``(rows, cols, rows*cols)`` with ``obs[r, c, v] == 1`` when cell (r, c) holds v).
    Actions: ``Discrete(4)``, 0 ``U``, 1 ``D``, 2 ``L``, 3 ``R``, naming where the blank goes;
    ``info["action_mask"]`` tells which of them move a tile. A move off the board leaves the
    board as it is and costs a step like any other.

    Goal: ``goal="blank-last"`` (the default: 1 to n-1 in row order, the blank last),
    ``"blank-first"`` (the blank, then 1 to n-1), or a board of the shape.

    Reward: -1 per step, 0 for the step that reaches the goal (``terminated``).
    ``reward="manhattan"`` adds the drop of the Manhattan distance to the goal (+1 or -1 a
    move), a potential-based shaping that keeps the best policies. ``truncated`` once
    ``max_episode_steps`` steps pass unsolved (default 50 up to 4 cells, 200 up to 9 cells,
    25 per cell above: 400 at 4x4).

    Start boards: uniform over the boards that reach the goal other than the goal, or
    ``scramble=k`` random moves of the blank from the goal (never undoing the last one), or
    ``reset(options={"board": b})`` for a given board that reaches it.

    Stepping on after an episode ended is allowed (the board moves on from where it is);
    Gymnasium leaves it undefined, so a reset is the usual next call.
    """

    metadata: dict[str, Any] = {"render_modes": ["ansi", "rgb_array"], "render_fps": 4}

    def __init__(
        self,
        side: int | None = None,
        *,
        shape: tuple[int, int] | None = None,
        goal: str | ArrayLike = "blank-last",
        reward: Literal["step", "manhattan"] = "step",
        observation: Literal["board", "onehot"] = "board",
        max_episode_steps: int | None = None,
        scramble: int | None = None,
        render_mode: str | None = None,
    ) -> None:
        self._build(Settings(side, reward, observation, max_episode_steps, scramble, shape, goal))
        self.render_mode = check_render_mode(render_mode)
        self.action_space: spaces.Discrete = spaces.Discrete(4)

    def _build(self, settings: Settings) -> None:
        self._settings = settings
        self.shape = (settings.rows, settings.cols)
        self.side = settings.rows if settings.square else None
        self.max_episode_steps = settings.max_episode_steps
        self.observation_space = cast("spaces.Space[NDArray[np.uint8]]", settings.space)
        self._batch = settings.batch(1, autoreset=False)
        self._seeded = False
        self._bind()

    _spec: EnvSpec | None = None

    @property
    def spec(self) -> EnvSpec | None:
        """The environment's EnvSpec, set by gymnasium.make. The limit given to make (as
        ``max_episode_steps=n``) becomes the environment's own as make sets it, so that it, not
        the default, ends episodes."""
        return self._spec

    @spec.setter
    def spec(self, value: EnvSpec | None) -> None:
        self._spec = value
        limit = _limit_given_to_make()
        if limit is not None and limit != self.max_episode_steps:
            self._build(self._settings.with_limit(limit))

    def _bind(self) -> None:
        # Views of the native buffers; step and reset hand out copies of them.
        self._obs = self._batch.observations()[0].reshape(self._settings.obs_shape)
        self._mask = self._batch.masks()[0]
        self._cells: NDArray[np.uint8] = self._batch.cells()[0]
        self._goal_cells = goal_board(self._batch, self.shape).reshape(-1)
        self._stepper = _native.Stepper(self._batch)

    def reset(
        self, *, seed: int | None = None, options: dict[str, Any] | None = None
    ) -> tuple[NDArray[np.uint8], dict[str, Any]]:
        """A new episode. The start board comes from a native generator seeded from
        ``self.np_random`` at a seeded reset (and at the first), so the same seed gives the same
        episodes; ``options={"board": b}`` starts from b instead (ValueError if it cannot reach
        the goal)."""
        super().reset(seed=seed)
        opts = check_options(options, ("board",))
        if seed is not None or not self._seeded:
            self._batch.seed(0, draw_seed(self.np_random))
            self._seeded = True
        board = opts.get("board")
        if board is not None:
            self._batch.set_board(0, board_values(board, *self.shape))
        else:
            self._batch.reset(0)
        return self._obs.copy(), {"action_mask": self._mask.copy()}

    def step(
        self, action: np.int64 | int
    ) -> tuple[NDArray[np.uint8], SupportsFloat, bool, bool, dict[str, Any]]:
        return _step(self._stepper, action)

    @property
    def board(self) -> NDArray[np.uint8]:
        """A copy of the current board, ``(rows, cols)``, whatever the observation kind."""
        return self._cells.reshape(self.shape).copy()

    @property
    def goal(self) -> NDArray[np.uint8]:
        """The goal board, ``(rows, cols)``."""
        return goal_board(self._batch, self.shape)

    @property
    def distance(self) -> int:
        """The Manhattan distance of the current board to the goal (0 when solved)."""
        return self._batch.distance(0)

    def render(self) -> str | NDArray[np.uint8] | None:
        if self.render_mode == "ansi":
            return _render.ansi(self._cells, self.shape)
        if self.render_mode == "rgb_array":
            return _render.rgb(self._cells, self.shape, self._goal_cells)
        return None

    def __getstate__(self) -> dict[str, Any]:
        state = self.__dict__.copy()
        for view in ("_obs", "_mask", "_cells", "_goal_cells", "_stepper"):
            del state[view]
        return state

    def __setstate__(self, state: dict[str, Any]) -> None:
        if "shape" not in state:  # pickled before shapes: a square
            state["shape"] = (state["side"], state["side"])
        self.__dict__.update(state)
        self._bind()
