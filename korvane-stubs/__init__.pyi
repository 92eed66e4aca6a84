# Type information for the korvane extension module.
from typing import Self, SupportsIndex, final

__all__ = ["PuzzleCore"]

@final
class PuzzleCore:
    """One game of the sliding-tile puzzle on a square board of side ``mode``.

    A new game is the solved layout scrambled by 1000 random moves of the blank.
    The letters "U", "D", "L" and "R" move the blank up, down, left and right.
    """

    def __new__(cls, mode: SupportsIndex) -> Self: ...
    def move_sequence(self, sequence: str) -> bool:
        """Upper-case ``sequence``, empty the log, then apply its characters in order.

        Stops at the first character after which the board is solved and returns True;
        returns False if the text runs out first.
        """

    def get_puzzle(self) -> list[list[int]]:
        """A copy of the board, row 0 at the top; 0 is the blank."""

    def move_tile(self, direction: str) -> str | None:
        """Move the blank one cell; ``direction`` is exactly one character.

        Returns the letter if a tile moved, None otherwise. Every character is logged.
        """

    def duration(self) -> str:
        """Wall-clock time since the game was created, as "h:m:s"."""

    def get_cmds_str(self) -> str:
        """Every character handed to the game since creation or the latest move_sequence."""

    def get_mode(self) -> int:
        """The side of the board."""
