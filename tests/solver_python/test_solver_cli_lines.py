"""The command line's reading of input lines, over any text: every line but a blank or comment
one gives one output line, its solution or "error" with a one-line message naming it on standard
error, and the exit status the command line documents (0 all answered, 2 a bad board), never a
traceback.

The properties run in-process through korvane_solver.cli (the installed package) for speed; a few
runs of the real command check the same in a child process. The profile comes from the
KORVANE_HYPOTHESIS_PROFILE environment variable: "ci" (default), "deep" or "sanitize".
"""

from __future__ import annotations

import contextlib
import io
import json
import os
import subprocess
import sys

import pytest
from hypothesis import HealthCheck, example, given, settings
from hypothesis import strategies as st
from korvane_solver import cli
from puzzle_model import solves
from solver_boards import SEARCHES_EVERY_SHAPE

_PROFILES = {
    "ci": dict(max_examples=150),
    "deep": dict(max_examples=3000),
    "sanitize": dict(max_examples=40),
}
_PROFILE = os.environ.get("KORVANE_HYPOTHESIS_PROFILE", "ci")
_SETTINGS = settings(
    **_PROFILES.get(_PROFILE, _PROFILES["ci"]),
    deadline=None,
    suppress_health_check=[HealthCheck.too_slow],
)

# The command line solves boards of up to 16 cells optimally: permutations of more cells than
# this are left out of the in-process runs, whose searches must stay cheap (text that happens to
# spell one is rare).
_MAX_RUN_CELLS = 9

# A line as standard input gives it: no line break (universal newlines splits on \r too), and
# no lone surrogates (the stream decodes UTF-8).
_any_line = st.text(
    alphabet=st.characters(exclude_categories=("Cs",), exclude_characters="\r\n"), max_size=60
)

# Text made of the pieces the grammar is made of, in any order: numbers, separators, JSON.
_TOKENS = [
    *"0123456789",
    "-1",
    "+2",
    "16",
    "007",
    " ",
    "  ",
    ",",
    ", ",
    "\t",
    "\u00a0",
    "/",
    "[",
    "]",
    "[[",
    "]]",
    "x",
    "1.5",
    "true",
    "null",
    '"3"',
    "\u0661",  # an Arabic-Indic digit: a decimal digit to int() and to \d alike
    "\u00b2",  # a superscript two: no decimal digit
    "#",
    "_",
    "9" * 4301,  # past int()'s digit limit
]
_token_line = st.lists(st.sampled_from(_TOKENS), max_size=24).map("".join)


@st.composite
def _written_board(draw: st.DrawFn) -> str:
    """A board of 1 to 3 rows and columns written in one of the documented forms, with values
    that are a permutation or drawn from around the range (repeats, negatives, too large)."""
    height, width = draw(st.integers(1, 3)), draw(st.integers(1, 3))
    n = height * width
    if draw(st.booleans()):
        cells = draw(st.permutations(range(n)))
    else:
        cells = draw(st.lists(st.integers(-2, n + 1), min_size=n, max_size=n))
    rows = [list(cells[r * width : (r + 1) * width]) for r in range(height)]
    form = draw(st.sampled_from(["spaces", "commas", "json"]))
    if form == "json":
        return json.dumps(rows)
    sep = " " if form == "spaces" else ", "
    pad = draw(st.sampled_from(["", " ", "\t", "  "]))
    return pad + "/".join(sep.join(map(str, row)) for row in rows) + pad


lines = st.one_of(_any_line, _token_line, _written_board())


def _parsed(line: str) -> list[list[int]] | str:
    """What parse_board makes of a line: its rows, or the BoardError's text."""
    try:
        rows = cli.parse_board(line)
    except cli.BoardError as e:
        return str(e)
    return rows


def _is_permutation(rows: list[list[int]]) -> bool:
    return sorted(v for row in rows for v in row) == list(range(len(rows) * len(rows[0])))


def _left_out(rows: list[list[int]]) -> bool:
    """A board whose search is no line-reading matter: a large one, or one of a shape this build
    does not search."""
    cells = len(rows) * len(rows[0])
    searched = SEARCHES_EVERY_SHAPE or len(rows) == len(rows[0]) or cells == 1
    return _is_permutation(rows) and (cells > _MAX_RUN_CELLS or not searched)


def _run(stdin_lines: list[str]) -> tuple[int, str, str]:
    """The command line with default options over these lines of standard input, in-process."""
    options = cli.build_parser().parse_args([])
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        status = cli.run(options, [line + "\n" for line in stdin_lines])
    return status, out.getvalue(), err.getvalue()


@_SETTINGS
@given(lines)
@example("")
@example("   ")
@example("[]")
@example("[[]]")
@example("0")
@example("1 2/3 0")
@example("[[1, 2], [3, 0]]")
@example("[[1, 2], [3, true]]")
@example("1 2//3 0")
@example("\u0661 2/3 0")
def test_parse_board_gives_rows_of_one_width_or_a_one_line_error(line: str) -> None:
    result = _parsed(line)  # any other exception fails the test
    if isinstance(result, str):
        assert result and "\n" not in result and "\r" not in result
        return
    assert result and result[0]
    assert all(len(row) == len(result[0]) for row in result)
    assert all(type(v) is int for row in result for v in row)


def _skipped(line: str) -> bool:
    """A blank line, or a comment: # first."""
    return not line.strip() or line.strip().startswith("#")


@_SETTINGS
@given(st.lists(lines, min_size=1, max_size=5))
@example(["", "# note", "1 2/0 3", "  "])
def test_every_line_gets_its_answer_line_and_documented_status(stdin_lines: list[str]) -> None:
    # The lines that get an answer, with their numbers from 1.
    read = [(n, line) for n, line in enumerate(stdin_lines, 1) if not _skipped(line)]
    boards = [_parsed(line) for _, line in read]
    if any(not isinstance(b, str) and _left_out(b) for b in boards):
        return
    status, out, err = _run(stdin_lines)
    answers = out.split("\n")
    assert answers[-1] == "" and len(answers) == len(read) + 1
    assert err == "" or err.endswith("\n")
    messages = [m + "\n" for m in err.split("\n")[:-1]]
    errors = 0
    numbers = [n for n, _ in read]
    for number, board, answer in zip(numbers, boards, answers, strict=False):
        if answer == cli.ERROR_LINE:
            # The messages come in input order, one line each, naming the line.
            message = messages[errors]
            errors += 1
            assert message.startswith(f"korvane_solver: line {number}: ")
            if isinstance(board, str):
                assert message == f"korvane_solver: line {number}: {board}\n"
        else:
            assert not isinstance(board, str), f"line {number} was answered: {board}"
            assert solves(board, answer)
    assert errors == len(messages)
    assert status == (2 if errors else 0)


def _run_child(stdin: str) -> subprocess.CompletedProcess[str]:
    return subprocess.run(
        [sys.executable, "-P", "-m", "korvane_solver"],
        input=stdin,
        capture_output=True,
        text=True,
        timeout=60,
    )


def test_real_command_over_a_mix_of_lines() -> None:
    mixed = [
        "1 2 3/4 5 6/7 0 8",
        "\u2603 snow",
        "[[1, 2], [3, 0]",
        "1\x0b2/3\x0c0",  # vertical tab and form feed: separators inside one line
        "0 1/2 3 4",
        "\u0085\u2028",  # Unicode line breaks standard input does not split on: a blank line
        "[[0]]",
        "# 1 2/3 9",
        "1 2/3 9",
    ]
    done = _run_child("".join(line + "\n" for line in mixed))
    assert done.returncode == 2
    assert done.stdout.split("\n") == ["R", "error", "error", "", "error", "", "error", ""]
    assert "Traceback" not in done.stderr
    named = [line.split(":")[1].strip() for line in done.stderr.splitlines()]
    assert named == ["line 2", "line 3", "line 5", "line 9"]


# Lines past the interpreter's limits, and int()'s syntax that is no board's: JSON nested deeper
# than the interpreter recurses, ints longer than int()'s 4300-digit limit (in JSON and in the
# slash form), and an underscore inside a number (int() reads "0_0" as 0: a solved board).
_PAST_THE_LIMITS = [
    pytest.param("[" * 5000, "a JSON board must be a list of rows (lists of ints)", id="deep-json"),
    pytest.param(
        "[" * 3000 + "]" * 3000,
        "a JSON board must be a list of rows (lists of ints)",
        id="deep-json-closed",
    ),
    pytest.param(
        "[[" + "1" * 4301 + "]]", "a number of 4301 digits is too large", id="json-int-too-long"
    ),
    pytest.param(
        "[[1, -" + "2" * 5000 + "]]",
        "a number of 5000 digits is too large",
        id="json-negative-too-long",
    ),
    pytest.param("1" * 4301, "row 0: a number of 4301 digits is too large", id="slash-too-long"),
    pytest.param(
        "1 2/3 +" + "9" * 4400, "row 1: a number of 4400 digits is too large", id="slash-sign"
    ),
    pytest.param("0_0", "row 0: '0_0' is not a whole number", id="underscore"),
    pytest.param("1 2/3 0_0", "row 1: '0_0' is not a whole number", id="underscore-row-1"),
]


@pytest.mark.parametrize(("line", "message"), _PAST_THE_LIMITS)
def test_lines_past_the_interpreters_limits_are_bad_boards(line: str, message: str) -> None:
    assert _parsed(line) == message
    done = _run_child(line + "\n")
    assert (done.returncode, done.stdout) == (2, "error\n")
    assert done.stderr == f"korvane_solver: line 1: {message}\n"


def test_bytes_that_are_not_utf8_make_a_bad_line() -> None:
    # Even where standard input is strict UTF-8 (PYTHONIOENCODING=utf-8).
    done = subprocess.run(
        [sys.executable, "-P", "-m", "korvane_solver"],
        input=b"\xff 1\n1 2/0 3\n",
        capture_output=True,
        timeout=60,
        env={**os.environ, "PYTHONIOENCODING": "utf-8"},
    )
    assert (done.returncode, done.stdout) == (2, b"error\nR\n")
    assert done.stderr == b"korvane_solver: line 1: row 0: '\\udcff' is not a whole number\n"
