"""Solutions: valid, optimal where promised, the same from every road to them."""

from __future__ import annotations

import random
from concurrent.futures import ThreadPoolExecutor

import korvane
import korvane_solver as ks
import numpy as np
import pytest
from puzzle_model import apply, goal, random_solvable, random_walk, solves

# The table heuristics of the 4x4 board that build in seconds (pdb_78 is prepare()'s job).
QUICK_4X4 = [
    h for h in ("manhattan", "linear_conflict", "pdb_555", "pdb_663") if h in ks.HEURISTICS
]


@pytest.mark.parametrize("side", [2, 3, 4])
def test_solution_solves_the_game(side: int) -> None:
    for _ in range(3 if side == 4 else 10):
        game = korvane.PuzzleCore(side)
        board = game.get_puzzle()
        moves = ks.solve(board)
        if moves:
            assert game.move_sequence(moves) is True
        assert game.get_puzzle() == goal(side)


def test_3x3_solutions_are_optimal(bfs_3x3: dict[tuple[int, ...], int], rng: random.Random) -> None:
    boards = [random_solvable(3, rng) for _ in range(40)]
    for board in boards:
        moves = ks.solve(board)
        assert solves(board, moves)
        assert len(moves) == bfs_3x3[tuple(v for row in board for v in row)]


def test_distance_table_counts_the_positions_it_walks(rng: random.Random) -> None:
    # One position expanded a move, the fewest any search can: counts compare with IDA*'s.
    for _ in range(5):
        board = random_solvable(3, rng)
        r = ks.search(board)
        assert (r.heuristic, r.nodes) == ("distance_table", r.length)
        assert ks.search(board, heuristic="manhattan").nodes >= r.nodes


@pytest.mark.parametrize("side", [1, 2, 3, 4])
def test_solved_board_needs_no_moves(side: int) -> None:
    assert ks.solve(goal(side)) == ""
    r = ks.search(goal(side))
    assert (r.moves, r.length, r.nodes, r.lower_bound, r.optimal) == ("", 0, 0, 0, True)


def test_search_result(rng: random.Random) -> None:
    board = random_walk(4, 40, rng)
    r = ks.search(board, heuristic="manhattan")
    assert solves(board, r.moves)
    assert r.length == len(r.moves) <= 40
    assert r.heuristic == "manhattan"
    assert r.lower_bound == ks.lower_bound(board, "manhattan") <= r.length
    assert r.nodes >= 1 and r.seconds >= 0
    assert (r.weight, r.optimal) == (1.0, True)
    assert r.moves == ks.solve(board, heuristic="manhattan")
    with pytest.raises(AttributeError):
        r.moves = ""  # type: ignore[misc]


@pytest.mark.parametrize("heuristic", QUICK_4X4)
def test_every_heuristic_finds_the_optimal_length(heuristic: str, rng: random.Random) -> None:
    for _ in range(4):
        board = random_walk(4, 36, rng)
        reference = ks.solve(board, heuristic="manhattan")
        r = ks.search(board, heuristic=heuristic)
        assert solves(board, r.moves)
        assert r.length == len(reference)
        assert r.heuristic == heuristic
        assert r.lower_bound <= r.length


def test_automatic_heuristic_names_the_one_used(rng: random.Random) -> None:
    r = ks.search(random_walk(4, 30, rng))
    assert r.heuristic in ks.HEURISTICS


@pytest.mark.parametrize("weight", [1, 1.25, 2, 5.5])
def test_weighted_search_is_within_its_bound(
    weight: float, bfs_3x3: dict[tuple[int, ...], int], rng: random.Random
) -> None:
    for _ in range(10):
        board = random_solvable(3, rng)
        r = ks.search(board, weight=weight)
        assert solves(board, r.moves)
        assert r.length <= weight * bfs_3x3[tuple(v for row in board for v in row)]
        assert r.weight == weight and r.optimal is (weight == 1)


def test_lower_bounds(rng: random.Random) -> None:
    assert ks.lower_bound(goal(9)) == 0
    # One tile a row away and two tiles swapped in a row: 1 and 2 + the conflict's 2.
    board = apply(goal(3), "U")
    assert ks.lower_bound(board, "manhattan") == 1
    swapped = [[2, 1, 3], [4, 5, 6], [7, 8, 0]]
    assert ks.lower_bound(swapped, "manhattan") == 2
    assert ks.lower_bound(swapped, "linear_conflict") == 4
    for side in (5, 7, 12):
        b = random_solvable(side, rng)
        expected = sum(
            abs(r - (v - 1) // side) + abs(c - (v - 1) % side)
            for r, row in enumerate(b)
            for c, v in enumerate(row)
            if v
        )
        assert ks.lower_bound(b) == expected
        assert ks.lower_bound(b, "linear_conflict") >= expected


def test_solve_many_gives_solve_s_answers(rng: random.Random) -> None:
    boards = [random_solvable(3, rng) for _ in range(30)] + [
        random_walk(4, 40, rng) for _ in range(6)
    ]
    boards += [goal(1), goal(2)]
    expected = [ks.solve(b) for b in boards]
    assert ks.solve_many(boards) == expected
    assert ks.solve_many(boards, threads=1) == expected
    assert ks.solve_many(iter(boards), threads=3) == expected
    assert ks.solve_many([]) == []


def test_solve_many_takes_a_3d_array(rng: random.Random) -> None:
    boards = [random_solvable(3, rng) for _ in range(12)]
    assert ks.solve_many(np.array(boards, dtype=np.int8)) == [ks.solve(b) for b in boards]
    assert ks.solve_many([np.array(b) for b in boards]) == [ks.solve(b) for b in boards]
    with pytest.raises(ValueError) as raised:
        ks.solve_many(np.array(boards[0]))
    assert str(raised.value) == "boards array must have 3 dimensions, not 2"


def test_solve_many_with_options(rng: random.Random) -> None:
    boards = [random_solvable(3, rng) for _ in range(12)]
    assert ks.solve_many(boards, weight=2) == [ks.solve(b, weight=2) for b in boards]
    assert ks.solve_many(boards, heuristic="manhattan") == [ks.solve(b) for b in boards]


def test_python_threads_solve_at_once(rng: random.Random) -> None:
    boards = [random_solvable(3, rng) for _ in range(48)]
    expected = [ks.solve(b) for b in boards]
    with ThreadPoolExecutor(max_workers=8) as pool:
        assert list(pool.map(ks.solve, boards)) == expected


@pytest.mark.parametrize("side", [1, 2, 3, 4, 5, 8, 13])
def test_fast_solutions_are_valid(side: int, rng: random.Random) -> None:
    for _ in range(5):
        board = random_solvable(side, rng)
        moves = ks.solve(board, optimal=False)
        assert set(moves) <= set("UDLR")
        assert solves(board, moves)
        r = ks.search(board, optimal=False)
        assert (r.moves, r.nodes, r.heuristic, r.weight, r.optimal) == (moves, 0, None, None, False)
        assert r.lower_bound == ks.lower_bound(board) <= r.length


@pytest.mark.parametrize("side", [2, 3, 4, 6, 10])
def test_fast_solution_solves_the_game(side: int) -> None:
    game = korvane.PuzzleCore(side)
    moves = ks.solve(game.get_puzzle(), optimal=False)
    if moves:
        assert game.move_sequence(moves) is True
    assert game.get_puzzle() == goal(side)


def test_fast_solve_many_gives_solve_s_answers(rng: random.Random) -> None:
    boards = [random_solvable(side, rng) for side in (2, 3, 5, 7, 9) for _ in range(4)]
    assert ks.solve_many(boards, optimal=False) == [ks.solve(b, optimal=False) for b in boards]


@pytest.mark.parametrize(
    ("side", "steps", "weight"),
    [
        (5, 24, 1),
        (5, 40, 2),
        (6, 40, 2),
        (8, 40, 3),
        # Every side is searched: above 8, and above 255 (cells of 32 bits).
        (9, 16, 1),
        (12, 20, 1.5),
        (20, 12, 1),
        (20, 40, 3),
        (300, 4, 1),
    ],
)
def test_large_side_search_keeps_its_bound(
    side: int, steps: int, weight: float, rng: random.Random
) -> None:
    # A walk of `steps` moves bounds the optimal length; the time limit only guards the run.
    board = random_walk(side, steps, rng)
    r = ks.search(board, weight=weight, time_limit=120)
    assert solves(board, r.moves)
    assert r.lower_bound <= r.length <= weight * min(steps, r.lower_bound)
    assert r.length % 2 == steps % 2  # the blank ends where the walk started it
    assert r.heuristic in ks.HEURISTICS
    assert r.optimal is (weight == 1)


def test_search_of_a_hard_wide_board_runs_to_its_time_limit(rng: random.Random) -> None:
    with pytest.raises(TimeoutError, match="no solution within the time limit of 0.3 s"):
        ks.search(random_solvable(10, rng), optimal=True, time_limit=0.3)


def test_search_that_cannot_fit_in_memory_is_refused_before_it_starts() -> None:
    # The goal transposed: a Manhattan distance of 2.7e9, whose path alone would take hundreds
    # of gigabytes. (The transposition swaps 1600 x 1599 / 2 pairs, an even number: solvable.)
    side = 1600
    board = [[c * side + r + 1 for c in range(side)] for r in range(side)]
    board[-1][-1] = 0
    with pytest.raises(MemoryError, match=r"^a search of a side-1600 board needs about \d+ MB"):
        ks.search(board, weight=2, time_limit=60)


@pytest.mark.parametrize("side", [1, 2, 3, 4, 5, 6, 12])
def test_default_is_optimal_up_to_side_4_and_fast_above(side: int, rng: random.Random) -> None:
    # The command line's default: a search where it is quick, the fast solver above.
    board = random_walk(side, 30, rng) if side <= 4 else random_solvable(side, rng)
    searched = side <= 4
    moves = ks.solve(board)
    assert solves(board, moves)
    assert moves == (ks.solve(board, optimal=True) if searched else ks.solve(board, optimal=False))
    # Every road gives the same solution, and the result says what it guarantees.
    assert "".join(ks.iter_solve(board, chunk=7)) == moves
    assert ks.solve_many([board, goal(2)], threads=2) == [moves, ""]
    r = ks.search(board)
    assert r.moves == moves
    assert (r.optimal, r.weight) == ((True, 1.0) if searched else (False, None))
    assert (r.heuristic is None) is not searched
    assert r.seconds > 0 if not searched else r.seconds >= 0  # the fast solver's is measured


def test_solve_many_default_mixes_sides(rng: random.Random) -> None:
    boards = [random_walk(4, 30, rng), random_solvable(7, rng), random_solvable(3, rng)]
    assert ks.solve_many(boards) == [ks.solve(b) for b in boards]
    assert ks.solve_many(boards)[1] == ks.solve(boards[1], optimal=False)


def test_a_weight_or_a_heuristic_asks_for_a_search_on_any_side(rng: random.Random) -> None:
    board = random_walk(5, 10, rng)
    bounded = ks.search(board, weight=2)
    assert (bounded.weight, bounded.optimal) == (2.0, False) and bounded.nodes > 0
    named = ks.search(board, heuristic="linear_conflict")
    assert (named.heuristic, named.weight, named.optimal) == ("linear_conflict", 1.0, True)
    proof = ks.search(board, optimal=True, weight=1)
    assert (proof.length, proof.optimal) == (named.length, True)
