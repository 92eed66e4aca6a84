"""Both environments and the datasets on boards that are not square and for goals other than the
standard one: Gymnasium's checker, the rules against a model of rows x cols boards, start boards
against breadth-first search, the checks of shapes and goals, renderings, copies and labels."""

from __future__ import annotations

import copy
import inspect
import pickle
from typing import Any

import gymnasium as gym
import korvane_gym
import korvane_solver
import numpy as np
import pytest
from gymnasium.utils.env_checker import check_env
from gymnasium.vector import SyncVectorEnv
from gym_helpers import distances_to, manhattan_to, moves_on
from korvane_gym.datasets import optimal_distances, random_boards

ENV_ID = "korvane_gym/SlidingPuzzle-v0"


def _solver_searches_every_shape() -> bool:
    """Whether this korvane_solver takes goal= and searches boards that are not square."""
    if "goal" not in inspect.signature(korvane_solver.solve).parameters:
        return False
    try:
        korvane_solver.solve([[1, 2, 3], [4, 0, 5]])
    except korvane_solver.UnsupportedError:
        return False
    return True


needs_every_shape = pytest.mark.skipif(
    not _solver_searches_every_shape(),
    reason="this korvane_solver does not search boards of every shape and goal yet",
)
GOAL_2X3 = [[5, 4, 3], [2, 0, 1]]  # a goal with the blank off the corners


def goal_cells(goal: Any, rows: int, cols: int) -> tuple[int, ...]:
    n = rows * cols
    if goal == "blank-last":
        return tuple((i + 1) % n for i in range(n))
    if goal == "blank-first":
        return tuple(range(n))
    return tuple(np.asarray(goal).ravel().tolist())


@pytest.mark.parametrize(
    "kwargs",
    [
        {"shape": (2, 3)},
        {"shape": (3, 4), "observation": "onehot", "goal": "blank-first"},
        {"shape": (4, 6), "reward": "manhattan", "scramble": 10},
        {"shape": (1, 5), "render_mode": "ansi"},
        {"shape": (16, 5), "render_mode": "rgb_array", "max_episode_steps": 7},
        {"shape": (2, 3), "goal": GOAL_2X3},
    ],
)
def test_passes_gymnasium_env_checker(kwargs: dict[str, Any]) -> None:
    check_env(gym.make(ENV_ID, **kwargs).unwrapped)


WALKS = [
    ((2, 3), "blank-last"),
    ((3, 2), "blank-first"),
    ((2, 3), GOAL_2X3),
    ((3, 4), "blank-first"),
    ((1, 5), "blank-last"),
    ((5, 1), "blank-first"),
    ((4, 6), "blank-last"),
    ((16, 5), "blank-first"),
]


@pytest.mark.parametrize(("shape", "goal"), WALKS, ids=lambda v: str(v))
def test_random_walk_follows_the_rules(shape: tuple[int, int], goal: Any) -> None:
    rows, cols = shape
    target = goal_cells(goal, rows, cols)
    env = korvane_gym.SlidingPuzzleEnv(
        shape=shape, goal=goal, reward="manhattan", max_episode_steps=10**6
    )
    assert env.goal.tolist() == np.array(target).reshape(shape).tolist()
    obs, info = env.reset(seed=rows * cols)
    board = tuple(obs.ravel().tolist())
    rng = np.random.default_rng(0)
    solved_seen = 0
    for step in range(400):
        moves = moves_on(board, rows, cols)
        assert info["action_mask"].tolist() == [a in moves for a in range(4)]
        action = int(rng.integers(4))
        obs, r, terminated, truncated, info = env.step(action)
        after = moves.get(action, board)
        solved = after == target
        shaping = manhattan_to(board, target, cols) - manhattan_to(after, target, cols)
        assert obs.shape == shape and tuple(obs.ravel().tolist()) == after
        assert (r, terminated, truncated) == ((0.0 if solved else -1.0) + shaping, solved, False)
        assert env.distance == manhattan_to(after, target, cols)
        board = after
        if solved or step % 40 == 39:
            solved_seen += solved
            # One move from the goal, so that the solving move comes up now and then.
            start = next(iter(moves_on(target, rows, cols).values()))
            obs, info = env.reset(options={"board": np.array(start).reshape(shape)})
            board = start
    assert solved_seen > 0


@pytest.mark.parametrize("shape", [(2, 3), (3, 4), (4, 6), (1, 5), (16, 5), (1, 16)])
@pytest.mark.parametrize("vector", [False, True], ids=["single", "vector"])
def test_observations_have_the_shape(shape: tuple[int, int], vector: bool) -> None:
    rows, cols = shape
    n = rows * cols
    for observation, single in (("board", shape), ("onehot", (rows, cols, n))):
        if vector:
            envs = korvane_gym.SlidingPuzzleVectorEnv(3, shape=shape, observation=observation)
            obs, _ = envs.reset(seed=1)
            assert obs.shape == (3, *single) and envs.single_observation_space.shape == single
            boards = envs._cells.reshape(3, rows, cols)
        else:
            env = korvane_gym.SlidingPuzzleEnv(shape=shape, observation=observation)
            obs, _ = env.reset(seed=1)
            assert obs.shape == single and env.observation_space.shape == single
            assert env.shape == shape and env.side is None and env.board.shape == shape
            boards = env.board[None]
            obs = obs[None]
        if observation == "onehot":
            assert (obs.argmax(axis=-1) == boards).all() and obs.sum() == boards.size
        else:
            assert (obs == boards).all()


@pytest.mark.parametrize("goal", ["blank-last", "blank-first", GOAL_2X3])
def test_start_boards_reach_the_goal(goal: Any) -> None:
    target = goal_cells(goal, 2, 3)
    reachable = distances_to(target, 2, 3)
    env = korvane_gym.SlidingPuzzleEnv(shape=(2, 3), goal=goal)
    env.reset(seed=3)
    seen = {tuple(env.reset()[0].ravel().tolist()) for _ in range(4000)}
    assert seen == set(reachable) - {target}  # 359 boards, each drawn about 11 times
    scrambled = korvane_gym.SlidingPuzzleEnv(shape=(2, 3), goal=goal, scramble=3)
    scrambled.reset(seed=4)
    for _ in range(100):
        board = tuple(scrambled.reset()[0].ravel().tolist())
        assert 1 <= reachable[board] <= 4


def test_side_and_shape_agree_on_squares() -> None:
    by_side = korvane_gym.SlidingPuzzleEnv(3)
    by_shape = korvane_gym.SlidingPuzzleEnv(shape=(3, 3))
    assert by_shape.side == 3 and korvane_gym.SlidingPuzzleEnv().shape == (4, 4)
    assert by_side.reset(seed=5)[0].tolist() == by_shape.reset(seed=5)[0].tolist()
    made = gym.make(ENV_ID, shape=[2, 5]).unwrapped
    assert made.shape == (2, 5) and made.max_episode_steps == 250  # type: ignore[attr-defined]


@pytest.mark.parametrize(
    ("kwargs", "error", "match"),
    [
        ({"side": 3, "shape": (3, 3)}, ValueError, r"^give side or shape, not both"),
        ({"shape": (17, 3)}, ValueError, "^rows must be 1 to 16, got 17$"),
        ({"shape": (3, 0)}, ValueError, "^cols must be 1 to 16, got 0$"),
        ({"shape": (1, 1)}, ValueError, "^side must be 2 to 16, got 1$"),
        ({"shape": (3,)}, TypeError, r"^shape must be a pair \(rows, cols\) of ints"),
        ({"shape": "3x4"}, TypeError, r"^shape must be a pair \(rows, cols\) of ints"),
        ({"shape": (2, 3.0)}, TypeError, "^cols must be an int, not float$"),
        ({"shape": (2, 3), "goal": "blank-middle"}, ValueError, "^goal must be 'blank-last'"),
        ({"shape": (2, 3), "goal": [[1, 2], [3, 0]]}, ValueError, "goal must be a 2x3 grid"),
        ({"shape": (2, 3), "goal": [[1, 2, 3], [4, 4, 0]]}, ValueError, "^goal must hold each"),
        ({"shape": (2, 3), "goal": [[1, 2, 3], [4, 5, 6]]}, ValueError, "^goal must hold each"),
        ({"shape": (2, 3), "goal": [[1.0, 2, 3], [4, 5, 0]]}, TypeError, "goal values must be"),
    ],
)
@pytest.mark.parametrize("vector", [False, True], ids=["single", "vector"])
def test_bad_shapes_and_goals_are_refused(
    kwargs: dict[str, Any], error: type[Exception], match: str, vector: bool
) -> None:
    with pytest.raises(error, match=match):
        if vector:
            korvane_gym.SlidingPuzzleVectorEnv(2, **kwargs)
        else:
            korvane_gym.SlidingPuzzleEnv(**kwargs)


@pytest.mark.parametrize(
    ("shape", "goal", "board", "match"),
    [
        (
            (2, 3),
            "blank-first",
            [[0, 2, 1], [3, 4, 5]],
            "^the board cannot be solved to the goal blank-first: ",
        ),
        (
            (2, 3),
            GOAL_2X3,
            [[5, 4, 3], [1, 0, 2]],
            r"^the board cannot be solved to the goal 5 4 3/2 0 1: ",
        ),
        ((1, 4), "blank-last", [[2, 1, 0, 3]], "the tiles keep their order\\)$"),
        ((2, 3), "blank-last", [[1, 2, 3], [4, 6, 0]], r"^cell \(1, 1\) holds 6, expected 0 to 5$"),
        (
            (3, 2),
            "blank-last",
            [[1, 2], [3, 3], [5, 0]],
            r"^tile 3 appears twice, at \(1, 0\) and \(1, 1\), and tile 4 is missing$",
        ),
        ((2, 3), "blank-last", [[1, 2], [3, 0]], "board must be a 2x3 grid of ints, got shape 2x2"),
    ],
)
def test_board_option_refuses_boards_off_the_goal(
    shape: tuple[int, int], goal: Any, board: Any, match: str
) -> None:
    env = korvane_gym.SlidingPuzzleEnv(shape=shape, goal=goal)
    env.reset(seed=0)
    before = env.board.tolist()
    with pytest.raises(ValueError, match=match):
        env.reset(options={"board": board})
    assert env.board.tolist() == before
    env.reset(options={"board": env.goal})  # the goal itself is a board like any other
    assert env.distance == 0


def test_renderings_fit_the_shape() -> None:
    env = korvane_gym.SlidingPuzzleEnv(shape=(2, 5), goal="blank-first", render_mode="ansi")
    env.reset(options={"board": [[1, 0, 2, 3, 4], [5, 6, 7, 8, 9]]})
    assert env.render() == "1 . 2 3 4\n5 6 7 8 9\n"
    image_env = korvane_gym.SlidingPuzzleEnv(
        shape=(2, 3), goal="blank-first", render_mode="rgb_array"
    )
    image_env.reset(options={"board": [[1, 0, 2], [3, 4, 5]]})
    image = image_env.render()
    assert isinstance(image, np.ndarray) and image.shape == (80, 120, 3)

    def colour(r: int, c: int) -> tuple[int, ...]:
        return tuple(image[r * 40 + 4, c * 40 + 4].tolist())

    home, away = colour(0, 2), colour(0, 0)  # tile 2 is on its goal cell, tile 1 is not
    assert home != away and colour(1, 0) == colour(1, 1) == colour(1, 2) == home
    tall = korvane_gym.SlidingPuzzleVectorEnv(2, shape=(16, 5), render_mode="rgb_array")
    tall.reset(seed=0)
    frames = tall.render()
    assert frames is not None and [f.shape for f in frames] == [(640, 200, 3)] * 2


@pytest.mark.parametrize(
    ("num_envs", "kwargs"),
    [
        (4, {"shape": (2, 3), "goal": "blank-first", "max_episode_steps": 30}),
        (3, {"shape": (1, 4), "reward": "manhattan"}),
        (
            2,
            {
                "shape": (3, 4),
                "goal": "blank-first",
                "observation": "onehot",
                "scramble": 2,
                "max_episode_steps": 10,
            },
        ),
    ],
)
def test_vector_env_matches_sync_vector_env(num_envs: int, kwargs: dict[str, Any]) -> None:
    mine = korvane_gym.SlidingPuzzleVectorEnv(num_envs, **kwargs)
    theirs = SyncVectorEnv([lambda: korvane_gym.SlidingPuzzleEnv(**kwargs)] * num_envs)
    assert mine.observation_space == theirs.observation_space
    rng = np.random.default_rng(num_envs)
    ended = 0
    np.testing.assert_array_equal(mine.reset(seed=7)[0], theirs.reset(seed=7)[0])
    for _ in range(200):
        actions = rng.integers(0, 4, num_envs)
        x, y = mine.step(actions), theirs.step(actions)
        for a, b in zip(x[:4], y[:4], strict=True):
            assert a.dtype == b.dtype
            np.testing.assert_array_equal(a, b)
        np.testing.assert_array_equal(x[4]["action_mask"], y[4]["action_mask"])
        ended += int(x[2].sum() + x[3].sum())
    assert ended > 5
    vec = gym.make_vec(ENV_ID, num_envs=2, vectorization_mode="vector_entry_point", **kwargs)
    assert vec.observation_space.shape == (2, *mine.single_observation_space.shape)  # type: ignore[misc]


@pytest.mark.parametrize("how", ["deepcopy", "pickle"])
@pytest.mark.parametrize("vector", [False, True], ids=["single", "vector"])
def test_copies_continue_identically(how: str, vector: bool) -> None:
    kwargs: dict[str, Any] = {"shape": (3, 4), "goal": "blank-first", "max_episode_steps": 9}
    env: Any = (
        korvane_gym.SlidingPuzzleVectorEnv(3, **kwargs)
        if vector
        else korvane_gym.SlidingPuzzleEnv(**kwargs)
    )
    env.reset(seed=2)
    assert env._batch.__getstate__()[:7] == b"KGYB2\x03\x04"
    twin = copy.deepcopy(env) if how == "deepcopy" else pickle.loads(pickle.dumps(env))
    rng = np.random.default_rng(1)
    for _ in range(40):
        a = rng.integers(0, 4, 3) if vector else int(rng.integers(4))
        x, y = env.step(a), twin.step(a)
        np.testing.assert_array_equal(x[0], y[0])
        assert np.array_equal(x[1], y[1]) and np.array_equal(x[2], y[2])
        if not vector and (x[2] or x[3]):
            np.testing.assert_array_equal(env.reset()[0], twin.reset()[0])


def test_environments_pickled_before_shapes_load() -> None:
    env = korvane_gym.SlidingPuzzleEnv(3, max_episode_steps=20)
    env.reset(seed=6)
    assert env._batch.__getstate__()[:6] == b"KGYB1\x03"  # squares keep the first format
    # What the environment pickled before shapes held: a side and no shape, here or in Settings.
    state = env.__getstate__()
    del state["shape"]
    old_settings = dict(state["_settings"].__dict__, side=3)
    for key in ("rows", "cols", "given_side", "given_shape", "goal_given", "goal"):
        del old_settings[key]
    settings = object.__new__(type(state["_settings"]))
    settings.__setstate__(old_settings)
    state["_settings"] = settings
    old = object.__new__(korvane_gym.SlidingPuzzleEnv)
    old.__setstate__(state)
    assert old.shape == (3, 3) and old._settings.with_limit(30).max_episode_steps == 30
    assert old.step(0)[0].tolist() == env.step(0)[0].tolist()


@pytest.mark.parametrize("goal", ["blank-last", "blank-first", GOAL_2X3])
def test_random_boards_of_a_shape_reach_the_goal(goal: Any) -> None:
    target = goal_cells(goal, 2, 3)
    reachable = distances_to(target, 2, 3)
    boards = random_boards(4000, shape=(2, 3), seed=1, goal=goal)
    assert boards.shape == (4000, 2, 3) and boards.dtype == np.uint8
    assert {tuple(b.ravel().tolist()) for b in boards} == set(reachable) - {target}
    np.testing.assert_array_equal(boards, random_boards(4000, shape=(2, 3), seed=1, goal=goal))


@pytest.mark.parametrize(
    ("kwargs", "error", "match"),
    [
        ({"side": 3, "shape": (3, 3)}, ValueError, "give side or shape, not both"),
        ({"shape": (4, 5)}, ValueError, "at most 16 cells to be solved optimally, got 4x5"),
        ({"shape": (2, 3), "goal": "middle"}, ValueError, "goal must be 'blank-last'"),
        ({"shape": (2, 3), "goal": [[1, 2], [3, 0]]}, ValueError, "goal must be a 2x3 grid"),
    ],
)
def test_optimal_distances_refuses_bad_shapes_and_goals(
    kwargs: dict[str, Any], error: type[Exception], match: str
) -> None:
    with pytest.raises(error, match=match):
        optimal_distances(5, **kwargs)


@needs_every_shape
@pytest.mark.parametrize(
    ("shape", "goal"),
    [
        ((2, 3), "blank-last"),
        ((3, 2), "blank-first"),
        ((2, 3), GOAL_2X3),
        ((1, 5), "blank-first"),
        ((2, 4), "blank-last"),
    ],
    ids=str,
)
def test_optimal_distances_on_shapes_and_goals_match_breadth_first_search(
    shape: tuple[int, int], goal: Any
) -> None:
    rows, cols = shape
    truth = distances_to(goal_cells(goal, rows, cols), rows, cols)
    boards, distances, moves = optimal_distances(
        200, shape=shape, goal=goal, seed=2, first_move=True, threads=2
    )
    assert boards.shape == (200, rows, cols)
    for board, d, move in zip(boards, distances, moves, strict=True):
        key = tuple(board.ravel().tolist())
        assert truth[key] == d
        assert truth[moves_on(key, rows, cols)[int(move)]] == d - 1


@needs_every_shape
def test_optimal_distances_on_3x4_match_the_solver() -> None:
    boards, distances = optimal_distances(4, shape=(3, 4), goal="blank-first", seed=3, threads=2)
    assert distances.tolist() == [len(korvane_solver.solve(b, goal="blank-first")) for b in boards]
