"""Gymnasium environments on korvane's rules, stepped natively, and labelled positions.

    >>> import gymnasium as gym, korvane_gym
    >>> env = gym.make("korvane_gym/SlidingPuzzle-v0", side=3)
    >>> obs, info = env.reset(seed=1)

``korvane_gym.SlidingPuzzleEnv`` is the environment itself, ``SlidingPuzzleVectorEnv`` many of
them in one native call, and ``korvane_gym.datasets`` makes boards labelled with their optimal
distances. Importing korvane_gym registers ``korvane_gym/SlidingPuzzle-v0``; the id
``"korvane_gym:SlidingPuzzle-v0"`` imports it on the way.
"""

from __future__ import annotations

import gymnasium

from korvane_gym._common import ACTIONS
from korvane_gym._env import SlidingPuzzleEnv
from korvane_gym._vector import SlidingPuzzleVectorEnv

__all__ = ["ACTIONS", "ENV_ID", "SlidingPuzzleEnv", "SlidingPuzzleVectorEnv"]

ENV_ID = "korvane_gym/SlidingPuzzle-v0"
"""The registered id; gymnasium.make(ENV_ID, side=4) makes the environment."""

# "korvane_gym:SlidingPuzzle-v0" makes Gymnasium import this module and then look up the part
# after the colon, so the id is registered without the namespace as well.
for _id in (ENV_ID, "SlidingPuzzle-v0"):
    if _id not in gymnasium.registry:
        gymnasium.register(
            id=_id,
            entry_point="korvane_gym._env:SlidingPuzzleEnv",
            vector_entry_point="korvane_gym._vector:SlidingPuzzleVectorEnv",
        )
del _id
