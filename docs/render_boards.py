#!/usr/bin/env python3.12
"""The gym page's picture: an episode as SlidingPuzzleEnv draws it (render_mode="rgb_array").

    python3.12 docs/render_boards.py            # writes docs/images/episode.png

A 4x4 start board (ten random moves of the blank from the goal, seed 3) is solved with
korvane_solver's optimal solution, one frame a step. The PNG is written here without an
imaging library; tests/docs checks that the committed file holds exactly these pixels.
"""

from __future__ import annotations

import struct
import sys
import zlib
from pathlib import Path

import korvane_gym
import korvane_solver
import numpy as np
from numpy.typing import NDArray

OUT = Path(__file__).resolve().parent / "images" / "episode.png"
SIDE, SCRAMBLE, SEED = 4, 10, 3
GAP = 8  # pixels between frames
PER_ROW = 6
BACKGROUND = (255, 255, 255)


def frames() -> list[NDArray[np.uint8]]:
    """The episode's boards as rendered, from the start board to the goal."""
    env = korvane_gym.SlidingPuzzleEnv(SIDE, scramble=SCRAMBLE, render_mode="rgb_array")
    env.reset(seed=SEED)
    shots = [env.render()]
    for letter in korvane_solver.solve(env.board):
        env.step(korvane_gym.ACTIONS.index(letter))
        shots.append(env.render())
    return [np.asarray(s, dtype=np.uint8) for s in shots]


def picture() -> NDArray[np.uint8]:
    """The frames in rows of PER_ROW on a white sheet, left to right, top to bottom."""
    shots = frames()
    h, w, _ = shots[0].shape
    rows = -(-len(shots) // PER_ROW)
    out = np.empty((rows * (h + GAP) - GAP, PER_ROW * (w + GAP) - GAP, 3), dtype=np.uint8)
    out[:] = BACKGROUND
    for i, shot in enumerate(shots):
        top, left = (i // PER_ROW) * (h + GAP), (i % PER_ROW) * (w + GAP)
        out[top : top + h, left : left + w] = shot
    return out


def _chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def encode_png(image: NDArray[np.uint8]) -> bytes:
    """An 8-bit RGB PNG of the image, rows unfiltered."""
    h, w, _ = image.shape
    raw = b"".join(b"\x00" + image[y].tobytes() for y in range(h))
    header = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + _chunk(b"IHDR", header)
        + _chunk(b"IDAT", zlib.compress(raw, 9))
        + _chunk(b"IEND", b"")
    )


def decode_png(data: bytes) -> NDArray[np.uint8]:
    """The pixels of a PNG that encode_png wrote."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, size = 8, b"", (0, 0)
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind, body = data[pos + 4 : pos + 8], data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            w, h, depth, colour, _, filtering, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, filtering, interlace) == (8, 2, 0, 0), "not 8-bit RGB"
            size = (h, w)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    h, w = size
    rows = np.frombuffer(zlib.decompress(idat), dtype=np.uint8).reshape(h, 1 + 3 * w)
    assert not rows[:, 0].any(), "filtered rows"
    return rows[:, 1:].reshape(h, w, 3).copy()


def main() -> int:
    OUT.parent.mkdir(parents=True, exist_ok=True)
    OUT.write_bytes(encode_png(picture()))
    print(f"wrote {OUT}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
