"""The table cache: where it is, prepare() into it, a damaged file found and rebuilt, and a
child forked during a build."""

from __future__ import annotations

import os
import stat
import subprocess
import sys
import textwrap
from collections.abc import Callable
from pathlib import Path

import korvane_solver as ks
import pytest
from solver_boards import run_in_session
from terminal import terminal

pytestmark = pytest.mark.skipif("pdb_555" not in ks.HEURISTICS, reason="no pattern databases")


@pytest.mark.parametrize(
    ("env", "expected"),
    [
        ({"KORVANE_SOLVER_CACHE": "/c/k", "XDG_CACHE_HOME": "/x"}, "/c/k"),
        ({"KORVANE_SOLVER_CACHE": "", "XDG_CACHE_HOME": "/x"}, "/x/korvane"),
        ({"XDG_CACHE_HOME": "/x", "HOME": "/h"}, "/x/korvane"),
        ({"XDG_CACHE_HOME": "", "HOME": "/h"}, "/h/.cache/korvane"),
        ({"HOME": "/h"}, "/h/.cache/korvane"),
    ],
)
def test_cache_directory_comes_from_the_environment(
    env: dict[str, str], expected: str, monkeypatch: pytest.MonkeyPatch
) -> None:
    for name in ("KORVANE_SOLVER_CACHE", "XDG_CACHE_HOME"):
        monkeypatch.delenv(name, raising=False)
    for name, value in env.items():
        monkeypatch.setenv(name, value)
    assert ks.cache_directory() == Path(expected)


# Each step runs in a process of its own, so that tables loaded in memory hide nothing.
PREPARE = textwrap.dedent(
    """
    import sys
    import korvane_solver as ks
    board = [[5, 1, 2, 4], [9, 6, 3, 8], [13, 10, 7, 11], [14, 15, 12, 0]]
    path = ks.prepare("pdb_555")
    print(path)
    print(len(ks.solve(board, heuristic="pdb_555")))
    """
)


def _prepare(cache: Path) -> tuple[Path, str]:
    env = dict(os.environ, KORVANE_SOLVER_CACHE=str(cache))
    done = subprocess.run(
        [sys.executable, "-c", PREPARE],
        check=False,
        env=env,
        capture_output=True,
        text=True,
        timeout=600,
    )
    assert done.returncode == 0, done.stderr
    path, length = done.stdout.split()
    return Path(path), length


def _truncate(data: bytes) -> bytes:
    return data[: len(data) // 2]


def _flip(data: bytes) -> bytes:
    middle = len(data) // 2
    return data[:middle] + bytes([data[middle] ^ 0x10]) + data[middle + 1 :]


@pytest.mark.parametrize(
    "damage", [_truncate, _flip, lambda data: b""], ids=["truncated", "flipped", "empty"]
)
def test_damaged_table_file_is_rebuilt(damage: object, tmp_path: Path) -> None:
    path, length = _prepare(tmp_path)
    assert path.parent == tmp_path and path.is_file()
    assert length == "12"  # an optimal solution, whatever the tables
    good = path.read_bytes()
    path.write_bytes(damage(good))  # type: ignore[operator]
    again, length_again = _prepare(tmp_path)
    assert (again, length_again) == (path, "12")
    assert path.read_bytes() == good
    assert [p.name for p in tmp_path.iterdir()] == [path.name]  # no temporary files left


@pytest.mark.parametrize(
    ("on_terminal", "after", "drawn"),
    [(False, "0", False), (True, "0", True), (True, "3600", False)],
    ids=["pipe", "terminal", "terminal-after-the-work"],
)
def test_prepare_draws_progress_only_on_a_terminal(
    on_terminal: bool, after: str, drawn: bool, tmp_path: Path
) -> None:
    # The wait before the line shows is set: the build's speed decides nothing here.
    env = dict(os.environ, KORVANE_SOLVER_CACHE=str(tmp_path), KORVANE_PROGRESS_AFTER=after)
    command = [sys.executable, "-c", "import korvane_solver as ks; ks.prepare('pdb_555')"]
    if on_terminal:
        with terminal() as (_, follower, shown):
            done = subprocess.run(command, env=env, stderr=follower, check=False, timeout=600)
        err = bytes(shown)
    else:
        done = subprocess.run(command, env=env, capture_output=True, check=False, timeout=600)
        err = done.stderr
    assert done.returncode == 0, err
    if drawn:
        # Redrawn in place, then erased: nothing is left on the terminal's line.
        assert err.startswith(b"\rkorvane_solver: building pdb_555 tables [")
        assert err.endswith(b"\r\x1b[K") and b"\n" not in err
    else:
        assert err == b""


BOARD_4X4 = [[5, 1, 2, 4], [9, 6, 3, 8], [13, 10, 7, 11], [14, 15, 12, 0]]


def test_cache_directory_need_not_be_utf8(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    # A name the file system takes but UTF-8 does not ("café" in Latin-1).
    cache = os.fsencode(tmp_path) + b"/caf\xe9"
    monkeypatch.setenv("KORVANE_SOLVER_CACHE", os.fsdecode(cache))
    assert len(ks.solve(BOARD_4X4)) == 12
    assert ks.lower_bound(BOARD_4X4, None) <= 12
    assert ks.solve_many([BOARD_4X4]) == [ks.solve(BOARD_4X4)]
    path = ks.prepare("pdb_555")
    assert os.fsencode(path) == cache + b"/korvane-4x4-pdb_555.tbl"
    assert os.listdir(cache) == [b"korvane-4x4-pdb_555.tbl"]
    assert len(ks.solve(BOARD_4X4, heuristic="pdb_555")) == 12


# prepare() in a process of its own (no tables in memory), then searches: its error, then their
# solutions.
PREPARE_UNUSABLE = textwrap.dedent(
    """
    import korvane_solver as ks
    try:
        ks.prepare("pdb_555")
    except OSError as e:
        print(type(e).__name__, e.filename, e, sep="\\n")
    one_move = [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12], [13, 14, 0, 15]]
    print(ks.solve(one_move), ks.solve(one_move, heuristic="pdb_555"))
    """
)


@pytest.mark.parametrize(
    ("cache", "named"),
    [("file/cache", "file/cache"), ("file", "file"), ("file/a/b", "file/a")],
    ids=["under a file", "a file", "deep under a file"],
)
def test_unusable_cache_directory_is_an_os_error_naming_it(
    cache: str, named: str, tmp_path: Path
) -> None:
    (tmp_path / "file").write_bytes(b"")
    env = dict(os.environ, KORVANE_SOLVER_CACHE=str(tmp_path / cache))
    code, out, err = run_in_session([sys.executable, "-c", PREPARE_UNUSABLE], env=env)
    assert code == 0, err
    path = str(tmp_path / named)
    assert out.splitlines() == [
        "NotADirectoryError",
        path,
        f"[Errno 20] Not a directory: {path!r}",
        "R R",  # searches still work, with tables in memory
    ]
    assert err == ""  # refused before building, and nothing to report


# A search in a process of its own, with the cache directory given: its solution or its
# UnsupportedError.
SEARCH = textwrap.dedent(
    """
    import sys
    import korvane_solver as ks
    board = eval(sys.argv[1])
    heuristic = None if sys.argv[2] == "None" else sys.argv[2]
    try:
        print(ks.solve(board, heuristic=heuristic, time_limit=60))
    except ks.UnsupportedError as e:
        print("UnsupportedError:", e)
    """
)

ONE_MOVE_4X4 = [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12], [13, 14, 0, 15]]


def _search(cache: Path, board: object, heuristic: str | None) -> tuple[str, str]:
    """The search's output and stderr; a child that hangs fails the test."""
    env = dict(os.environ, KORVANE_SOLVER_CACHE=str(cache))
    code, out, err = run_in_session(
        [sys.executable, "-c", SEARCH, repr(board), str(heuristic)], env=env, timeout=300
    )
    assert code == 0, err
    return out.strip(), err


@pytest.mark.parametrize(
    ("name", "heuristic", "expected"),
    [
        ("korvane-4x4-pdb_555.tbl", "pdb_555", "R"),
        ("korvane-4x4-pdb_663.tbl", None, "R"),
        ("korvane-4x4-pdb_78.tbl", None, "R"),
        (
            "korvane-4x4-pdb_78.tbl",
            "pdb_78",
            "UnsupportedError: heuristic pdb_78 needs its tables ({path}: a named pipe, not a "
            "table file): call korvane_solver.prepare() first",
        ),
    ],
)
def test_named_pipe_in_a_table_files_place_is_neither_read_nor_replaced(
    name: str, heuristic: str | None, expected: str, tmp_path: Path
) -> None:
    pipe = tmp_path / name
    os.mkfifo(pipe)
    out, _ = _search(tmp_path, ONE_MOVE_4X4, heuristic)
    assert out == expected.format(path=pipe)
    assert stat.S_ISFIFO(pipe.stat().st_mode)
    assert list(tmp_path.iterdir()) == [pipe]


ONE_MOVE_5X5 = [list(range(r * 5 + 1, r * 5 + 6)) for r in range(5)]
ONE_MOVE_5X5[4][3:] = [0, 24]


@pytest.mark.parametrize(
    ("name", "board", "heuristic", "then"),
    [
        ("korvane-4x4-pdb_555.tbl", ONE_MOVE_4X4, "pdb_555", "building it in memory"),
        ("korvane-4x4-pdb_78.tbl", ONE_MOVE_4X4, None, "not used"),
        ("korvane-5x5-pdb_5x5-55554.tbl", ONE_MOVE_5X5, "pdb_5x5", "building it again"),
        ("korvane-5x5-pdb_5x5-6666.tbl", ONE_MOVE_5X5, "pdb_5x5", "not used"),
    ],
)
def test_a_search_reports_a_bad_table_file_of_every_side_once(
    name: str, board: list[list[int]], heuristic: str | None, then: str, tmp_path: Path
) -> None:
    bad = tmp_path / name
    bad.write_bytes(b"junk")
    out, err = _search(tmp_path, board, heuristic)
    assert out == "R"
    report = f"korvane_solver: {bad}: truncated: 4 bytes, shorter than a header; {then}\n"
    assert report in err
    assert err.count(f"korvane_solver: {bad}:") == 1, err
    # Only a set that searches write is written again.
    assert (bad.stat().st_size > 4) == (then == "building it again")


@pytest.mark.parametrize(
    ("make", "error", "text"),
    [
        (Path.mkdir, IsADirectoryError, "[Errno 21] Is a directory"),
        (os.mkfifo, FileExistsError, "[Errno 17] File exists"),
    ],
    ids=["directory", "named pipe"],
)
def test_prepare_refuses_what_it_cannot_replace_before_building(
    make: Callable[[Path], None],
    error: type[OSError],
    text: str,
    tmp_path: Path,
    monkeypatch: pytest.MonkeyPatch,
    capfd: pytest.CaptureFixture[str],
) -> None:
    monkeypatch.setenv("KORVANE_SOLVER_CACHE", str(tmp_path))
    in_the_way = tmp_path / "korvane-4x4-pdb_555.tbl"
    make(in_the_way)
    with pytest.raises(error) as raised:
        ks.prepare("pdb_555")
    assert raised.value.filename == str(in_the_way)
    assert str(raised.value) == f"{text}: {str(in_the_way)!r}"
    assert capfd.readouterr().err == ""  # nothing built, nothing reported
    assert list(tmp_path.iterdir()) == [in_the_way]


FORK_DURING_BUILD = textwrap.dedent(
    """
    import os
    import sys
    import threading
    import time
    import korvane_solver as ks
    def say(*parts):  # one write: the two processes share the pipe
        os.write(1, (" ".join(map(str, parts)) + "\\n").encode())
    board = [[5, 1, 2, 4], [9, 6, 3, 8], [13, 10, 7, 11], [14, 15, 12, 0]]
    hold = os.environ["KORVANE_SOLVER_HOLD_BUILD"]
    builds = {"prepare": lambda: ks.prepare("pdb_663"), "first_solve": lambda: ks.solve(board)}
    builder = threading.Thread(target=builds[sys.argv[1]])
    builder.start()
    while not os.path.exists(hold):  # the build has started, and waits
        time.sleep(0.005)
    pid = os.fork()
    if pid == 0:
        # The builder stayed in the parent: the child builds the tables itself.
        del os.environ["KORVANE_SOLVER_HOLD_BUILD"]
        r = ks.search(board)
        say("child", r.heuristic, r.moves)
        os._exit(0)
    os.remove(hold)
    builder.join()
    r = ks.search(board)
    say("parent", r.heuristic, r.moves)
    say("child status", os.waitpid(pid, 0)[1])
    """
)


@pytest.mark.parametrize("build", ["prepare", "first_solve"])
def test_child_forked_during_a_table_build_builds_them_itself(build: str, tmp_path: Path) -> None:
    env = dict(
        os.environ,
        KORVANE_SOLVER_CACHE=str(tmp_path / "cache"),
        KORVANE_SOLVER_HOLD_BUILD=str(tmp_path / "building"),
    )
    code, out, err = run_in_session([sys.executable, "-c", FORK_DURING_BUILD, build], env=env)
    lines = sorted(out.splitlines())
    assert code == 0, err
    assert len(lines) == 3, (lines, err)
    moves = next(line for line in lines if line.startswith("parent ")).split()[-1]
    assert len(moves) == 12, lines  # optimal
    assert lines == sorted([f"child pdb_663 {moves}", "child status 0", f"parent pdb_663 {moves}"])
