"""The six methods as Python sees them: results, their types, and what they change."""

from __future__ import annotations

import re
import sys
import threading

import pytest
from korvane import PuzzleCore

SOLVED_3 = [[1, 2, 3], [4, 5, 6], [7, 8, 0]]


def test_fresh_log_replays_to_the_board(replay) -> None:
    for mode in (1, 2, 3, 4, 7):
        game = PuzzleCore(mode)
        cmds = game.get_cmds_str()
        assert type(cmds) is str
        assert re.fullmatch("[UDLR]{1000}", cmds)
        assert replay(mode, cmds) == game.get_puzzle()


def test_get_puzzle_hands_out_independent_copies() -> None:
    game = PuzzleCore(3)
    first = game.get_puzzle()
    second = game.get_puzzle()
    assert first == second
    assert first is not second and first[0] is not second[0]
    assert type(first) is list and all(type(row) is list for row in first)
    assert all(type(n) is int for row in first for n in row)
    first[0][0] = 99
    first.append([])
    assert game.get_puzzle() == second


@pytest.mark.parametrize(
    ("letter", "result", "board"),
    [
        ("U", "U", [[1, 2, 3], [4, 5, 0], [7, 8, 6]]),
        ("L", "L", [[1, 2, 3], [4, 5, 6], [7, 0, 8]]),
        ("D", None, SOLVED_3),
        ("R", None, SOLVED_3),
        ("u", None, SOLVED_3),
        ("x", None, SOLVED_3),
        ("é", None, SOLVED_3),
        ("😀", None, SOLVED_3),
    ],
)
def test_move_tile_on_the_solved_layout(solved, letter, result, board) -> None:
    game = solved(3)
    game.move_sequence("")
    returned = game.move_tile(letter)
    if result is None:
        assert returned is None
    else:
        assert type(returned) is str and returned == result
    assert game.get_puzzle() == board
    assert game.get_cmds_str() == letter


class _Letter(str):
    pass


@pytest.mark.parametrize(
    ("letter", "result", "board"),
    [
        ("U", "U", [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 0], [13, 14, 15, 12]]),
        (_Letter("L"), "L", [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12], [13, 14, 0, 15]]),
        ("D", None, None),
        (_Letter("R"), None, None),
        ("l", None, None),
    ],
)
def test_move_tile_on_the_solved_4x4_layout(solved, letter, result, board) -> None:
    game = solved(4)
    before = game.get_puzzle()
    returned = game.move_tile(letter)
    if result is None:
        assert returned is None
        assert game.get_puzzle() == before
    else:
        # A plain str, also for a str subclass given as the letter.
        assert type(returned) is str and returned == result
        assert game.get_puzzle() == board


def test_move_tile_logs_every_letter() -> None:
    game = PuzzleCore(2)
    before = game.get_cmds_str()
    for letter in "UxLé😀":
        game.move_tile(letter)
    assert game.get_cmds_str() == before + "UxLé😀"


@pytest.mark.parametrize(
    ("text", "result", "cmds"),
    [
        ("", False, ""),
        ("DU", True, "D"),
        ("UD", True, "UD"),
        ("ul", False, "UL"),
        ("ß", True, "S"),
        ("ulrdU", True, "ULRD"),
        ("ULDR", False, "ULDR"),
    ],
)
def test_move_sequence_on_the_solved_layout(solved, text, result, cmds) -> None:
    game = solved(3)
    returned = game.move_sequence(text)
    assert returned is result
    assert game.get_cmds_str() == cmds


def test_move_sequence_upper_cases_and_stops_when_solved(solved) -> None:
    game = solved(3)
    assert game.move_sequence("U") is False
    # Sharp s becomes two capital S on an unsolved board: nothing moves, both are logged.
    assert game.move_sequence("ß") is False
    assert game.get_cmds_str() == "SS"
    assert game.move_sequence("dxu") is True
    assert game.get_cmds_str() == "D"
    assert game.get_puzzle() == SOLVED_3


def test_mode_one_sequences_are_solved_at_once() -> None:
    game = PuzzleCore(1)
    assert game.move_sequence("UDLR") is True
    assert game.get_cmds_str() == "U"
    assert game.move_tile("U") is None


@pytest.mark.parametrize("mode", [1, 2, 9, 200])
def test_get_mode(mode) -> None:
    value = PuzzleCore(mode).get_mode()
    assert type(value) is int and value == mode


def test_duration_of_a_fresh_game() -> None:
    text = PuzzleCore(2).duration()
    assert type(text) is str and text == "0:0:0"


def test_forked_child_scrambles_differently(run_python) -> None:
    done = run_python(
        "import os, korvane\n"
        "korvane.PuzzleCore(3)\n"  # the parent's generator is in use before the fork
        "r, w = os.pipe()\n"
        "pid = os.fork()\n"
        "if pid == 0:\n"
        "    os.write(w, korvane.PuzzleCore(3).get_cmds_str().encode())\n"
        "    os._exit(0)\n"
        "os.close(w)\n"
        "os.waitpid(pid, 0)\n"
        "child = os.read(r, 4096).decode()\n"
        "print(len(child), child != korvane.PuzzleCore(3).get_cmds_str())\n")
    assert done.stdout.split() == ["1000", "True"]


def test_threads_sharing_a_game_never_meet_a_borrow() -> None:
    # Thread switches fall between calls, never inside one, so no borrow is ever refused.
    game = PuzzleCore(3)
    game.move_sequence("")
    errors: list[BaseException] = []

    def play() -> None:
        try:
            for _ in range(2000):
                game.move_tile("U")
                game.get_puzzle()
                game.get_cmds_str()
        except BaseException as error:  # noqa: BLE001
            errors.append(error)

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    try:
        threads = [threading.Thread(target=play) for _ in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    finally:
        sys.setswitchinterval(interval)
    assert errors == []
    assert game.get_cmds_str() == "U" * 8000
