"""The command line, run as a user runs it: `python -m korvane_solver` in a child process."""

from __future__ import annotations

import json
import os
import random
import signal
import subprocess
import sys
import sysconfig
from pathlib import Path

import korvane_solver as ks
import pytest
from puzzle_model import Grid, flat, goal, random_solvable, random_walk, solves
from terminal import terminal


def run_cli(
    *args: str, stdin: str | None = None, timeout: float = 60, cwd: Path | None = None
) -> subprocess.CompletedProcess[str]:
    return subprocess.run(
        [sys.executable, "-P", "-m", "korvane_solver", *args],
        input=stdin,
        capture_output=True,
        text=True,
        timeout=timeout,
        cwd=cwd,
    )


def slash(board: Grid, sep: str = " ") -> str:
    return "/".join(sep.join(str(v) for v in row) for row in board)


def test_known_board_prints_its_one_move(tmp_path: Path) -> None:
    out = run_cli("1 2 3/4 5 6/7 0 8", cwd=tmp_path)
    assert (out.returncode, out.stdout, out.stderr) == (0, "R\n", "")


@pytest.mark.parametrize(
    "form",
    ["arguments", "stdin_spaces", "stdin_commas", "stdin_json", "stdin_blank_lines_trimmed"],
)
def test_input_forms_give_optimal_lines_in_order(
    form: str, rng: random.Random, bfs_3x3: dict[tuple[int, ...], int]
) -> None:
    boards = [random_walk(3, rng.randrange(0, 30), rng) for _ in range(6)] + [goal(3)]
    if form == "arguments":
        out = run_cli(*(slash(b) for b in boards))
    elif form == "stdin_spaces":
        out = run_cli(stdin="".join(slash(b) + "\n" for b in boards))
    elif form == "stdin_commas":
        out = run_cli(stdin="".join(slash(b, ", ") + "\n" for b in boards))
    elif form == "stdin_json":
        out = run_cli(stdin="".join(json.dumps(b) + "\n" for b in boards))
    else:
        out = run_cli(stdin="".join(f"  {slash(b, '  ')} \r\n" for b in boards))
    assert out.returncode == 0, out.stderr
    lines = out.stdout.split("\n")
    assert lines[-1] == "" and len(lines) == len(boards) + 1
    for board, moves in zip(boards, lines, strict=False):
        assert solves(board, moves)
        assert len(moves) == bfs_3x3[flat(board)]
    assert lines[len(boards) - 1] == ""  # the solved board


# Rows and cells are counted from 0, as the library counts them (its texts, word for word).
BAD = [
    ("1 2/3", "board row 1 has 1 cell, expected 2"),
    ("1 2 3/4 5/6 7 0", "board row 1 has 2 cells, expected 3"),
    ("1 2 3/4 5 9", "cell (1, 2) holds 9, expected 0 to 5"),
    ("[[1, 2], [3]]", "board row 1 has 1 cell, expected 2"),
    ("1 2 3/4 5 6/7 8 8", "tile 8 appears twice, at (2, 1) and (2, 2), and the blank is missing"),
    ("2 1/3 0", "the board cannot be solved"),
    ("1 x/3 0", "row 0: 'x' is not a whole number"),
    ("1 2/3 0/x", "row 2: 'x' is not a whole number"),
    ("1 2//3 0", "row 1 is empty"),
    ("[[1, 2], [3, 0]", "not valid JSON"),
    ("[[1, 2], [3, true]]", "a JSON board's cells must be ints"),
    ("1 2/3 9", "cell (1, 1) holds 9, expected 0 to 3"),
]


@pytest.mark.parametrize(("text", "complaint"), BAD, ids=[b[1] for b in BAD])
def test_bad_board_is_named_and_the_others_still_answered(text: str, complaint: str) -> None:
    good = "1 2 3/4 5 6/7 0 8"
    out = run_cli(stdin=f"{good}\n{text}\n{good}\n")
    assert out.returncode == 2
    assert out.stdout == "R\nerror\nR\n"
    lines = out.stderr.splitlines()
    assert len(lines) == 1
    assert lines[0].startswith(f"korvane_solver: line 2: {complaint}")
    assert "Traceback" not in out.stderr


def test_blank_and_comment_lines_are_skipped() -> None:
    # No answer line for them; the messages still count every line, from 1.
    text = "# boards to solve\n1 2/0 3\n\n  \t\n  # a comment\n1 2/3\n\n"
    out = run_cli(stdin=text)
    assert (out.returncode, out.stdout) == (2, "R\nerror\n")
    assert out.stderr == "korvane_solver: line 6: board row 1 has 1 cell, expected 2\n"
    # An argument is a board the user asked for: an empty one is an error.
    out = run_cli("1 2/0 3", " ")
    assert (out.returncode, out.stdout) == (2, "R\nerror\n")
    assert out.stderr == "korvane_solver: argument 2: empty board\n"


@pytest.mark.parametrize(("options", "factor"), [(("--optimal",), 1), (("--weight", "3"), 3)])
def test_searches_serve_every_side(options: tuple[str, ...], factor: int) -> None:
    # Above 8 too: a walk of 10 moves bounds the optimal length.
    board = random_walk(9, 10, random.Random(9))
    out = run_cli(*options, slash(board), "1 2/0 3")
    assert (out.returncode, out.stderr) == (0, "")
    moves, short = out.stdout.split("\n")[:2]
    assert solves(board, moves) and len(moves) <= factor * 10
    assert short == "R"


def test_bad_argument_is_named_by_position() -> None:
    out = run_cli("1 0/3 2", "2 1/3 0")
    assert out.returncode == 2
    assert out.stdout.split("\n")[1:] == ["error", ""]
    assert out.stderr.startswith("korvane_solver: argument 2: the board cannot be solved")


def test_stats_columns(rng: random.Random) -> None:
    small = random_walk(4, 40, rng)
    big = random_solvable(9, rng)
    out = run_cli("--stats", slash(small), slash(big), slash(goal(3)))
    assert out.returncode == 0, out.stderr
    rows = [line.split("\t") for line in out.stdout.splitlines()]
    assert [len(r) for r in rows] == [5, 5, 5]
    for board, (moves, length, nodes, seconds, bound) in zip(
        [small, big, goal(3)], rows, strict=True
    ):
        assert solves(board, moves)
        assert int(length) == len(moves)
        assert int(nodes) >= 0 and float(seconds) >= 0
        assert int(bound) <= len(moves)
    assert rows[1][2] == "0"  # the fast solver expands no nodes
    assert rows[2][:2] == ["", "0"]


# The command line's modes, and the library's options that give the same moves.
MODES: list[tuple[tuple[str, ...], int, float | None, dict[str, object]]] = [
    ((), 4, 1.0, {}),
    ((), 5, None, {}),
    (("--fast",), 3, None, {"optimal": False}),
    (("--fast",), 4, None, {"optimal": False}),
    (("--optimal",), 5, 1.0, {"optimal": True}),
    (("--weight", "1.5"), 4, 1.5, {"weight": 1.5}),
    (("--optimal", "--weight", "1.5"), 4, 1.5, {"weight": 1.5}),  # the weight decides
]


@pytest.mark.parametrize(("options", "side", "factor", "library"), MODES)
def test_modes(
    options: tuple[str, ...],
    side: int,
    factor: float | None,
    library: dict[str, object],
    rng: random.Random,
) -> None:
    # A short walk from the goal: its optimal solution is at most the walk's length.
    steps = 8 if side == 5 else 24
    board = random_walk(side, steps, rng)
    out = run_cli("--stats", *options, slash(board))
    assert out.returncode == 0, out.stderr
    moves, _, nodes, _, bound = out.stdout.rstrip("\n").split("\t")
    assert solves(board, moves)
    assert int(bound) <= len(moves)
    if factor is not None:
        assert len(moves) <= factor * steps
    # The fast solver expands no nodes; searches do.
    assert (int(nodes) == 0) == (factor is None)
    assert moves == ks.solve(board, **library)  # type: ignore[arg-type]


def test_threads_keep_the_order_and_name_a_bad_line(rng: random.Random) -> None:
    boards = [random_walk(4, 30, rng) for _ in range(10)] + [random_solvable(12, rng)]
    lines = [slash(b) for b in boards]
    lines.insert(4, "1 2/3 3")
    out = run_cli("--threads", "3", stdin="\n".join(lines) + "\n")
    assert out.returncode == 2
    answers = out.stdout.split("\n")[:-1]
    assert answers[4] == "error"
    del answers[4]
    assert all(solves(b, m) for b, m in zip(boards, answers, strict=True))
    assert out.stderr.startswith("korvane_solver: line 5: ")


@pytest.mark.parametrize("threads", [(), ("--threads", "2")])
def test_time_limit_gives_up_with_status_1(threads: tuple[str, ...], rng: random.Random) -> None:
    hard = random_solvable(5, rng)
    # How soon a search stops is the library's to test (test_solver_interrupt.py, in CPU time);
    # a limit ignored here would run for hours, into run_cli's timeout.
    out = run_cli("--optimal", "--time-limit", "0.3", *threads, slash(hard), "1 2/3 0")
    assert out.returncode == 1
    assert out.stdout == "error\n\n"
    # The first 5x5 search in a fresh cache builds its tables; their progress stays off a pipe.
    assert out.stderr == "korvane_solver: argument 1: no solution within the time limit of 0.3 s\n"


@pytest.mark.parametrize(
    "options",
    [
        ("--weight", "0.5"),
        ("--threads", "0"),
        ("--time-limit", "-1"),
        ("--fast", "--optimal"),
        ("--fast", "--weight", "2"),
        ("--bogus",),
    ],
)
def test_bad_options_exit_2_with_usage(options: tuple[str, ...]) -> None:
    out = run_cli(*options, "1 2/3 0")
    assert out.returncode == 2
    assert out.stdout == ""
    assert "usage:" in out.stderr and "Traceback" not in out.stderr


@pytest.mark.parametrize(
    ("options", "complaint"),
    [
        (("--weight", "0.5"), "--weight: must be a finite number >= 1, not 0.5"),
        (("--weight", "1e999"), "--weight: must be a finite number >= 1, not 1e999"),
        (("--threads", "0"), "--threads: must be at least 1, not 0"),
        (("--threads", "-007"), "--threads: must be at least 1, not -7"),
        (("--threads", "x"), "--threads: 'x' is not a whole number"),
        (("--time-limit", "-1"), "--time-limit: must be a positive number of seconds, not -1"),
        (("--time-limit", "inf"), "--time-limit: must be a positive number of seconds, not inf"),
        (("--time-limit", "soon"), "--time-limit: 'soon' is not a number"),
    ],
)
def test_bad_option_value_is_named(options: tuple[str, ...], complaint: str) -> None:
    out = run_cli(*options, "1 2/3 0")
    assert out.returncode == 2
    assert (
        out.stderr.splitlines()[-1] == f"python3.12 -m korvane_solver: error: argument {complaint}"
    )


def test_help_lists_the_options() -> None:
    out = run_cli("--help")
    assert out.returncode == 0
    for option in ("--stats", "--optimal", "--fast", "--weight", "--threads", "--time-limit"):
        assert option in out.stdout
    text = " ".join(out.stdout.split())
    assert "3 a request the solver does not support" in text
    assert "lines starting with '#' are skipped" in text


def test_console_script_is_the_command_line() -> None:
    script = Path(sysconfig.get_path("scripts")) / "korvane-solve"
    done = subprocess.run(
        [script, "1 2 3/4 5 6/7 0 8", "1 2/3"], capture_output=True, text=True, timeout=60
    )
    assert (done.returncode, done.stdout) == (2, "R\nerror\n")
    # Its messages and usage carry its own name.
    assert done.stderr == "korvane-solve: argument 2: board row 1 has 1 cell, expected 2\n"
    done = subprocess.run([script, "--bogus"], capture_output=True, text=True, timeout=60)
    assert done.returncode == 2 and done.stderr.startswith("usage: korvane-solve ")


def test_closed_pipe_ends_quietly(rng: random.Random) -> None:
    text = "".join(slash(random_solvable(8, rng)) + "\n" for _ in range(300))
    child = subprocess.Popen(
        [sys.executable, "-P", "-m", "korvane_solver"],
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
    )
    assert child.stdin is not None and child.stdout is not None and child.stderr is not None
    child.stdin.write(text.encode())
    child.stdin.close()
    child.stdout.readline()
    child.stdout.close()
    err = child.stderr.read()
    child.stderr.close()
    child.wait(timeout=60)
    assert b"Traceback" not in err
    assert child.returncode in (-signal.SIGPIPE, 1)


def test_ctrl_c_exits_130_quietly(rng: random.Random) -> None:
    # A board answered at once, then one that takes hours: once the first answer is out, the
    # second search is under way, however long the interpreter took to start.
    easy, hard = "1 2 3/4 5 6/7 0 8", slash(random_solvable(5, rng))
    child = subprocess.Popen(
        [sys.executable, "-P", "-m", "korvane_solver", "--optimal", easy, hard],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
    )
    try:
        assert child.stdout is not None
        assert child.stdout.readline() == b"R\n"
        child.send_signal(signal.SIGINT)
        _, err = child.communicate(timeout=20)
    finally:
        # Never leave the search (hours on 5x5) running when the test fails.
        child.kill()
        child.wait()
    assert child.returncode == 130
    assert b"Traceback" not in err


# The progress line shows at once: no test waits on the machine's speed for it.
NO_DELAY = {**os.environ, "KORVANE_PROGRESS_AFTER": "0"}


def on_terminal(text: str, env: dict[str, str]) -> tuple[bytes, bytes]:
    """The command line's standard output, and what it showed on standard error, a terminal."""
    with terminal() as (_, follower, shown):
        child = subprocess.Popen(
            [sys.executable, "-P", "-m", "korvane_solver"],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=follower,
            env=env,
        )
        out, _ = child.communicate(text.encode(), timeout=60)
    assert child.returncode == 0
    return out, bytes(shown)


def test_progress_only_on_a_terminal(rng: random.Random) -> None:
    text = "".join(slash(random_solvable(6, rng)) + "\n" for _ in range(5))
    # Standard error a pipe: nothing but the answers.
    quiet = subprocess.run(
        [sys.executable, "-P", "-m", "korvane_solver"],
        input=text,
        capture_output=True,
        text=True,
        timeout=60,
        env=NO_DELAY,
    )
    assert quiet.returncode == 0 and quiet.stderr == ""
    # Standard error a terminal: a progress line that is cleared at the end.
    out, shown = on_terminal(text, NO_DELAY)
    assert len(out.decode().splitlines()) == 5
    assert shown.startswith(b"\r1 board\x1b[K")  # one board, not "1 boards"
    assert shown.endswith(b"\r\x1b[K")
    # Work that ends before the wait is over shows nothing.
    out, shown = on_terminal(text, {**os.environ, "KORVANE_PROGRESS_AFTER": "3600"})
    assert (len(out.decode().splitlines()), shown) == (5, b"")


def test_typed_boards_are_answered_one_by_one_without_progress() -> None:
    # Standard input and error a terminal, as when a person types the boards: each answer comes
    # as its line is typed (with --threads too), and no progress line lands in what they type.
    for options in ([], ["--threads", "2"]):
        with terminal() as (leader, follower, shown):
            child = subprocess.Popen(
                [sys.executable, "-P", "-m", "korvane_solver", *options],
                stdin=follower,
                stdout=subprocess.PIPE,
                stderr=follower,
                env=NO_DELAY,
            )
            assert child.stdout is not None
            answers = []
            for line in (b"1 2/0 3\n", b"\n", b"[[1,2],[0,3]]\n"):
                os.write(leader, line)
                if line.strip():
                    answers.append(child.stdout.readline())
            os.write(leader, b"\x04")  # end of input
            assert child.wait(timeout=60) == 0
            child.stdout.close()
        assert answers == [b"R\n", b"R\n"]
        # The terminal shows the typed lines (echoed) and nothing else.
        assert b"board" not in shown and b"\x1b[K" not in shown
