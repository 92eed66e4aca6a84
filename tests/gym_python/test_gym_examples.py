"""The examples: the Ray dataset on a local Ray instance of two workers, and learn.py on 2x2."""

from __future__ import annotations

import importlib.util
from collections.abc import Iterator
from pathlib import Path
from types import ModuleType
from typing import Any

import numpy as np
import pytest
from gym_helpers import check_labels

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"


def load_example(name: str) -> ModuleType:
    spec = importlib.util.spec_from_file_location(
        f"korvane_example_{name}", EXAMPLES / f"{name}.py"
    )
    assert spec is not None and spec.loader is not None
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


@pytest.fixture(scope="module")
def local_ray() -> Iterator[Any]:
    ray = pytest.importorskip("ray", reason="ray is not installed (pip install '.[ray]')")
    ray.init(num_cpus=2, include_dashboard=False, log_to_driver=False)
    try:
        yield ray
    finally:
        ray.shutdown()


def test_ray_example_writes_reproducible_labels(
    local_ray: Any, tmp_path: Path, bfs3: dict[tuple[int, ...], int]
) -> None:
    example = load_example("ray_dataset")
    args = ["--n", "120", "--side", "3", "--tasks", "4", "--seed", "5"]
    first = example.main([*args, "--out", str(tmp_path / "a.npz")])
    second = example.main([*args, "--out", str(tmp_path / "b.npz")])
    with np.load(first) as a, np.load(second) as b:
        assert sorted(a.files) == ["boards", "distances", "moves", "seed", "side"]
        for key in a.files:
            np.testing.assert_array_equal(a[key], b[key])
        assert a["boards"].shape == (120, 3, 3) and int(a["side"]) == 3
        check_labels(a["boards"], a["distances"], a["moves"], bfs3, 3)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["a.npz", "b.npz"]  # no temporary left


def test_learn_example_solves_2x2(tmp_path: Path) -> None:
    pytest.importorskip("matplotlib", reason="matplotlib is not installed (pip install '.[learn]')")
    learn = load_example("learn")
    out = tmp_path / "curve.png"
    success = learn.main(["--side", "2", "--episodes", "300", "--out", str(out)])
    assert success >= 0.95
    assert out.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
