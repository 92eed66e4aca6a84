"""A pseudo-terminal for the tests of what is drawn only on a terminal (progress lines)."""

from __future__ import annotations

import os
import pty
import threading
from collections.abc import Iterator
from contextlib import contextmanager


@contextmanager
def terminal() -> Iterator[tuple[int, int, bytearray]]:
    """A pseudo-terminal: (leader, follower, what the leader has read so far), read on a thread
    of its own so that the child never blocks on a full terminal."""
    leader, follower = pty.openpty()
    shown = bytearray()

    def drain() -> None:
        while True:
            try:
                piece = os.read(leader, 4096)
            except OSError:
                return
            if not piece:
                return
            shown.extend(piece)

    reader = threading.Thread(target=drain)
    reader.start()
    try:
        yield leader, follower, shown
    finally:
        os.close(follower)
        reader.join(timeout=10)
        os.close(leader)
