"""What the korvane_solver tests share beside the puzzle's rules (in puzzle_model): a hard
board, and the count of this process's threads."""

from __future__ import annotations

import os
import time

from puzzle_model import Grid

# An 80-move board (among the longest optimal 4x4 solutions): hours for Manhattan-distance search.
HARD_4X4: Grid = [[0, 12, 9, 13], [15, 11, 10, 14], [3, 7, 5, 6], [4, 8, 2, 1]]


def thread_count(settle_to: int | None = None) -> int:
    """This process's threads (Linux). With `settle_to`, waits for the count to drop to it (up
    to 30 s, for a loaded machine): a joined thread's task can linger in /proc for a moment
    after the join returns."""
    deadline = time.monotonic() + 30
    while True:
        count = len(os.listdir("/proc/self/task"))
        if settle_to is None or count <= settle_to or time.monotonic() > deadline:
            return count
        time.sleep(0.01)
