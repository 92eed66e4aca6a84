"""The table cache: where it is, prepare() into it, a damaged file found and rebuilt, and a
child forked during a build."""

from __future__ import annotations

import os
import subprocess
import sys
import textwrap
from pathlib import Path

import korvane_solver as ks
import pytest
from solver_boards import run_in_session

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


def _run(script: str, cache: Path) -> subprocess.CompletedProcess[str]:
    """The script in a process of its own with the cache in `cache`; it must succeed."""
    env = dict(os.environ, KORVANE_SOLVER_CACHE=str(cache))
    done = subprocess.run(
        [sys.executable, "-c", script],
        check=False,
        env=env,
        capture_output=True,
        text=True,
        timeout=600,
    )
    assert done.returncode == 0, done.stderr
    return done


def _prepare(cache: Path) -> tuple[Path, str]:
    path, length = _run(PREPARE, cache).stdout.split()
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


@pytest.mark.parametrize("below", [False, True], ids=["a file", "below a file"])
def test_unusable_cache_directory_is_an_os_error_naming_it(
    below: bool, tmp_path: Path, monkeypatch: pytest.MonkeyPatch, capfd: pytest.CaptureFixture[str]
) -> None:
    blocker = tmp_path / "file"
    blocker.write_bytes(b"")
    cache = blocker / "cache" if below else blocker
    monkeypatch.setenv("KORVANE_SOLVER_CACHE", str(cache))
    with pytest.raises(NotADirectoryError) as raised:
        ks.prepare("pdb_555")
    assert raised.value.filename == str(cache)
    assert str(raised.value) == f"[Errno 20] Not a directory: {str(cache)!r}"
    assert capfd.readouterr().err == ""  # refused before any report or build


def test_directory_in_place_of_a_table_file_is_named(
    tmp_path: Path, monkeypatch: pytest.MonkeyPatch, capfd: pytest.CaptureFixture[str]
) -> None:
    in_place = tmp_path / "korvane-4x4-pdb_555.tbl"
    in_place.mkdir()
    monkeypatch.setenv("KORVANE_SOLVER_CACHE", str(tmp_path))
    with pytest.raises(IsADirectoryError) as raised:
        ks.prepare("pdb_555")
    assert raised.value.filename == str(in_place)
    assert capfd.readouterr().err == ""


NAMED_PIPE = textwrap.dedent(
    """
    import os
    import sys
    import korvane_solver as ks
    os.mkfifo(os.path.join(os.environ["KORVANE_SOLVER_CACHE"], "korvane-4x4-pdb_555.tbl"))
    board = [[5, 1, 2, 4], [9, 6, 3, 8], [13, 10, 7, 11], [14, 15, 12, 0]]
    print(len(ks.solve(board, heuristic="pdb_555")))
    print(ks.prepare("pdb_555"))
    """
)


def test_named_pipe_in_place_of_a_table_file_is_not_waited_on(tmp_path: Path) -> None:
    done = _run(NAMED_PIPE, tmp_path)  # a wait on the pipe would time out
    length, path = done.stdout.split()
    assert length == "12"
    assert Path(path).is_file()
    assert f"{path}: a named pipe, not a table file; building it again" in done.stderr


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
