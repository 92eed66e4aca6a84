"""SlidingPuzzleVectorEnv against Gymnasium's SyncVectorEnv of the single environment, step by
step, and its own API: actions, buffers, seeds, copies."""

from __future__ import annotations

import copy
import pickle
from typing import Any

import korvane_gym
import numpy as np
import pytest
from gymnasium.vector import AutoresetMode, SyncVectorEnv


def assert_same(x: tuple[Any, ...], y: tuple[Any, ...]) -> None:
    for mine, theirs in zip(x[:-1], y[:-1], strict=True):
        assert mine.dtype == theirs.dtype and mine.shape == theirs.shape
        np.testing.assert_array_equal(mine, theirs)
    assert x[-1].keys() == y[-1].keys()
    for key in x[-1]:
        np.testing.assert_array_equal(x[-1][key], y[-1][key])
        assert x[-1][key].dtype == y[-1][key].dtype


@pytest.mark.parametrize(
    ("num_envs", "kwargs"),
    [
        (5, {"side": 2}),  # 2x2 random play solves often: many terminations and autoresets
        (4, {"side": 3, "scramble": 2, "reward": "manhattan", "max_episode_steps": 30}),
        (3, {"side": 3, "max_episode_steps": 7}),  # truncations every few steps
        (2, {"side": 4, "observation": "onehot", "max_episode_steps": 5, "scramble": 3}),
    ],
)
def test_matches_sync_vector_env(num_envs: int, kwargs: dict[str, Any]) -> None:
    mine = korvane_gym.SlidingPuzzleVectorEnv(num_envs, **kwargs)
    theirs = SyncVectorEnv([lambda: korvane_gym.SlidingPuzzleEnv(**kwargs)] * num_envs)
    assert mine.metadata["autoreset_mode"] == theirs.metadata["autoreset_mode"]
    assert mine.observation_space == theirs.observation_space
    assert mine.action_space == theirs.action_space
    rng = np.random.default_rng(num_envs)
    ended = 0
    for seed in (11, None, [3, None] * (num_envs // 2) + [4] * (num_envs % 2)):
        assert_same(mine.reset(seed=seed), theirs.reset(seed=seed))
        for _ in range(150):
            actions = rng.integers(0, 4, num_envs)
            x, y = mine.step(actions), theirs.step(actions)
            assert_same(x, y)
            ended += int(x[2].sum() + x[3].sum())
    assert ended > 20  # the autoreset path was exercised


def test_seed_s_gives_sub_env_i_the_single_env_with_seed_s_plus_i() -> None:
    vec = korvane_gym.SlidingPuzzleVectorEnv(4, side=4)
    obs, _ = vec.reset(seed=40)
    for i in range(4):
        single, _ = korvane_gym.SlidingPuzzleEnv(4).reset(seed=40 + i)
        np.testing.assert_array_equal(obs[i], single)


@pytest.mark.parametrize(
    ("actions", "error", "match"),
    [
        (np.array([0, 1, 4]), ValueError, r"actions\[2\] must be 0 to 3, got 4"),
        (np.array([0, -1, 2]), ValueError, r"actions\[1\] must be 0 to 3, got -1"),
        (np.array([0, 1]), ValueError, r"shape \(3,\)"),
        (np.array([[0, 1, 2]]), ValueError, r"shape \(3,\)"),
        (np.array([0.0, 1.0, 2.0]), TypeError, "actions must be ints"),
        (
            np.array([0, 2**63 + 1, 2], dtype=np.uint64),
            ValueError,
            r"^actions\[1\] must be 0 to 3, got 9223372036854775809$",
        ),
        (np.array([0, 1, 2], dtype=np.uint64), None, None),
        ([0, 1, 2], None, None),  # lists and other int dtypes are accepted
        (np.array([3, 2, 1], dtype=np.uint8), None, None),
        (np.array([0, 1, 2, 3, 0, 1])[::2], None, None),
    ],
)
def test_step_checks_actions(actions: Any, error: type[Exception] | None, match: str) -> None:
    vec, twin = (korvane_gym.SlidingPuzzleVectorEnv(3, side=3) for _ in range(2))
    vec.reset(seed=0)
    twin.reset(seed=0)
    if error is None:
        after = vec.step(actions)[0]
        np.testing.assert_array_equal(after, twin.step(np.asarray(actions, dtype=np.int64))[0])
        return
    with pytest.raises(error, match=match):
        vec.step(actions)
    # A refused step changes nothing: the next one matches a twin that never saw it.
    zeros = np.zeros(3, dtype=np.int64)
    assert_same(vec.step(zeros), twin.step(zeros))


def test_copy_false_returns_the_buffers_and_copy_true_new_arrays() -> None:
    shared = korvane_gym.SlidingPuzzleVectorEnv(8, side=3, copy=False)
    fresh = korvane_gym.SlidingPuzzleVectorEnv(8, side=3)
    a, _ = shared.reset(seed=1)
    b, _ = fresh.reset(seed=1)
    actions = np.full(8, 2)
    first, second = shared.step(actions), shared.step(actions)
    assert all(p is q for p, q in zip(first[:4], second[:4], strict=True))
    assert first[0] is a
    f1, f2 = fresh.step(actions), fresh.step(actions)
    assert not any(np.shares_memory(p, q) for p, q in zip(f1[:4], f2[:4], strict=True))
    assert not np.shares_memory(f1[4]["action_mask"], f2[4]["action_mask"])
    np.testing.assert_array_equal(second[0], f2[0])


def test_reset_refuses_bad_seeds_and_options() -> None:
    vec = korvane_gym.SlidingPuzzleVectorEnv(2, side=3)
    with pytest.raises(ValueError, match="seed list must hold 2 seeds"):
        vec.reset(seed=[1, 2, 3])
    with pytest.raises(ValueError, match="unknown reset option"):
        vec.reset(options={"board": [[1]]})
    with pytest.raises(ValueError, match="num_envs must be at least 1"):
        korvane_gym.SlidingPuzzleVectorEnv(0)


@pytest.mark.parametrize("how", ["deepcopy", "pickle"])
def test_copies_continue_identically(how: str) -> None:
    vec = korvane_gym.SlidingPuzzleVectorEnv(6, side=2, max_episode_steps=4)
    vec.reset(seed=2)
    rng = np.random.default_rng(0)
    for _ in range(5):
        vec.step(rng.integers(0, 4, 6))
    twin = copy.deepcopy(vec) if how == "deepcopy" else pickle.loads(pickle.dumps(vec))
    for _ in range(40):
        actions = rng.integers(0, 4, 6)
        assert_same(vec.step(actions), twin.step(actions))


def test_render_gives_one_frame_per_sub_env() -> None:
    vec = korvane_gym.SlidingPuzzleVectorEnv(3, side=3, render_mode="rgb_array")
    vec.reset(seed=0)
    frames = vec.render()
    assert frames is not None and len(frames) == 3
    assert all(f.shape == (120, 120, 3) and f.dtype == np.uint8 for f in frames)
    text = korvane_gym.SlidingPuzzleVectorEnv(2, side=2, render_mode="ansi")
    obs, _ = text.reset(seed=0)
    assert text.render() == tuple(
        "\n".join(" ".join(str(v) if v else "." for v in row) for row in b.tolist()) + "\n"
        for b in obs
    )
    assert AutoresetMode.NEXT_STEP == text.metadata["autoreset_mode"]


def _saved(num_envs: int = 2) -> bytes:
    vec = korvane_gym.SlidingPuzzleVectorEnv(num_envs, side=3)
    vec.reset(seed=0)
    state = vec._batch.__getstate__()
    assert isinstance(state, bytes)
    return state


@pytest.mark.parametrize(
    "damage",
    [
        lambda s: b"",
        lambda s: s[:-1],  # truncated
        lambda s: s + b"\0",  # trailing bytes
        lambda s: b"X" + s[1:],  # not our format
        lambda s: s[:5] + bytes([17]) + s[6:],  # side 17
        lambda s: s[:5] + bytes([3, 2]) + s[7:],  # an unknown reward kind
        lambda s: s[:26] + bytes([s[27], s[26]]) + s[28:],  # two cells swapped: unsolvable
        lambda s: s[:26] + bytes([s[27]]) + s[27:],  # a value twice
        lambda s: s[:26] + bytes([9]) + s[27:],  # a value out of range
    ],
)
def test_saved_state_is_checked_when_read(damage: Any) -> None:
    from korvane_gym import _native

    batch = _native.Batch.__new__(_native.Batch)
    with pytest.raises(ValueError, match="not a saved environment state"):
        batch.__setstate__(damage(_saved()))
    batch.__setstate__(_saved())  # the undamaged state loads
    assert batch.num_envs == 2


@pytest.mark.parametrize("state", ["KGYB1", bytearray(b"KGYB1"), None], ids=repr)
def test_saved_state_must_be_bytes(state: object) -> None:
    from korvane_gym import _native

    batch = _native.Batch.__new__(_native.Batch)
    with pytest.raises(TypeError) as e:
        batch.__setstate__(state)  # type: ignore[arg-type]
    assert str(e.value) == (
        f"the saved environment state must be bytes, not {type(state).__name__}"
    )


@pytest.mark.parametrize(
    ("make", "text"),
    [
        (
            lambda: korvane_gym.SlidingPuzzleVectorEnv(2**63, 4),
            "num_envs 9223372036854775808 needs more than 1 GiB of buffers; use fewer environments",
        ),
        # Refused before Gymnasium's spaces over the buffers, several times their size, are made.
        (
            lambda: korvane_gym.SlidingPuzzleVectorEnv(70_000, 16, observation="onehot"),
            "num_envs 70000 needs more than 1 GiB of buffers; use fewer environments",
        ),
        (
            lambda: korvane_gym.datasets.random_boards(2**63, 2),
            "count must be 0 to 1 GiB of boards",
        ),
    ],
    ids=["num_envs past 64 bits", "buffers past the limit", "boards past the limit"],
)
def test_work_too_large_is_refused_up_front(make: Any, text: str) -> None:
    import korvane_gym.datasets  # noqa: F401

    with pytest.raises(ValueError) as e:
        make()
    assert str(e.value) == text


def test_concurrent_steps_are_refused_not_raced() -> None:
    import threading

    vec = korvane_gym.SlidingPuzzleVectorEnv(4096, side=4, copy=False)
    vec.reset(seed=0)
    errors: list[BaseException] = []

    def hammer() -> None:
        actions = np.zeros(4096, dtype=np.int64)
        for _ in range(300):
            try:
                vec.step(actions)
            except RuntimeError as e:
                errors.append(e)

    threads = [threading.Thread(target=hammer) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all("being stepped by another thread" in str(e) for e in errors)
    # Whatever interleaving happened, every board is still a permutation of 0..15.
    obs = vec.step(np.zeros(4096, dtype=np.int64))[0].reshape(4096, 16)
    assert (np.sort(obs, axis=1) == np.arange(16)).all()
