"""Every call path into the module, right and wrong: one table for the leak and reference-count
checks (tests/python/test_leaks.py) and the valgrind workload (tools/ci/valgrind_workload.py).

A new method, or a new road through one, is added here once as a row.
"""

from __future__ import annotations

from collections.abc import Callable
from dataclasses import dataclass, field
from typing import Any

import korvane

from support import Index, StrSub, internal_fault_class


class _Game:
    """Marks the receiver of a row as the game the caller supplies."""


GAME = _Game()


@dataclass(frozen=True)
class CallPath:
    """One call: PuzzleCore(*args, **kwargs) when `method` is None, else `method` of the
    receiver (the supplied game, or another object through the method descriptor). `expected`
    is the exception the call must raise, None for a call that returns."""

    name: str
    method: str | None
    args: tuple[Any, ...] = ()
    kwargs: dict[str, Any] = field(default_factory=dict)
    expected: type[BaseException] | None = None
    receiver: object = GAME

    @property
    def on_game(self) -> bool:
        return self.method is not None and self.receiver is GAME

    def objects(self, game: korvane.PuzzleCore) -> list[object]:
        """What the call holds references to: the type, the receiver, the arguments, their
        types and the keyword names."""
        receiver = game if self.receiver is GAME else self.receiver
        values = [*self.args, *self.kwargs.values()]
        return [korvane.PuzzleCore, receiver, *values, *map(type, values), *self.kwargs]

    def bind(self, game: korvane.PuzzleCore) -> Callable[[], None]:
        """A call without arguments that makes this call once and checks its outcome."""
        args, kwargs, expected = self.args, self.kwargs, self.expected
        target: Callable[..., object]
        if self.method is None:
            target = korvane.PuzzleCore
        elif self.receiver is GAME:
            target = getattr(game, self.method)
        else:
            target = getattr(korvane.PuzzleCore, self.method)
            args = (self.receiver, *args)

        if expected is None:

            def returns() -> None:
                target(*args, **kwargs)

            return returns

        def raises() -> None:
            try:
                target(*args, **kwargs)
            except expected:
                return
            raise AssertionError(f"{self.name}: no {expected.__name__}")

        return raises


def _paths() -> list[CallPath]:
    fault = internal_fault_class()
    long_text = "".join(["ulDRx"] * 400)
    new, tile, seq = None, "move_tile", "move_sequence"
    return [
        CallPath("new", new, (3,)),
        CallPath("new-keyword", new, (), {"mode": 3}),
        CallPath("new-index", new, (Index(2),)),
        CallPath("new-missing", new, (), {}, TypeError),
        CallPath("new-two", new, (3, 4), {}, TypeError),
        CallPath("new-twice", new, (3,), {"mode": 3}, TypeError),
        CallPath("new-unexpected", new, (), {"size": 3}, TypeError),
        CallPath("new-negative", new, (-1,), {}, OverflowError),
        CallPath("new-huge", new, (2**64,), {}, OverflowError),
        CallPath("new-str", new, ("3",), {}, TypeError),
        CallPath("new-str-subclass", new, (StrSub("3"),), {}, TypeError),
        CallPath("new-float", new, (3.0,), {}, TypeError),
        CallPath("new-float-fraction", new, (3.5,), {}, TypeError),
        CallPath("new-index-raises", new, (Index(ValueError),), {}, ValueError),
        CallPath("new-index-type-error", new, (Index(TypeError),), {}, TypeError),
        CallPath("new-index-non-int", new, (Index("x"),), {}, TypeError),
        CallPath("new-index-fault", new, (Index(fault),), {}, fault),
        CallPath("new-zero", new, (0,), {}, fault),
        CallPath("new-capacity", new, (2**61,), {}, fault),
        CallPath("new-too-big", new, (10**6,), {}, MemoryError),
        CallPath("tile", tile, ("U",)),
        CallPath("tile-subclass", tile, (StrSub("L"),)),
        CallPath("tile-keyword", tile, (), {"direction": "D"}),
        CallPath("tile-keyword-subclass", tile, (), {"direction": StrSub("L")}),
        CallPath("tile-other", tile, ("\U0001f600",)),
        CallPath("tile-missing", tile, (), {}, TypeError),
        CallPath("tile-two", tile, ("U", "D"), {}, TypeError),
        CallPath("tile-surplus-subclass", tile, (StrSub("U"), StrSub("U")), {}, TypeError),
        CallPath("tile-twice", tile, ("U",), {"direction": "D"}, TypeError),
        CallPath("tile-unexpected", tile, (), {"dir": "U"}, TypeError),
        CallPath("tile-surrogate-keyword", tile, (), {"\ud800": "U"}, TypeError),
        CallPath("tile-int", tile, (5,), {}, TypeError),
        CallPath("tile-big-int", tile, (10**30,), {}, TypeError),
        CallPath("tile-bytes", tile, (b"U",), {}, TypeError),
        CallPath("tile-long", tile, (long_text,), {}, ValueError),
        CallPath("tile-long-subclass", tile, (StrSub("UU"),), {}, ValueError),
        CallPath("tile-empty", tile, ("",), {}, ValueError),
        CallPath("tile-surrogate", tile, ("\ud800",), {}, UnicodeEncodeError),
        CallPath("sequence", seq, ("ulDR",)),
        CallPath("sequence-long", seq, (long_text + "ß" * 50,)),
        CallPath("sequence-upper-cased", seq, ("ulDR" * 10 + "ß ŉ ﬀ ᾳ é",)),
        CallPath("sequence-empty", seq, ("",)),
        CallPath("sequence-subclass", seq, (StrSub("ul"),)),
        CallPath("sequence-missing", seq, (), {}, TypeError),
        CallPath("sequence-none", seq, (None,), {}, TypeError),
        CallPath("sequence-bytes", seq, (b"U",), {}, TypeError),
        CallPath("sequence-bytearray", seq, (bytearray(b"U"),), {}, TypeError),
        CallPath("sequence-surrogate", seq, ("U\udfffD",), {}, UnicodeEncodeError),
        CallPath("sequence-surrogate-subclass", seq, (StrSub("\ud800"),), {}, UnicodeEncodeError),
        CallPath("puzzle", "get_puzzle"),
        CallPath("cmds", "get_cmds_str"),
        CallPath("mode", "get_mode"),
        CallPath("duration", "duration"),
        CallPath("puzzle-argument", "get_puzzle", (1,), {}, TypeError),
        CallPath("mode-keyword", "get_mode", (), {"x": 1}, TypeError),
        CallPath("wrong-receiver", tile, ("U",), {}, TypeError, receiver=5),
    ]


CALL_PATHS = _paths()


@dataclass(frozen=True)
class CompanionPath:
    """One call into a companion package (korvane_solver, korvane_gym): `call` made with no
    arguments; `expected` is the exception it must raise, None for a call that returns."""

    name: str
    call: Callable[[], object]
    expected: type[BaseException] | None = None

    def run(self) -> None:
        """Makes the call once and checks its outcome."""
        if self.expected is None:
            self.call()
            return
        try:
            self.call()
        except self.expected:
            return
        raise AssertionError(f"{self.name}: no {self.expected.__name__}")


# Cheap boards: the 2x2 and 3x3 searches read distance tables built in memory at first use
# (milliseconds), the 4x4 rows name a heuristic without tables, and 5x5 goes to the fast solver;
# no row reads or writes table files.
_B2 = [[1, 2], [0, 3]]
_B3 = [[8, 6, 7], [2, 5, 4], [3, 0, 1]]  # 31 moves, the most a 3x3 board needs
_B3_UNSOLVABLE = [[2, 1, 3], [4, 5, 6], [7, 8, 0]]
_B3_2 = [[5, 4], [3, 2], [1, 0]]  # a goal of the 3x2 shape
_B3_GOAL = [[8, 7, 6], [5, 4, 3], [2, 1, 0]]  # a goal with the blank in a corner
_R2X3 = [[1, 2, 3], [4, 0, 5]]
_B4_NEAR = [[1, 2, 3, 4], [5, 6, 0, 8], [9, 10, 7, 11], [13, 14, 15, 12]]  # 3 moves
_B4_FAR = [[14, 15, 8, 12], [10, 11, 9, 13], [2, 6, 5, 1], [3, 7, 4, 0]]  # for the time limit
_B5 = [  # the fast solver's 237 moves
    [11, 18, 9, 7, 6],
    [8, 1, 22, 16, 10],
    [21, 23, 3, 15, 13],
    [0, 17, 20, 14, 19],
    [4, 2, 5, 12, 24],
]


def solver_paths() -> list[CompanionPath]:
    """korvane_solver's public functions, right and wrong; none when it is not installed."""
    try:
        import korvane_solver as ks
    except ImportError:
        return []

    def dropped_stream() -> object:
        return next(ks.iter_solve(_B5, chunk=1))  # the generator is dropped unfinished

    rows = [
        CompanionPath("solver-is-solvable", lambda: ks.is_solvable(_B3)),
        CompanionPath("solver-is-solvable-not", lambda: ks.is_solvable(_B3_UNSOLVABLE)),
        CompanionPath("solver-solve-2x2", lambda: ks.solve(_B2)),
        CompanionPath("solver-solve-3x3", lambda: ks.solve(_B3)),
        CompanionPath(
            "solver-solve-4x4-manhattan", lambda: ks.solve(_B4_NEAR, heuristic="manhattan")
        ),
        CompanionPath(
            "solver-solve-weighted", lambda: ks.solve(_B3, weight=1.5, heuristic="linear_conflict")
        ),
        CompanionPath("solver-solve-fast", lambda: ks.solve(_B5, optimal=False)),
        CompanionPath("solver-search-3x3", lambda: ks.search(_B3)),
        CompanionPath(
            "solver-search-4x4-manhattan", lambda: ks.search(_B4_NEAR, heuristic="manhattan")
        ),
        CompanionPath(
            "solver-search-anytime",
            lambda: ks.search(_B5, anytime=True, time_limit=0.05, heuristic="linear_conflict"),
        ),
        CompanionPath(
            "solver-solve-many-anytime",
            lambda: ks.solve_many(
                [_B3, _B5], threads=2, anytime=True, time_limit=0.05, heuristic="linear_conflict"
            ),
        ),
        CompanionPath("solver-solve-many", lambda: ks.solve_many([_B2, _B3, _B3], threads=2)),
        CompanionPath(
            "solver-solve-many-4x4",
            lambda: ks.solve_many([_B4_NEAR] * 3, threads=2, heuristic="manhattan"),
        ),
        CompanionPath("solver-solve-many-fast", lambda: ks.solve_many([_B5, _B3], optimal=False)),
        CompanionPath("solver-iter-solve", lambda: list(ks.iter_solve(_B5, chunk=50))),
        CompanionPath(
            "solver-iter-solve-optimal", lambda: list(ks.iter_solve(_B3, optimal=True, chunk=4))
        ),
        CompanionPath("solver-iter-solve-dropped", dropped_stream),
        CompanionPath("solver-lower-bound", lambda: ks.lower_bound(_B3)),
        CompanionPath(
            "solver-lower-bound-conflicts", lambda: ks.lower_bound(_B4_NEAR, "linear_conflict")
        ),
        CompanionPath("solver-lower-bound-table", lambda: ks.lower_bound(_B3, "distance_table")),
        CompanionPath("solver-prepare-tableless", lambda: ks.prepare("manhattan")),
        CompanionPath("solver-unsolvable", lambda: ks.solve(_B3_UNSOLVABLE), ValueError),
        CompanionPath("solver-ragged", lambda: ks.solve([[1, 2], [3]]), TypeError),
        CompanionPath("solver-not-a-board", lambda: ks.solve("123"), TypeError),  # type: ignore[arg-type]
        CompanionPath("solver-repeated-cell", lambda: ks.is_solvable([[0, 0], [1, 2]]), ValueError),
        CompanionPath(
            "solver-heuristic-wrong-side", lambda: ks.solve(_B3, heuristic="pdb_555"), ValueError
        ),
        CompanionPath("solver-weight-below-1", lambda: ks.solve(_B3, weight=0.5), ValueError),
        CompanionPath(
            "solver-anytime-fast", lambda: ks.solve(_B3, anytime=True, optimal=False), ValueError
        ),
        CompanionPath(
            "solver-time-limit",
            lambda: ks.solve(_B4_FAR, time_limit=1e-3, heuristic="manhattan"),
            TimeoutError,
        ),
        CompanionPath(
            "solver-solve-many-one-bad", lambda: ks.solve_many([_B3, _B3_UNSOLVABLE]), ValueError
        ),
        CompanionPath("solver-lower-bound-unknown", lambda: ks.lower_bound(_B3, "x"), ValueError),
        CompanionPath("solver-iter-solve-chunk-0", lambda: ks.iter_solve(_B3, chunk=0), ValueError),
        CompanionPath("solver-prepare-not-str", lambda: ks.prepare(5), TypeError),  # type: ignore[arg-type]
        CompanionPath("solver-goal-named", lambda: ks.solve(_B3, goal="blank-first")),
        CompanionPath("solver-goal-board", lambda: ks.search(_B3, goal=_B3_GOAL)),
        CompanionPath("solver-goal-solvable", lambda: ks.is_solvable(_B3, goal="blank-first")),
        CompanionPath("solver-goal-bound", lambda: ks.lower_bound(_R2X3, goal="blank-first")),
        CompanionPath(
            "solver-goal-fast-walk",
            lambda: ks.solve(_B5, goal=[[*row] for row in _B5], optimal=False),
        ),
        CompanionPath(
            "solver-rectangle-stream",
            lambda: list(ks.iter_solve(_R2X3, optimal=False, goal="blank-first", chunk=2)),
        ),
        CompanionPath(
            "solver-goal-many",
            lambda: ks.solve_many([_B3, _R2X3], goal="blank-first", optimal=False),
        ),
        CompanionPath("solver-goal-unknown", lambda: ks.solve(_B3, goal="middle"), ValueError),
        CompanionPath("solver-goal-not-a-board", lambda: ks.solve(_B3, goal=5), TypeError),  # type: ignore[arg-type]
        CompanionPath("solver-goal-other-shape", lambda: ks.solve(_B3, goal=_B2), ValueError),
    ]
    try:
        import numpy as np
    except ImportError:
        return rows
    array = np.array(_B3, dtype=np.int64)
    return [
        *rows,
        CompanionPath("solver-solve-numpy", lambda: ks.solve(array)),
        CompanionPath("solver-numpy-floats", lambda: ks.solve(array * 1.0), TypeError),
        CompanionPath("solver-goal-numpy", lambda: ks.solve(array, goal=np.array(_B3_GOAL))),
    ]


def gym_paths() -> list[CompanionPath]:
    """korvane_gym's environments (side 3, and a 2x3 board with the blank first), right and
    wrong: made, reset, stepped, rendered and pickled; none when it is not installed."""
    try:
        import gymnasium
        import numpy as np

        import korvane_gym
    except ImportError:
        return []
    import itertools
    import pickle

    env_cls, vector_cls = korvane_gym.SlidingPuzzleEnv, korvane_gym.SlidingPuzzleVectorEnv
    env = env_cls(3, render_mode="ansi")
    env.reset(seed=1)
    shaped = env_cls(3, reward="manhattan", observation="onehot", render_mode="rgb_array")
    shaped.reset(seed=2)
    # A short step limit, so that the vector's steps truncate and reset sub-environments.
    vector = vector_cls(4, 3, max_episode_steps=3, render_mode="ansi")
    vector.reset(seed=3)
    actions = itertools.cycle(range(4))
    vector_actions = np.array([0, 1, 2, 3], dtype=np.int64)
    # Another shape and goal: its pickled state takes the second saved format.
    shaped_goal = env_cls(shape=(2, 3), goal="blank-first")
    shaped_goal.reset(seed=4)
    near_goal = [[1, 0, 2], [3, 4, 5]]  # one move from the blank-first goal
    batch: Any = env.__dict__["_batch"]
    batch_type: Any = type(batch)
    damaged_state = batch.__getstate__()[:-1]

    def make() -> None:
        gymnasium.make(korvane_gym.ENV_ID, side=3).close()

    def make_vector() -> None:
        gymnasium.make_vec(
            korvane_gym.ENV_ID, num_envs=2, side=3, vectorization_mode="vector_entry_point"
        ).close()

    def restore_damaged() -> None:
        batch_type.__new__(batch_type).__setstate__(damaged_state)

    return [
        CompanionPath("gym-make", make),
        CompanionPath("gym-make-vector", make_vector),
        CompanionPath("gym-new", lambda: env_cls(3, scramble=5)),
        CompanionPath("gym-reset", lambda: env.reset(seed=1)),
        CompanionPath("gym-reset-board", lambda: env.reset(options={"board": _B3})),
        CompanionPath("gym-step", lambda: env.step(next(actions))),
        CompanionPath("gym-step-shaped", lambda: shaped.step(next(actions))),
        CompanionPath("gym-render-ansi", env.render),
        CompanionPath("gym-render-rgb", shaped.render),
        CompanionPath("gym-board", lambda: (env.board, env.distance)),
        CompanionPath("gym-pickle", lambda: pickle.loads(pickle.dumps(env)).step(0)),
        CompanionPath("gym-shape-goal-board", lambda: env_cls(shape=(3, 2), goal=_B3_2)),
        CompanionPath("gym-shape-step", lambda: shaped_goal.step(next(actions))),
        CompanionPath(
            "gym-shape-reset-board", lambda: shaped_goal.reset(options={"board": near_goal})
        ),
        CompanionPath("gym-shape-pickle", lambda: pickle.loads(pickle.dumps(shaped_goal)).step(0)),
        CompanionPath("vector-new", lambda: vector_cls(2, 3, observation="onehot")),
        CompanionPath(
            "vector-shape-goal",
            lambda: vector_cls(2, shape=(1, 5), goal="blank-first").step(vector_actions[:2]),
        ),
        CompanionPath("vector-reset", lambda: vector.reset(seed=[1, None, 2, None])),
        CompanionPath("vector-step", lambda: vector.step(vector_actions)),
        CompanionPath("vector-step-list", lambda: vector.step([3, 2, 1, 0])),  # type: ignore[arg-type]
        CompanionPath("vector-render", vector.render),
        CompanionPath(
            "vector-pickle", lambda: pickle.loads(pickle.dumps(vector)).step(vector_actions)
        ),
        CompanionPath("gym-side-1", lambda: env_cls(1), ValueError),
        CompanionPath("gym-shape-17-rows", lambda: env_cls(shape=(17, 2)), ValueError),
        CompanionPath("gym-shape-not-pair", lambda: env_cls(shape="23"), TypeError),  # type: ignore[arg-type]
        CompanionPath("gym-side-and-shape", lambda: env_cls(3, shape=(3, 3)), ValueError),
        CompanionPath("gym-goal-unknown", lambda: env_cls(goal="x"), ValueError),
        CompanionPath(
            "gym-goal-repeated",
            lambda: env_cls(shape=(2, 3), goal=[[0, 0, 1], [2, 3, 4]]),
            ValueError,
        ),
        CompanionPath(
            "gym-shape-reset-unreachable",
            lambda: shaped_goal.reset(options={"board": [[2, 1, 3], [4, 5, 0]]}),
            ValueError,
        ),
        CompanionPath("gym-unknown-reward", lambda: env_cls(3, reward="x"), ValueError),  # type: ignore[arg-type]
        CompanionPath("gym-action-7", lambda: env.step(7), ValueError),
        CompanionPath(
            "gym-reset-unsolvable",
            lambda: env.reset(options={"board": _B3_UNSOLVABLE}),
            ValueError,
        ),
        CompanionPath("gym-reset-unknown-option", lambda: env.reset(options={"x": 1}), ValueError),
        CompanionPath("gym-state-damaged", restore_damaged, ValueError),
        CompanionPath(
            "vector-step-wrong-shape", lambda: vector.step(vector_actions[:3]), ValueError
        ),
        CompanionPath("vector-step-floats", lambda: vector.step(vector_actions * 1.0), TypeError),  # type: ignore[arg-type]
        CompanionPath("vector-reset-seed-count", lambda: vector.reset(seed=[1]), ValueError),
    ]


def companion_paths() -> list[CompanionPath]:
    """The rows of the companion packages that are installed."""
    return solver_paths() + gym_paths()
