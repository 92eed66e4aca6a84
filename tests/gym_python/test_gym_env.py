"""SlidingPuzzleEnv: Gymnasium's checker, the rules against a model, seeding, options, rendering,
copies."""

from __future__ import annotations

import contextlib
import copy
import os
import pickle
import subprocess
import sys
import textwrap
from collections import Counter
from typing import Any

import gymnasium as gym
import korvane_gym
import numpy as np
import pytest
from gymnasium.utils.env_checker import check_env
from puzzle_model import distances, flat, goal, manhattan, neighbours

ENV_ID = "korvane_gym/SlidingPuzzle-v0"


@pytest.mark.parametrize(
    "kwargs",
    [
        {"side": 2},
        {"side": 3, "observation": "onehot"},
        {"side": 4, "reward": "manhattan", "scramble": 10},
        {"side": 3, "render_mode": "ansi"},
        {"side": 5, "render_mode": "rgb_array", "max_episode_steps": 7},
    ],
)
def test_passes_gymnasium_env_checker(kwargs: dict[str, Any]) -> None:
    # pyproject turns every warning into an error, so a checker warning fails the test too.
    check_env(gym.make(ENV_ID, **kwargs).unwrapped)


def test_ids_and_vector_entry_point() -> None:
    assert isinstance(gym.make(ENV_ID, side=3).unwrapped, korvane_gym.SlidingPuzzleEnv)
    vec = gym.make_vec(ENV_ID, num_envs=3, vectorization_mode="vector_entry_point", side=2)
    assert isinstance(vec, korvane_gym.SlidingPuzzleVectorEnv) and vec.num_envs == 3
    long = gym.make_vec(
        ENV_ID, num_envs=2, vectorization_mode="vector_entry_point", side=2, max_episode_steps=10**6
    )
    assert long.max_episode_steps == 10**6  # type: ignore[attr-defined]
    # "module:id" imports the module first: in a fresh interpreter, nothing imported before.
    code = (
        "import gymnasium as gym; e = gym.make('korvane_gym:SlidingPuzzle-v0', side=3);"
        "print(type(e.unwrapped).__name__, e.reset(seed=1)[0].shape)"
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout.split() == ["SlidingPuzzleEnv", "(3,", "3)"]


def step_model(board: tuple[int, ...], side: int, action: int) -> tuple[int, ...]:
    """The board after an action: the neighbour it names, or the board itself off the edge."""
    return dict(neighbours(board, side)).get(action, board)


@pytest.mark.parametrize("side", [2, 3, 4])
@pytest.mark.parametrize("reward", ["step", "manhattan"])
def test_random_walk_follows_the_rules(side: int, reward: str) -> None:
    env = korvane_gym.SlidingPuzzleEnv(side, reward=reward, max_episode_steps=10**6)  # type: ignore[arg-type]
    obs, info = env.reset(seed=side)
    board = tuple(obs.ravel().tolist())
    rng = np.random.default_rng(0)
    kept: list[tuple[Any, tuple[int, ...], Any, list[bool]]] = []
    for _ in range(600):
        moves = dict(neighbours(board, side))
        assert info["action_mask"].tolist() == [a in moves for a in range(4)]
        action = int(rng.integers(4))
        obs, r, terminated, truncated, info = env.step(action)
        after = step_model(board, side, action)
        solved = after == flat(goal(side))
        expected = (0.0 if solved else -1.0) + (
            manhattan(board, side) - manhattan(after, side) if reward == "manhattan" else 0
        )
        assert tuple(obs.ravel().tolist()) == after
        assert (r, terminated, truncated) == (expected, solved, False)
        assert type(r) is float and obs.dtype == np.uint8 and obs.shape == (side, side)
        assert env.distance == manhattan(after, side)
        kept.append(
            (
                obs,
                after,
                info["action_mask"],
                [a in dict(neighbours(after, side)) for a in range(4)],
            )
        )
        board = after
        if solved:
            obs, info = env.reset()
            board = tuple(obs.ravel().tolist())
    # Every array handed out is its own: later steps never wrote into an earlier one.
    for obs, after, mask, legal in kept:
        assert tuple(obs.ravel().tolist()) == after and mask.tolist() == legal


@pytest.mark.parametrize(
    ("board", "action", "after", "reward", "terminated"),
    [
        ([[1, 2], [0, 3]], 3, [[1, 2], [3, 0]], 0.0, True),  # the solving move
        ([[1, 2], [0, 3]], 0, [[0, 2], [1, 3]], -1.0, False),
        ([[1, 2], [0, 3]], 1, [[1, 2], [0, 3]], -1.0, False),  # off the board: a step all the same
        ([[1, 2], [0, 3]], 2, [[1, 2], [0, 3]], -1.0, False),
    ],
)
def test_single_moves(
    board: list[list[int]], action: int, after: list[list[int]], reward: float, terminated: bool
) -> None:
    env = korvane_gym.SlidingPuzzleEnv(2)
    env.reset(seed=0, options={"board": board})
    obs, r, term, trunc, _ = env.step(np.int64(action))
    assert (obs.tolist(), r, term, trunc) == (after, reward, terminated, False)


def test_truncation_counts_every_step() -> None:
    env = korvane_gym.SlidingPuzzleEnv(3, max_episode_steps=3)
    env.reset(seed=0, options={"board": [[1, 2, 3], [4, 5, 6], [0, 7, 8]]})
    flags = [env.step(1)[2:4] for _ in range(3)]  # D from the bottom row: off the board
    assert flags == [(False, False), (False, False), (False, True)]
    env.reset(options={"board": [[1, 2, 3], [4, 5, 6], [7, 0, 8]]})
    assert [env.step(1)[3] for _ in range(2)] == [False, False]
    assert env.step(3)[2:4] == (True, False)  # solved on the last allowed step: terminated only
    assert [korvane_gym.SlidingPuzzleEnv(s).max_episode_steps for s in (2, 3, 4, 5)] == [
        50,
        200,
        400,
        625,
    ]


LIMITS = {
    "make, a longer limit": (lambda: gym.make(ENV_ID, side=2, max_episode_steps=10**6), None),
    "make, a shorter limit": (lambda: gym.make(ENV_ID, side=2, max_episode_steps=3), 3),
    "make, no limit given": (lambda: gym.make(ENV_ID, side=2), 50),
    "make, no TimeLimit": (lambda: gym.make(ENV_ID, side=2, max_episode_steps=-1), 50),
    "class, a longer limit": (
        lambda: korvane_gym.SlidingPuzzleEnv(2, max_episode_steps=10**6),
        None,
    ),
    "class, a shorter limit": (lambda: korvane_gym.SlidingPuzzleEnv(2, max_episode_steps=3), 3),
    "class, no limit given": (lambda: korvane_gym.SlidingPuzzleEnv(2), 50),
}


@pytest.mark.parametrize(("make", "truncated_at"), LIMITS.values(), ids=LIMITS.keys())
def test_the_limit_asked_for_ends_episodes(make: Any, truncated_at: int | None) -> None:
    env = make()
    env.reset(seed=0, options={"board": [[1, 2], [0, 3]]})
    truncated = [env.step(1)[3] for _ in range(120)]  # D off the bottom row: never solved
    assert (truncated.index(True) + 1 if any(truncated) else None) == truncated_at
    assert env.unwrapped.max_episode_steps == (truncated_at or 10**6)


def boards_after_resets(env: korvane_gym.SlidingPuzzleEnv, seed: int, resets: int) -> list[Any]:
    first = env.reset(seed=seed)[0].tolist()
    return [first] + [env.reset()[0].tolist() for _ in range(resets)]


@pytest.mark.parametrize("kwargs", [{}, {"scramble": 6}, {"observation": "onehot"}])
def test_seeding_reproduces_episodes(kwargs: dict[str, Any]) -> None:
    a, b = korvane_gym.SlidingPuzzleEnv(3, **kwargs), korvane_gym.SlidingPuzzleEnv(3, **kwargs)
    b.reset(seed=99)
    b.step(0)
    assert boards_after_resets(a, 7, 5) == boards_after_resets(b, 7, 5)
    assert boards_after_resets(a, 7, 5) != boards_after_resets(a, 8, 5)


def test_start_boards_are_uniform_over_solvable_non_goal_boards() -> None:
    env = korvane_gym.SlidingPuzzleEnv(2)
    env.reset(seed=1)
    counts = Counter(tuple(env.reset()[0].ravel().tolist()) for _ in range(11000))
    solvable = set(distances(2)) - {flat(goal(2))}
    assert set(counts) == solvable and len(solvable) == 11
    assert all(850 < c < 1150 for c in counts.values()), counts  # about 1000 each, >5 sigma


@pytest.mark.parametrize("k", [1, 2, 5])
def test_scramble_is_a_walk_from_the_goal(k: int) -> None:
    env = korvane_gym.SlidingPuzzleEnv(4, scramble=k)
    env.reset(seed=3)
    for _ in range(50):
        board = tuple(env.reset()[0].ravel().tolist())
        assert board != flat(goal(4)) and manhattan(board, 4) <= k + 1
        if k == 1:
            assert board in dict((b, a) for a, b in neighbours(flat(goal(4)), 4))


@pytest.mark.parametrize(
    ("board", "error", "match"),
    [
        ([[1, 2], [3]], ValueError, "2x2 grid"),
        ([[1, 2, 3], [4, 5, 6], [7, 8, 0]], ValueError, "got shape 3x3"),
        ([1, 2, 3, 0], ValueError, "got shape 4"),
        ([[1.0, 2.0], [3.0, 0.0]], TypeError, "values must be ints"),
        ("1230", TypeError, "grid of ints"),
        ([[1, 2], [3, 4]], ValueError, r"cell \(1, 1\) holds 4"),
        ([[1, 1], [3, 0]], ValueError, r"tile 1 appears twice, at \(0, 0\) and \(0, 1\)"),
        ([[2, 1], [3, 0]], ValueError, "cannot be solved"),
        (np.array([[1, 2], [3, -1]]), ValueError, "holds -1"),
    ],
)
def test_board_option_refuses_bad_boards(board: object, error: type[Exception], match: str) -> None:
    env = korvane_gym.SlidingPuzzleEnv(2)
    env.reset(seed=0)
    before = env.board.tolist()
    with pytest.raises(error, match=match):
        env.reset(options={"board": board})
    assert env.board.tolist() == before


def test_board_option_accepts_arrays_and_the_goal() -> None:
    env = korvane_gym.SlidingPuzzleEnv(3, observation="onehot")
    board = np.array([[8, 1, 3], [4, 0, 2], [7, 6, 5]], dtype=np.int32)
    obs, info = env.reset(options={"board": board})
    assert obs.shape == (3, 3, 9) and (obs.argmax(axis=2) == board).all() and obs.sum() == 9
    assert env.board.tolist() == board.tolist() and info["action_mask"].all()
    env.reset(options={"board": [[1, 2, 3], [4, 5, 6], [7, 8, 0]]})
    assert env.distance == 0


@pytest.mark.parametrize(
    ("kwargs", "error", "match"),
    [
        ({"side": 1}, ValueError, "side must be 2 to 16"),
        ({"side": 17}, ValueError, "side must be 2 to 16"),
        ({"side": 3.0}, TypeError, "side must be an int"),
        ({"reward": "dense"}, ValueError, "reward must be one of"),
        ({"observation": "image"}, ValueError, "observation must be one of"),
        ({"max_episode_steps": 0}, ValueError, "max_episode_steps must be"),
        ({"scramble": 0}, ValueError, "scramble must be 1 to 100000"),
        ({"scramble": 100_001}, ValueError, "scramble must be 1 to 100000"),
        ({"render_mode": "human"}, ValueError, "render_mode must be"),
    ],
)
def test_constructor_refuses_bad_options(
    kwargs: dict[str, Any], error: type[Exception], match: str
) -> None:
    with pytest.raises(error, match=match):
        korvane_gym.SlidingPuzzleEnv(**kwargs)


def test_limits_are_the_native_ones() -> None:
    from korvane_gym import _native

    limits = (_native.MIN_SIDE, _native.MAX_SIDE, _native.MAX_SCRAMBLE, _native.MAX_EPISODE_STEPS)
    assert limits == (2, 16, 100_000, 2**32 - 1)
    for side in (_native.MIN_SIDE, _native.MAX_SIDE):
        korvane_gym.SlidingPuzzleEnv(side, scramble=_native.MAX_SCRAMBLE)
    korvane_gym.SlidingPuzzleEnv(3, max_episode_steps=_native.MAX_EPISODE_STEPS)


@pytest.mark.parametrize(
    ("kwargs", "native_args"),
    [
        ({"side": 17}, (17, 17, 1, 0, 0, 10, 0, False)),
        ({"side": 1}, (1, 1, 1, 0, 0, 10, 0, False)),
        ({"shape": (17, 3)}, (17, 3, 1, 0, 0, 10, 0, False)),
        ({"shape": (3, 0)}, (3, 0, 1, 0, 0, 10, 0, False)),
        ({"shape": (1, 1)}, (1, 1, 1, 0, 0, 10, 0, False)),
        ({"max_episode_steps": 2**32}, (4, 4, 1, 0, 0, 2**32, 0, False)),
        ({"scramble": 100_001}, (4, 4, 1, 0, 0, 10, 100_001, False)),
    ],
)
def test_package_and_native_refuse_in_the_same_words(
    kwargs: dict[str, Any], native_args: tuple[Any, ...]
) -> None:
    from korvane_gym import _native

    with pytest.raises(ValueError) as mine:
        korvane_gym.SlidingPuzzleEnv(**kwargs)
    with pytest.raises(ValueError) as native:
        _native.Batch(*native_args, np.empty(0, dtype=np.int64))
    assert str(mine.value) == str(native.value)


@pytest.mark.parametrize(
    ("action", "error"),
    [
        (4, ValueError),
        (-1, ValueError),
        (2**70, ValueError),
        (1.0, TypeError),
        ("U", TypeError),
        (None, TypeError),
    ],
)
def test_step_refuses_bad_actions(action: object, error: type[Exception]) -> None:
    env = korvane_gym.SlidingPuzzleEnv(3)
    env.reset(seed=0)
    before = env.board.tolist()
    with pytest.raises(error, match="action must be"):
        env.step(action)  # type: ignore[arg-type]
    assert env.board.tolist() == before


def test_reset_refuses_unknown_options() -> None:
    env = korvane_gym.SlidingPuzzleEnv(3)
    with pytest.raises(ValueError, match="unknown reset option 'start'"):
        env.reset(options={"start": 1})


def test_render_outputs() -> None:
    env = korvane_gym.SlidingPuzzleEnv(3, render_mode="ansi")
    env.reset(options={"board": [[8, 1, 3], [4, 0, 2], [7, 6, 5]]})
    assert env.render() == "8 1 3\n4 . 2\n7 6 5\n"
    wide = korvane_gym.SlidingPuzzleEnv(4, render_mode="ansi")
    wide.reset(options={"board": [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12], [13, 14, 0, 15]]})
    assert wide.render().splitlines()[-1] == "13 14  . 15"  # type: ignore[union-attr]

    image_env = korvane_gym.SlidingPuzzleEnv(3, render_mode="rgb_array")
    image_env.reset(options={"board": [[8, 1, 3], [4, 0, 2], [7, 6, 5]]})
    image = image_env.render()
    assert isinstance(image, np.ndarray)
    assert image.shape == (120, 120, 3) and image.dtype == np.uint8

    def cell(r: int, c: int) -> Any:
        return image[r * 40 : (r + 1) * 40, c * 40 : (c + 1) * 40]

    assert len(np.unique(cell(1, 1).reshape(-1, 3), axis=0)) == 1  # the blank: background only
    # Every tile carries ink, and different numbers draw different pictures.
    tiles = [cell(r, c) for r in range(3) for c in range(3) if (r, c) != (1, 1)]
    assert all(t.min() < 60 for t in tiles)
    ink = [tuple((t < 60).all(axis=2).ravel()) for t in tiles]
    assert len(set(ink)) == 8
    assert korvane_gym.SlidingPuzzleEnv(3).render() is None


@pytest.mark.parametrize("how", ["deepcopy", "pickle"])
def test_copies_continue_identically(how: str) -> None:
    env = korvane_gym.SlidingPuzzleEnv(3, reward="manhattan", max_episode_steps=20)
    env.reset(seed=5)
    for a in (0, 2, 1):
        env.step(a)
    twin = copy.deepcopy(env) if how == "deepcopy" else pickle.loads(pickle.dumps(env))
    rng = np.random.default_rng(1)
    for _ in range(60):
        a = int(rng.integers(4))
        x, y = env.step(a), twin.step(a)
        assert x[0].tolist() == y[0].tolist() and x[1:4] == y[1:4]
        assert x[4]["action_mask"].tolist() == y[4]["action_mask"].tolist()
        if x[2] or x[3]:
            assert env.reset()[0].tolist() == twin.reset()[0].tolist()
    # The copy owns its state: stepping it leaves the original alone.
    before = env.board.tolist()
    twin.step(0)
    twin.step(2)
    assert env.board.tolist() == before


# What Python can do to the arrays a step handed out: obs.base is the stepper's pool of rows,
# obs.base.base the memoryview numpy keeps over the pool's memory.
TAMPERING = {
    "resize the pool": lambda obs: obs.base.resize((1, *obs.shape), refcheck=False),
    "release the memoryview under the pool": lambda obs: obs.base.base.release(),
    "overwrite the whole pool": lambda obs: obs.base.fill(255),
}


@pytest.mark.parametrize("tamper", TAMPERING.values(), ids=TAMPERING.keys())
def test_steps_stay_right_whatever_python_does_to_their_arrays(tamper: Any) -> None:
    env = korvane_gym.SlidingPuzzleEnv(3, max_episode_steps=10**6)
    env.reset(seed=4)
    obs = env.step(0)[0]
    with contextlib.suppress(ValueError, AttributeError):
        tamper(obs)
    rng = np.random.default_rng(4)
    for _ in range(600):  # more steps than a pool has rows: new pools are made on the way
        obs, _, terminated, _, info = env.step(int(rng.integers(4)))
        board = tuple(env.board.ravel().tolist())
        assert tuple(obs.ravel().tolist()) == board
        assert info["action_mask"].tolist() == [a in dict(neighbours(board, 3)) for a in range(4)]
        if terminated:
            env.reset()


def test_the_pools_cannot_be_resized() -> None:
    env = korvane_gym.SlidingPuzzleEnv(3)
    env.reset(seed=0)
    obs, _, _, _, info = env.step(0)
    for pool in (obs.base, info["action_mask"].base):
        with pytest.raises(ValueError, match="does not own its data"):
            pool.resize(10, refcheck=False)


@pytest.mark.parametrize("vector", [False, True], ids=["single", "vector"])
def test_the_live_boards_are_read_only(vector: bool) -> None:
    env: Any = (
        korvane_gym.SlidingPuzzleVectorEnv(2, side=3) if vector else korvane_gym.SlidingPuzzleEnv(3)
    )
    env.reset(seed=0)
    cells = env._batch.cells()
    with pytest.raises(ValueError, match="read-only"):
        cells[0, 0] = 200  # the next step would look 200 up in its tables
    with pytest.raises(ValueError, match="WRITEABLE"):
        cells.flags.writeable = True


def test_a_stepper_needs_a_ready_batch_of_one() -> None:
    from korvane_gym import _native

    with pytest.raises(ValueError, match="^a Stepper steps a batch of one$"):
        _native.Stepper(_native.Batch(3, 3, 2, 0, 0, 10, 0, False, np.empty(0, dtype=np.int64)))
    with pytest.raises(RuntimeError, match="^the environment state is not initialised$"):
        _native.Stepper(_native.Batch.__new__(_native.Batch))


@pytest.mark.skipif(
    os.environ.get("KORVANE_SANITIZED") == "1", reason="ASan reserves more address space"
)
def test_a_pool_that_does_not_fit_raises_memory_error() -> None:
    # The address space is capped just above what the process uses, so the next pool (256 one-hot
    # 16x16 observations, 16 MiB) cannot be allocated; the step says so as MemoryError.
    code = textwrap.dedent(
        """
        import resource, korvane_gym
        env = korvane_gym.SlidingPuzzleEnv(16, observation="onehot", max_episode_steps=10**6)
        env.reset(seed=0)
        env.step(0)
        with open("/proc/self/statm") as f:
            used = int(f.read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (used + (8 << 20), resource.RLIM_INFINITY))
        try:
            for _ in range(300):
                env.step(0)
        except MemoryError as e:
            print(f"MemoryError: {e}")
        """
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout == "MemoryError: not enough memory\n"
