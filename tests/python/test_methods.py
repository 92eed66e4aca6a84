"""The six methods as Python sees them: results, their types, and what they change."""

from __future__ import annotations

import re

import pytest
from korvane import PuzzleCore

from puzzle_model import goal
from support import StrSub

SOLVED_3 = goal(3)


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
    ("side", "letter", "result", "board"),
    [
        (3, "U", "U", [[1, 2, 3], [4, 5, 0], [7, 8, 6]]),
        (3, "L", "L", [[1, 2, 3], [4, 5, 6], [7, 0, 8]]),
        (3, "D", None, None),
        (3, "R", None, None),
        (3, "u", None, None),
        (3, "x", None, None),
        (3, "é", None, None),
        (3, "😀", None, None),
        # Side 4 takes a path of its own.
        (4, "U", "U", [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 0], [13, 14, 15, 12]]),
        (4, StrSub("L"), "L", [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12], [13, 14, 0, 15]]),
        (4, "D", None, None),
        (4, StrSub("R"), None, None),
        (4, "l", None, None),
    ],
)
def test_move_tile_on_the_solved_layout(solved, side, letter, result, board) -> None:
    game = solved(side)
    game.move_sequence("")
    returned = game.move_tile(letter)
    if result is None:
        assert returned is None
    else:
        # A plain str, also for a str subclass given as the letter.
        assert type(returned) is str and returned == result
    assert game.get_puzzle() == (goal(side) if board is None else board)
    assert game.get_cmds_str() == letter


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
