"""Failures at the boundary: InternalFault, the fault report, the resumption of an
InternalFault raised by Python code, and memory exhaustion."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import textwrap

import korvane
import pytest
from korvane import PuzzleCore

from support import ZERO_FAULT

REPORT_HEADER = "korvane: internal fault in thread"
BANNER = "--- korvane: resuming an internal fault after fetching an InternalFault from Python ---"
DOC = (
    "\nRaised when korvane's native code, called from Python, meets an internal fault.\n\n"
    "Like SystemExit, this exception is derived from BaseException so that\n"
    "it will typically propagate all the way through the stack and cause the\n"
    "Python interpreter to exit.\n"
)


def internal_fault(mode: int = 0) -> BaseException:
    try:
        PuzzleCore(mode)
    except Exception:  # noqa: BLE001 - must not catch it
        pytest.fail("an Exception handler caught the internal fault")
    except BaseException as fault:  # noqa: BLE001
        return fault
    pytest.fail("no internal fault")


def test_internal_fault_class() -> None:
    fault = internal_fault()
    cls = type(fault)
    assert cls.__module__ == "korvane_runtime"
    assert cls.__name__ == "InternalFault"
    assert cls.__qualname__ == "InternalFault"
    assert cls.__bases__ == (BaseException,)
    assert cls.__doc__ == DOC
    assert not issubclass(cls, Exception)
    assert fault.args == (ZERO_FAULT,)
    assert str(fault) == ZERO_FAULT
    assert "InternalFault" not in vars(korvane)
    assert type(internal_fault(2**61)) is cls


@pytest.mark.parametrize(
    ("mode", "text"),
    [(0, ZERO_FAULT), (2**61, "capacity overflow"), (2**64 - 1, "capacity overflow")],
)
def test_constructor_faults(mode, text) -> None:
    before = sys.getrefcount(PuzzleCore)
    assert str(internal_fault(mode)) == text
    assert sys.getrefcount(PuzzleCore) == before


@pytest.mark.parametrize("mode", [10**6, 2**40, 2**61 - 1])
def test_board_beyond_memory_raises_memory_error(mode) -> None:
    with pytest.raises(MemoryError):
        PuzzleCore(mode)


def test_fault_report_precedes_the_exception_and_hint_is_written_once(run_python) -> None:
    done = run_python(
        textwrap.dedent("""
        import os, korvane
        for mode in (0, 2**61):
            try:
                korvane.PuzzleCore(mode)
            except BaseException as e:
                os.write(2, f"caught: {e}\\n".encode())
    """)
    )
    lines = done.stderr.splitlines()
    caught = [i for i, line in enumerate(lines) if line.startswith("caught: ")]
    reports = [i for i, line in enumerate(lines) if line.startswith(REPORT_HEADER)]
    assert [lines[i] for i in caught] == [f"caught: {ZERO_FAULT}", "caught: capacity overflow"]
    assert len(reports) == 2
    assert reports[0] < caught[0] < reports[1] < caught[1]
    assert lines[reports[0] + 1] == ZERO_FAULT
    assert lines[reports[1] + 1] == "capacity overflow"
    assert sum("KORVANE_BACKTRACE" in line for line in lines) == 1
    assert reports[0] < next(i for i, line in enumerate(lines) if "KORVANE_BACKTRACE" in line)


RESUME = textwrap.dedent("""
    import os, korvane
    try:
        korvane.PuzzleCore(0)
    except BaseException as e:
        fault = e
    InternalFault = type(fault)
    class BadStr:
        def __str__(self):
            raise ValueError("no text")
    payload = {payload}
    class Index:
        def __index__(self):
            raise payload
    os.write(2, b"=== resuming ===\\n")
    try:
        korvane.PuzzleCore(Index())
    except BaseException as e:
        print(type(e) is InternalFault, e is payload, ascii(str(e)), e.args == (str(e),))
""")


@pytest.mark.parametrize(
    ("payload", "text"),
    [
        ("fault", ZERO_FAULT),
        ("InternalFault('from Python: \\u00e9')", "from Python: \u00e9"),
        ("InternalFault('a\\ud800b')", "a\ufffd\ufffd\ufffdb"),
        (
            "InternalFault(BadStr())",
            "an internal fault came back from Python code without a readable text",
        ),
    ],
    ids=["caught-instance", "own-text", "surrogate-text", "unreadable-text"],
)
def test_internal_fault_from_index_is_resumed(run_python, payload, text) -> None:
    done = run_python(RESUME.format(payload=payload))
    assert done.stdout.splitlines() == [f"True False {ascii(text)} True"]
    after = done.stderr.split("=== resuming ===\n", 1)[1].splitlines()
    assert after[0] == BANNER
    assert after[1] == "Python stack trace below:"
    assert after[2] == "Traceback (most recent call last):"
    assert any(line.endswith(", in __index__") for line in after)
    assert after[-1].startswith("korvane_runtime.InternalFault")
    assert not any(line.startswith(REPORT_HEADER) for line in after)


def test_internal_fault_subclass_passes_unchanged(capfd) -> None:
    sub = type("Sub", (type(internal_fault()),), {})
    capfd.readouterr()
    payload = sub("mine")

    class Index:
        def __index__(self):
            raise payload

    with pytest.raises(sub) as caught:
        PuzzleCore(Index())
    assert caught.value is payload
    assert BANNER not in capfd.readouterr().err


FAKETIME_PLAY = textwrap.dedent("""
    import korvane
    stamp = {stamp!r}
    def set_clock(text):
        with open(stamp, "w") as f:
            f.write(text + "\\n")
    def attempt(call):
        try:
            return call()
        except BaseException as e:
            return f"{{type(e).__name__}}: {{e}}"
    set_clock("@1960-01-01 00:00:00")
    print(attempt(lambda: korvane.PuzzleCore(3)).split(":")[:2])
    set_clock("@2020-06-01 12:00:00")
    game = korvane.PuzzleCore(3)
    print(game.duration())
    set_clock("@1969-12-31 23:59:59")
    print(attempt(game.duration).split(":")[:2])
    set_clock("@2020-01-01 00:00:00")
    print(game.duration())
    print(game.move_tile("x"), game.get_cmds_str()[-1])
""")


def test_clock_before_1970(run_python, tmp_path) -> None:
    faketime = shutil.which("faketime")
    if faketime is None:
        pytest.skip("faketime is not installed")
    # The faking library re-reads the stamp file on every clock read, so the child can move its
    # clock; the faketime command only tells where that library is.
    clean = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    preload = subprocess.run(
        [faketime, "2020-06-01 12:00:00", "printenv", "LD_PRELOAD"],
        capture_output=True,
        text=True,
        check=True,
        env=clean,
        timeout=60,
    ).stdout.strip()
    stamp = tmp_path / "clock"
    stamp.write_text("@2020-06-01 12:00:00\n")
    done = run_python(
        FAKETIME_PLAY.format(stamp=str(stamp)),
        env={
            "LD_PRELOAD": preload,
            "FAKETIME_TIMESTAMP_FILE": str(stamp),
            "FAKETIME_NO_CACHE": "1",
        },
    )
    assert done.stdout.splitlines() == [
        "['InternalFault', ' Time went backwards']",
        "0:0:0",
        "['InternalFault', ' Time went backwards']",
        "0:0:0",  # a clock set back before the game's start
        "None x",  # the fault left the game free for the next call
    ]
    assert done.stderr.count(REPORT_HEADER) == 2
