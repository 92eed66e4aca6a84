"""The pictures the docs show that the code draws: the committed files hold what it draws now."""

from __future__ import annotations

import importlib.util
from pathlib import Path
from types import ModuleType

import numpy as np

DOCS = Path(__file__).resolve().parents[2] / "docs"


def load(name: str) -> ModuleType:
    spec = importlib.util.spec_from_file_location(f"korvane_docs_{name}", DOCS / f"{name}.py")
    assert spec is not None and spec.loader is not None
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def test_episode_picture_is_what_the_renderer_draws() -> None:
    boards = load("render_boards")
    committed = boards.decode_png(boards.OUT.read_bytes())
    drawn = boards.picture()
    assert committed.shape == drawn.shape, "run: python3.12 docs/render_boards.py"
    assert np.array_equal(committed, drawn), "run: python3.12 docs/render_boards.py"


def test_png_round_trip() -> None:
    boards = load("render_boards")
    image = np.random.default_rng(0).integers(0, 256, (7, 5, 3), dtype=np.uint8)
    np.testing.assert_array_equal(boards.decode_png(boards.encode_png(image)), image)
