"""iter_solve: the solution in chunks, stopped when the generator is closed or dropped; and the
refusal of fast solutions too large for one str."""

from __future__ import annotations

import gc
import random
import subprocess
import sys
import textwrap
from pathlib import Path

import korvane_solver as ks
import puzzle_model
import pytest
from puzzle_model import apply, goal, random_solvable, random_walk, solves
from solver_boards import run_in_session, thread_count


@pytest.mark.parametrize(
    ("side", "chunk"), [(1, 3), (2, 1), (3, 2), (5, 7), (9, 64), (30, 1000), (30, 65536)]
)
def test_chunks_join_to_the_fast_solution(side: int, chunk: int, rng: random.Random) -> None:
    board = random_solvable(side, rng)
    pieces = list(ks.iter_solve(board, optimal=False, chunk=chunk))
    assert all(len(p) == chunk for p in pieces[:-1])
    assert all(0 < len(p) <= chunk for p in pieces)
    moves = "".join(pieces)
    assert moves == ks.solve(board, optimal=False)
    assert solves(board, moves)


@pytest.mark.parametrize("chunk", [1, 5, 1000])
def test_chunks_join_to_the_optimal_solution(chunk: int, rng: random.Random) -> None:
    board = random_walk(4, 30, rng)
    pieces = list(ks.iter_solve(board, optimal=True, chunk=chunk))
    assert all(0 < len(p) <= chunk for p in pieces)
    assert "".join(pieces) == ks.solve(board)
    assert "".join(ks.iter_solve(board, weight=2)) == ks.solve(board, weight=2)


def test_solved_board_streams_nothing() -> None:
    assert list(ks.iter_solve(goal(6))) == []
    assert list(ks.iter_solve(goal(3), optimal=True)) == []


def _big_board() -> list[list[int]]:
    # Side 300, scrambled: tens of millions of moves, far more than the few chunks read here.
    return random_solvable(300, random.Random(300))


@pytest.mark.parametrize("how", ["close", "drop", "unstarted"])
def test_stopping_early_stops_the_producer(how: str) -> None:
    before = thread_count()
    stream = ks.iter_solve(_big_board(), chunk=1000)
    if how != "unstarted":
        assert [len(next(stream)) for _ in range(3)] == [1000] * 3
    if how == "close":
        stream.close()
        with pytest.raises(StopIteration):
            next(stream)
    else:
        del stream
        gc.collect()
    assert thread_count(settle_to=before) == before


def test_board_is_checked_at_the_call() -> None:
    # Before the first next(): a generator that fails late would hide the mistake.
    with pytest.raises(ValueError):
        ks.iter_solve([[2, 1], [3, 0]])


def test_too_large_for_one_str_is_refused_before_the_work() -> None:
    side = next(
        s
        for s in (1000, 2000, 4000, 8000)
        if ks._native.fast_length_bound(s, s) > ks._native.text_limit()
    )
    board = apply(goal(side), "U")
    bound, limit = ks._native.fast_length_bound(side, side), ks._native.text_limit()
    text = (
        f"a fast solution of a side-{side} board can have up to {bound} moves,"
        " more than one str may hold"
        f" here ({limit} letters); iter_solve(board) streams it in chunks"
    )
    with pytest.raises(MemoryError) as raised:
        ks.solve(board, optimal=False)
    assert str(raised.value) == text
    with pytest.raises(MemoryError) as raised:
        ks.solve_many([goal(2), board], optimal=False)
    assert str(raised.value) == f"boards[1]: {text}"
    # The stream takes the same board: it never holds the whole solution.
    stream = ks.iter_solve(board)
    assert set(next(stream)) <= set("UDLR")
    stream.close()


CLOSE_TWICE = textwrap.dedent(
    """
    import random
    import sys
    import threading
    import korvane_solver as ks
    sys.path[:0] = sys.argv[1:]
    from puzzle_model import random_solvable
    stream = ks._native.FastStream(random_solvable(300, random.Random(300)), 1000)
    next(stream)
    start = threading.Barrier(2)
    def close():
        start.wait()
        stream.close()
    threads = [threading.Thread(target=close) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print("closed", list(stream))
    """
)


def test_close_from_two_threads_at_once() -> None:
    # A child of its own: a close that deadlocks must not hang the test run.
    helpers = [str(Path(f).parent) for f in (__file__, puzzle_model.__file__)]
    for _ in range(5):
        done = subprocess.run(
            [sys.executable, "-c", CLOSE_TWICE, *helpers],
            capture_output=True,
            text=True,
            timeout=60,
            check=False,
        )
        assert (done.returncode, done.stdout) == (0, "closed []\n"), done.stderr


FORKED = textwrap.dedent(
    """
    import gc
    import os
    import random
    import sys
    import time
    import korvane_solver as ks
    def say(*parts):  # one write: the two processes share the pipe
        os.write(1, (" ".join(map(str, parts)) + "\\n").encode())
    sys.path[:0] = sys.argv[1:-1]
    from puzzle_model import random_solvable, solves
    first = sys.argv[-1]
    stream = ks.iter_solve(random_solvable(300, random.Random(300)), chunk=1000)
    next(stream)
    time.sleep(0.2)  # the producer fills the queue and waits: the child inherits a waiter
    pid = os.fork()
    if pid == 0:
        # The child: the stream's producer stayed in the parent.
        if first == "next":
            try:
                next(stream)
            except RuntimeError as e:
                say("child:", e)
        elif first == "close":
            stream.close()
        del stream
        gc.collect()
        board = random_solvable(40, random.Random(40))
        say("child solves:", solves(board, "".join(ks.iter_solve(board, chunk=99))))
        os._exit(0)
    # The parent's stream goes on.
    say("parent reads:", len(next(stream)))
    stream.close()
    say("child status:", os.waitpid(pid, 0)[1])
    """
)


@pytest.mark.parametrize("first", ["next", "close", "drop"])
def test_forked_child_never_waits_for_the_parents_producer(first: str) -> None:
    helpers = [str(Path(f).parent) for f in (__file__, puzzle_model.__file__)]
    code, out, err = run_in_session([sys.executable, "-c", FORKED, *helpers, first])
    error = (
        "child: this stream was started before os.fork(): its producer stayed in the parent"
        " process; start a new stream in the child\n"
    )
    expected = [
        *([error] if first == "next" else []),
        "child solves: True\n",
        "child status: 0\n",
        "parent reads: 1000\n",
    ]
    assert (code, sorted(out.splitlines(keepends=True))) == (0, sorted(expected)), err
