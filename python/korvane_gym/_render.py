"""Pictures of a board: text for ``render_mode="ansi"`` and an RGB image for ``"rgb_array"``.

The image draws its numbers with a built-in 3x5 bitmap font, so no imaging library is needed.
"""

from __future__ import annotations

import numpy as np
from numpy.typing import NDArray

# Rows of 3 bits, top to bottom, for the digits 0 to 9.
_FONT_ROWS: tuple[tuple[int, ...], ...] = (
    (0b111, 0b101, 0b101, 0b101, 0b111),
    (0b010, 0b110, 0b010, 0b010, 0b111),
    (0b111, 0b001, 0b111, 0b100, 0b111),
    (0b111, 0b001, 0b111, 0b001, 0b111),
    (0b101, 0b101, 0b111, 0b001, 0b001),
    (0b111, 0b100, 0b111, 0b001, 0b111),
    (0b111, 0b100, 0b111, 0b101, 0b111),
    (0b111, 0b001, 0b010, 0b010, 0b010),
    (0b111, 0b101, 0b111, 0b101, 0b111),
    (0b111, 0b101, 0b111, 0b001, 0b111),
)
FONT: NDArray[np.bool_] = np.array(
    [[[(row >> (2 - bit)) & 1 for bit in range(3)] for row in glyph] for glyph in _FONT_ROWS],
    dtype=np.bool_,
)
"""The digits' bitmaps, shape (10, 5, 3): FONT[d][row][column]."""

TILE = 40
"""Pixels per cell side in the RGB image."""

_SCALE = 3  # font pixels per bitmap dot: a digit is 9 x 15 pixels
_GAP = 3  # pixels between digits
_BORDER = 2

_BACKGROUND = np.array([40, 40, 48], dtype=np.uint8)
_TILE_COLOUR = np.array([236, 220, 180], dtype=np.uint8)
_HOME_COLOUR = np.array([190, 226, 180], dtype=np.uint8)  # a tile on its goal cell
_INK = np.array([30, 30, 30], dtype=np.uint8)


def ansi(cells: NDArray[np.uint8], shape: tuple[int, int]) -> str:
    """The board as rows of right-aligned numbers, the blank a dot; one line a row."""
    rows, cols = shape
    width = len(str(rows * cols - 1))
    lines = []
    for row in range(rows):
        values = cells[row * cols : (row + 1) * cols].tolist()
        lines.append(" ".join(str(v).rjust(width) if v else ".".rjust(width) for v in values))
    return "\n".join(lines) + "\n"


def digits_image(value: int) -> NDArray[np.bool_]:
    """The number drawn in the font at its scale, as a boolean mask."""
    glyphs = [np.kron(FONT[int(d)], np.ones((_SCALE, _SCALE), dtype=np.bool_)) for d in str(value)]
    height = 5 * _SCALE
    width = len(glyphs) * 3 * _SCALE + (len(glyphs) - 1) * _GAP
    out = np.zeros((height, width), dtype=np.bool_)
    for k, glyph in enumerate(glyphs):
        x = k * (3 * _SCALE + _GAP)
        out[:, x : x + 3 * _SCALE] = glyph
    return out


def rgb(
    cells: NDArray[np.uint8], shape: tuple[int, int], goal: NDArray[np.uint8] | None = None
) -> NDArray[np.uint8]:
    """The board as an image, shape (rows * TILE, cols * TILE, 3), dtype uint8; tiles on their
    cell of ``goal`` (rows*cols values; None: the standard goal) drawn in green."""
    rows, cols = shape
    home = (
        goal.tolist() if goal is not None else [(i + 1) % (rows * cols) for i in range(rows * cols)]
    )
    image = np.empty((rows * TILE, cols * TILE, 3), dtype=np.uint8)
    image[:] = _BACKGROUND
    for index, value in enumerate(cells.tolist()):
        if value == 0:
            continue
        top, left = (index // cols) * TILE, (index % cols) * TILE
        tile = image[top + _BORDER : top + TILE - _BORDER, left + _BORDER : left + TILE - _BORDER]
        tile[:] = _HOME_COLOUR if value == home[index] else _TILE_COLOUR
        mask = digits_image(value)
        h, w = mask.shape
        y, x = (tile.shape[0] - h) // 2, (tile.shape[1] - w) // 2
        tile[y : y + h, x : x + w][mask] = _INK
    return image
