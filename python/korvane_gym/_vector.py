"""SlidingPuzzleVectorEnv: many puzzles stepped in one native call, Gymnasium's VectorEnv API."""

from __future__ import annotations

from typing import Any, Literal

import numpy as np
from gymnasium import spaces
from gymnasium.utils import seeding
from gymnasium.vector import AutoresetMode, VectorEnv
from gymnasium.vector.utils import batch_space
from numpy.typing import ArrayLike, NDArray

from korvane_gym import _render
from korvane_gym._common import (
    Settings,
    check_int,
    check_options,
    check_render_mode,
    draw_seed,
    goal_board,
)


class SlidingPuzzleVectorEnv(VectorEnv[NDArray[np.uint8], NDArray[np.int64], NDArray[Any]]):
    """``num_envs`` SlidingPuzzleEnv's stepped together natively, the GIL released.

    Same rules, options (``side=`` or ``shape=``, ``goal=``) and start boards as
    SlidingPuzzleEnv; sub-environment i reset with seed
    S + i is the single environment reset with that seed (a list gives each its own seed).
    Autoreset is Gymnasium's NEXT_STEP mode: a sub-environment that terminated or truncated
    starts a new episode on its next step, whose action is ignored and whose reward is 0.
    Infos: ``action_mask`` (num_envs x 4) with its ``_action_mask``.

    ``copy=True`` (the default, as in Gymnasium's vector envs) returns new arrays from every
    call; ``copy=False`` returns the native buffers themselves, rewritten by the next call.
    """

    metadata: dict[str, Any] = {
        "render_modes": ["ansi", "rgb_array"],
        "render_fps": 4,
        "autoreset_mode": AutoresetMode.NEXT_STEP,
    }

    def __init__(
        self,
        num_envs: int,
        side: int | None = None,
        *,
        shape: tuple[int, int] | None = None,
        goal: str | ArrayLike = "blank-last",
        reward: Literal["step", "manhattan"] = "step",
        observation: Literal["board", "onehot"] = "board",
        max_episode_steps: int | None = None,
        scramble: int | None = None,
        render_mode: str | None = None,
        copy: bool = True,
    ) -> None:
        self.num_envs = check_int(num_envs, "num_envs", 1)
        self._settings = Settings(
            side, reward, observation, max_episode_steps, scramble, shape, goal
        )
        self.shape = (self._settings.rows, self._settings.cols)
        self.side = self._settings.rows if self._settings.square else None
        self.max_episode_steps = self._settings.max_episode_steps
        self.render_mode = check_render_mode(render_mode)
        self.copy = bool(copy)
        # The native batch first: it refuses a batch too large up front, before the spaces (which
        # take several times its buffers) are made.
        self._batch = self._settings.batch(self.num_envs, autoreset=True)
        self.single_observation_space = self._settings.space
        self.single_action_space: spaces.Discrete = spaces.Discrete(4)
        self.observation_space = batch_space(self.single_observation_space, self.num_envs)
        self.action_space = batch_space(self.single_action_space, self.num_envs)
        self._seeded = False
        self._bind()

    def _bind(self) -> None:
        b = self._batch
        self._obs = b.observations().reshape((self.num_envs, *self._settings.obs_shape))
        self._rewards = b.rewards()
        self._terminations = b.terminations()
        self._truncations = b.truncations()
        self._masks = b.masks()
        self._cells = b.cells()
        self._goal_cells = goal_board(b, self.shape).reshape(-1)
        self._has_mask = np.ones(self.num_envs, dtype=np.bool_)

    def _infos(self) -> dict[str, Any]:
        if self.copy:
            return {"action_mask": self._masks.copy(), "_action_mask": self._has_mask.copy()}
        return {"action_mask": self._masks, "_action_mask": self._has_mask}

    def reset(
        self, *, seed: int | list[int | None] | None = None, options: dict[str, Any] | None = None
    ) -> tuple[NDArray[np.uint8], dict[str, Any]]:
        """New episodes in every sub-environment; see the class for the seeds."""
        check_options(options, ())
        if isinstance(seed, list):
            if len(seed) != self.num_envs:
                raise ValueError(f"seed list must hold {self.num_envs} seeds, got {len(seed)}")
            seeds = seed
        elif seed is not None:
            check_int(seed, "seed", 0)
            seeds = [seed + i for i in range(self.num_envs)]
        else:
            seeds = [None] * self.num_envs
        super().reset(seed=seed if isinstance(seed, int) else None)
        for i, s in enumerate(seeds):
            if s is not None:
                self._batch.seed(i, draw_seed(seeding.np_random(s)[0]))
            elif not self._seeded:
                self._batch.seed(i, draw_seed(self.np_random))
        self._seeded = True
        self._batch.reset_all()
        return (self._obs.copy() if self.copy else self._obs), self._infos()

    def step(
        self, actions: NDArray[np.int64]
    ) -> tuple[
        NDArray[np.uint8],
        NDArray[np.float64],
        NDArray[np.bool_],
        NDArray[np.bool_],
        dict[str, Any],
    ]:
        a = np.asarray(actions)
        if a.dtype.kind not in "iu":
            raise TypeError(f"actions must be ints, not {a.dtype}")
        if a.shape != (self.num_envs,):
            raise ValueError(f"actions must have shape ({self.num_envs},), got {a.shape}")
        # Unsigned actions stay unsigned, so that a value past 2**63 is reported as it is.
        dtype = np.uint64 if a.dtype.kind == "u" else np.int64
        if a.dtype != dtype or not a.flags.c_contiguous:
            a = np.ascontiguousarray(a, dtype=dtype)
        self._batch.step(a)
        if self.copy:
            return (
                self._obs.copy(),
                self._rewards.copy(),
                self._terminations.copy(),
                self._truncations.copy(),
                self._infos(),
            )
        return self._obs, self._rewards, self._terminations, self._truncations, self._infos()

    def render(self) -> tuple[Any, ...] | None:
        if self.render_mode == "ansi":
            return tuple(_render.ansi(c, self.shape) for c in self._cells)
        if self.render_mode == "rgb_array":
            return tuple(_render.rgb(c, self.shape, self._goal_cells) for c in self._cells)
        return None

    def __getstate__(self) -> dict[str, Any]:
        state = self.__dict__.copy()
        for view in (
            "_obs",
            "_rewards",
            "_terminations",
            "_truncations",
            "_masks",
            "_cells",
            "_goal_cells",
        ):
            del state[view]
        return state

    def __setstate__(self, state: dict[str, Any]) -> None:
        if "shape" not in state:  # pickled before shapes: a square
            state["shape"] = (state["side"], state["side"])
        self.__dict__.update(state)
        self._bind()
