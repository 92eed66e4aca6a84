"""What the tests of the installed module share: argument doubles, the InternalFault class,
and whether the run is under the sanitizers. The puzzle's rules are in puzzle_model."""

from __future__ import annotations

import contextlib
import functools
import os
import sys
from collections.abc import Iterator

import korvane

# Set by tools/ci/sanitize.sh: instrumented code is slower, so loops run fewer rounds.
SANITIZED = bool(os.environ.get("KORVANE_SANITIZED"))

# The fault of PuzzleCore(0): mode - 1 wraps to 2**64 - 1 on an empty grid.
ZERO_FAULT = "index out of bounds: the len is 0 but the index is 18446744073709551615"


class StrSub(str):
    """A plain str subclass: accepted wherever a str is."""


class IntSub(int):
    """A plain int subclass: accepted wherever an int is."""


class Index:
    """No int, but converts through __index__ to `value`. An exception instance as `value` is
    raised as it is; an exception class is raised as a new instance of it."""

    def __init__(self, value: object) -> None:
        self.value = value

    def __index__(self) -> int:
        if isinstance(self.value, BaseException):
            raise self.value
        if isinstance(self.value, type) and issubclass(self.value, BaseException):
            raise self.value("raised by __index__")
        return self.value  # type: ignore[return-value]  # a non-int is a case of its own


@contextlib.contextmanager
def quiet_stderr() -> Iterator[None]:
    """Fault reports (file descriptor 2) and tracebacks (sys.stderr) go to /dev/null."""
    saved_fd = os.dup(2)
    saved_stream = sys.stderr
    with open(os.devnull, "w") as null:
        os.dup2(null.fileno(), 2)
        sys.stderr = null
        try:
            yield
        finally:
            sys.stderr = saved_stream
            os.dup2(saved_fd, 2)
            os.close(saved_fd)


@functools.cache
def internal_fault_class() -> type[BaseException]:
    """The InternalFault class, reachable only through a caught instance."""
    with quiet_stderr():
        try:
            korvane.PuzzleCore(0)
        except BaseException as error:  # noqa: BLE001 - InternalFault derives from BaseException
            return type(error)
    raise AssertionError("PuzzleCore(0) did not fault")
