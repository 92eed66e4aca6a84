"""Games played from many Python threads, and games created in forked children.

The interpreter switches threads as often as it can (sys.setswitchinterval(1e-6)). Nothing
may crash, every board must stay a permutation of 0..mode*mode-1, and a forked child must
neither repeat its parent's scramble nor hang on the fault report.
"""

from __future__ import annotations

import os
import random
import select
import signal
import sys
import threading
import time
import warnings

import korvane
import pytest

from support import SANITIZED, ZERO_FAULT, quiet_stderr

ROUNDS = 30 if SANITIZED else 200


@pytest.fixture(autouse=True)
def fast_switching():
    saved = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    try:
        yield
    finally:
        sys.setswitchinterval(saved)


def is_permutation(board: list[list[int]], mode: int) -> bool:
    return (
        len(board) == mode
        and all(len(row) == mode for row in board)
        and sorted(cell for row in board for cell in row) == list(range(mode * mode))
    )


def run_threads(target, count: int, timeout: float = 120.0) -> None:
    """Runs `target(index)` on `count` threads; re-raises the first failure of any of them."""
    failures: list[BaseException] = []

    def body(index: int) -> None:
        try:
            target(index)
        except BaseException as error:  # noqa: BLE001 - report faults too, not just Exceptions
            failures.append(error)

    threads = [threading.Thread(target=body, args=(i,)) for i in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout)
        assert not thread.is_alive(), "a thread did not finish"
    if failures:
        raise failures[0]


def play(game: korvane.PuzzleCore, rng: random.Random) -> None:
    """One random call of a method that changes or reads the game."""
    choice = rng.randrange(6)
    if choice == 0:
        assert game.move_tile(rng.choice("UDLRx")) in (None, "U", "D", "L", "R")
    elif choice == 1:
        assert game.move_sequence("".join(rng.choice("udlrUDLRß") for _ in range(20))) in (
            True,
            False,
        )
    elif choice == 2:
        assert set(game.get_cmds_str()) <= set("UDLRxS")
    elif choice == 3:
        game.duration()
    else:
        assert is_permutation(game.get_puzzle(), game.get_mode())


def test_threads_on_their_own_games() -> None:
    def worker(index: int) -> None:
        rng = random.Random(index)
        for _ in range(ROUNDS // 4):
            mode = rng.randrange(1, 6)
            game = korvane.PuzzleCore(mode)
            for _ in range(20):
                play(game, rng)
            assert is_permutation(game.get_puzzle(), mode)
            del game

    run_threads(worker, 16)


def test_threads_sharing_games() -> None:
    games = [korvane.PuzzleCore(mode) for mode in (2, 3, 4, 5)]

    def worker(index: int) -> None:
        rng = random.Random(1000 + index)
        for _ in range(ROUNDS):
            slot = rng.randrange(len(games))
            if index % 4 == 0 and rng.random() < 0.2:
                # Drop a shared game while other threads may be playing it.
                games[slot] = korvane.PuzzleCore(games[slot].get_mode())
            else:
                play(games[slot], rng)

    run_threads(worker, 12)
    for game in games:
        assert is_permutation(game.get_puzzle(), game.get_mode())
        assert set(game.get_cmds_str()) <= set("UDLRxS")


def test_threads_sharing_a_game_never_meet_a_borrow() -> None:
    # Thread switches fall between calls, never inside one, so no borrow is ever refused.
    game = korvane.PuzzleCore(3)
    game.move_sequence("")

    def worker(index: int) -> None:
        for _ in range(2000):
            game.move_tile("U")
            game.get_puzzle()
            game.get_cmds_str()

    run_threads(worker, 4)
    assert game.get_cmds_str() == "U" * 8000


def test_faults_from_many_threads_are_reported_whole(capfd) -> None:
    per_thread = 10 if SANITIZED else 40

    def worker(index: int) -> None:
        game = korvane.PuzzleCore(3)
        for _ in range(per_thread):
            with pytest.raises(BaseException) as caught:
                korvane.PuzzleCore(0)
            assert type(caught.value).__name__ == "InternalFault"
            assert str(caught.value) == ZERO_FAULT
            game.move_sequence("ulDR")  # the games keep working between faults

    run_threads(worker, 8)
    lines = capfd.readouterr().err.splitlines()
    assert lines.count(ZERO_FAULT) == 8 * per_thread


def _wait(pid: int, timeout: float) -> int:
    """The child's exit status; kills it and fails if it has not ended within `timeout`."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.01)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    raise AssertionError("forked child hung")


def _read_all(fd: int, timeout: float) -> bytes:
    chunks = []
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            chunks.append(chunk)
    os.close(fd)
    return b"".join(chunks)


def _fork_child_game() -> str:
    """Forks a child that makes a game, meets a fault, and sends back its scramble."""
    read_end, write_end = os.pipe()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)  # fork with threads running
        pid = os.fork()
    if pid == 0:
        code = 1
        try:
            os.close(read_end)
            cmds = korvane.PuzzleCore(4).get_cmds_str()
            try:
                korvane.PuzzleCore(0)
            except BaseException as error:  # noqa: BLE001
                code = 0 if str(error) == ZERO_FAULT else 3
            os.write(write_end, cmds.encode())
        finally:
            os._exit(code)
    os.close(write_end)
    cmds = _read_all(read_end, 60.0).decode()
    assert _wait(pid, 60.0) == 0
    return cmds


@pytest.mark.skipif(not hasattr(os, "fork"), reason="needs fork")
def test_forked_children_scramble_anew_and_report_faults() -> None:
    parent = korvane.PuzzleCore(4).get_cmds_str()  # seeds this thread's generator first
    stop = threading.Event()

    def fault_loop(index: int) -> None:
        while not stop.is_set():
            try:
                korvane.PuzzleCore(0)
            except BaseException:  # noqa: BLE001
                pass
            korvane.PuzzleCore(2).move_sequence("ul")

    faulting = [threading.Thread(target=fault_loop, args=(i,)) for i in range(3)]
    with quiet_stderr():  # the fault loops write many reports
        try:
            for thread in faulting:
                thread.start()
            children = [_fork_child_game() for _ in range(4 if SANITIZED else 8)]

            # A thread that made games before forking: its generator is reseeded too.
            from_thread: list[str] = []

            def fork_from_thread(index: int) -> None:
                korvane.PuzzleCore(3)
                from_thread.append(_fork_child_game())
                from_thread.append(korvane.PuzzleCore(4).get_cmds_str())

            run_threads(fork_from_thread, 1)
        finally:
            stop.set()
            for thread in faulting:
                thread.join(60)
    after = korvane.PuzzleCore(4).get_cmds_str()
    scrambles = [parent, after, *children, *from_thread]
    assert all(len(s) == 1000 for s in scrambles)
    assert len(set(scrambles)) == len(scrambles)
