"""The blank-first goal against the standard one on the published 4x4 set: the same searches.

Each board of ../shared/data/deepcubea_15.txt is searched to the standard goal, and its image
under the 180-degree rotation with tile t relabelled 16 - t is searched to "blank-first": the
two problems are one, so nodes and lengths must be equal and times alike. Prints per goal the
mean seconds, nodes and length, two rounds each (the default tables: pdb_78 when prepared).

    python3.12 bench/solver/blank_first_4x4.py              # the first 200 boards
    python3.12 bench/solver/blank_first_4x4.py --boards 500
"""

from __future__ import annotations

import argparse
import statistics
import sys
import time
from collections.abc import Callable
from pathlib import Path

import korvane_solver as ks

DATA = Path(__file__).resolve().parents[3] / "shared" / "data" / "deepcubea_15.txt"
Grid = list[list[int]]


def read_boards(path: Path, count: int) -> list[Grid]:
    boards = []
    for line in path.read_text().splitlines():
        if not line or line.startswith("#"):
            continue
        cells = [int(x) for x in line.split()[:16]]
        boards.append([cells[4 * r : 4 * r + 4] for r in range(4)])
        if len(boards) == count:
            break
    return boards


def blank_first_image(board: Grid) -> Grid:
    cells = [0 if v == 0 else 16 - v for row in board for v in row][::-1]
    return [cells[4 * r : 4 * r + 4] for r in range(4)]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--boards", type=int, default=200)
    parser.add_argument("--data", type=Path, default=DATA)
    args = parser.parse_args()
    boards = read_boards(args.data, args.boards)
    ks.search(boards[0])  # tables loaded or built before timing
    runs: dict[str, Callable[[Grid], ks.SearchResult]] = {
        "blank-last": ks.search,
        "blank-first": lambda b: ks.search(blank_first_image(b), goal="blank-first"),
    }
    figures: dict[str, list[tuple[int, int]]] = {}
    for round_ in (1, 2):
        for name, run in runs.items():
            seconds, found = [], []
            for board in boards:
                start = time.perf_counter()
                r = run(board)
                seconds.append(time.perf_counter() - start)
                found.append((r.nodes, r.length))
            figures[name] = found
            print(
                f"round {round_}, {name}: {statistics.mean(seconds) * 1e3:.3f} ms a board, "
                f"{statistics.mean(n for n, _ in found):,.0f} nodes, "
                f"length {statistics.mean(n for _, n in found):.2f} ({r.heuristic})"
            )
    same = figures["blank-last"] == figures["blank-first"]
    print(f"{len(boards)} boards; nodes and lengths equal on every board: {same}")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
