"""``python3.12 -m korvane_solver``: see korvane_solver.cli."""

from korvane_solver.cli import MODULE_PROG, main

raise SystemExit(main(prog=MODULE_PROG))
