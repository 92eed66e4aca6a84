"""The examples: the Ray dataset on a local Ray instance of two workers, and learn.py on 2x2."""

from __future__ import annotations

import importlib.util
import os
import re
import stat
import subprocess
import sys
from collections.abc import Callable, Iterator
from pathlib import Path
from types import ModuleType, SimpleNamespace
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


@pytest.mark.parametrize("umask", [0o022, 0o077, 0o002, 0o027], ids=lambda u: f"umask{u:03o}")
def test_ray_example_file_follows_the_umask(tmp_path: Path, umask: int) -> None:
    example = load_example("ray_dataset")
    out = tmp_path / "sub" / "boards.npz"
    previous = os.umask(umask)
    try:
        example.write_npz(out, {"boards": np.arange(6, dtype=np.uint8).reshape(1, 2, 3)})
        first = stat.S_IMODE(out.stat().st_mode)
        example.write_npz(out, {"boards": np.zeros((2, 2, 3), np.uint8)})  # replacing a file
        second = stat.S_IMODE(out.stat().st_mode)
    finally:
        os.umask(previous)
    assert (first, second) == (0o666 & ~umask, 0o666 & ~umask)
    with np.load(out) as f:
        assert f["boards"].shape == (2, 2, 3)
    assert [p.name for p in out.parent.iterdir()] == ["boards.npz"]  # no temporary left


class FakeRay:
    """What ray_dataset.py calls of Ray, run in this process; records ray.init's arguments."""

    def __init__(self) -> None:
        self.inits: list[dict[str, Any]] = []

    def is_initialized(self) -> bool:
        return bool(self.inits)

    def init(self, **kwargs: Any) -> None:
        self.inits.append(kwargs)

    def remote(self, **options: Any) -> Callable[[Callable[..., Any]], SimpleNamespace]:
        return lambda f: SimpleNamespace(remote=f)

    def get(self, refs: list[Any]) -> list[Any]:
        return refs


@pytest.mark.parametrize(
    ("args", "init"),
    [
        ([], {"address": None, "num_cpus": None}),
        (["--num-cpus", "3"], {"address": None, "num_cpus": 3}),
        (["--num-cpus", "2", "--threads", "2"], {"address": None, "num_cpus": 2}),
        (["--address", "auto"], {"address": "auto", "num_cpus": None}),
    ],
)
def test_ray_example_num_cpus_goes_to_ray_init(
    monkeypatch: pytest.MonkeyPatch, tmp_path: Path, args: list[str], init: dict[str, Any]
) -> None:
    fake = FakeRay()
    monkeypatch.setitem(sys.modules, "ray", fake)
    example = load_example("ray_dataset")
    out = example.main([*args, "--n", "8", "--tasks", "2", "--out", str(tmp_path / "b.npz")])
    assert fake.inits == [init]
    with np.load(out) as f:
        assert f["boards"].shape == (8, 3, 3)


@pytest.mark.parametrize(
    ("args", "message"),
    [
        (
            ["--address", "auto", "--num-cpus", "2"],
            "--num-cpus caps a local Ray instance only; a cluster's CPUs are set on each "
            "machine (ray start --num-cpus N)",
        ),
        (["--num-cpus", "0"], "--num-cpus must be >= 1"),
        (
            ["--num-cpus", "2", "--threads", "3"],
            "--threads must not exceed --num-cpus: no task would fit on the instance",
        ),
    ],
)
def test_ray_example_refuses_bad_num_cpus(tmp_path: Path, args: list[str], message: str) -> None:
    # Refused before Ray is imported, so this runs without ray too.
    result = subprocess.run(
        [sys.executable, str(EXAMPLES / "ray_dataset.py"), *args],
        capture_output=True,
        text=True,
        timeout=60,
        stdin=subprocess.DEVNULL,
        cwd=tmp_path,
    )
    assert result.returncode == 2 and result.stdout == ""
    assert result.stderr.splitlines()[-1] == f"ray_dataset.py: error: {message}"
    assert list(tmp_path.iterdir()) == []


def test_learn_example_solves_2x2(
    tmp_path: Path, monkeypatch: pytest.MonkeyPatch, capsys: pytest.CaptureFixture[str]
) -> None:
    pytest.importorskip("matplotlib", reason="matplotlib is not installed (pip install '.[learn]')")
    learn = load_example("learn")
    plotted: list[list[tuple[int, float, int, int]]] = []
    real_plot = learn.plot

    def plot(curve: list[tuple[int, float, int, int]], *args: Any) -> None:
        plotted.append(curve)
        real_plot(curve, *args)

    monkeypatch.setattr(learn, "plot", plot)
    monkeypatch.chdir(tmp_path)
    success = learn.main(["--side", "2", "--episodes", "300", "--out", "curves/curve.png"])
    assert success >= 0.95
    out = tmp_path / "curves" / "curve.png"
    assert out.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert capsys.readouterr().out.splitlines()[-1] == f"learning curve saved to {out.resolve()}"

    # The curve is the success rate of the last 50 episodes (fewer at the start), across the
    # curriculum's steps: from one episode to the next it moves by one episode's weight at most,
    # and a step, which comes after 50 episodes of >= 90% success, does not pull it down.
    (curve,) = plotted
    assert [c[0] for c in curve] == list(range(300))
    steps = [i for i in range(1, 300) if curve[i][3] != curve[i - 1][3]]
    assert len(steps) == 2, steps  # 2x2: scramble 1, scramble 3, uniform
    for i in range(1, 300):
        assert abs(curve[i][1] - curve[i - 1][1]) <= 1 / min(i + 1, 50) + 1e-12, i
    for i in steps:
        assert curve[i - 1][1] >= 0.9 and curve[i][1] >= 0.9 - 1 / 50, i


def test_learn_example_help_gives_every_default() -> None:
    result = subprocess.run(
        [sys.executable, str(EXAMPLES / "learn.py"), "--help"],
        capture_output=True,
        text=True,
        timeout=60,
        stdin=subprocess.DEVNULL,
        env=dict(os.environ, COLUMNS="80"),
    )
    assert result.returncode == 0 and result.stderr == ""
    # Each option: its invocation, then its help, beside it or on the lines below.
    options = result.stdout.split("\noptions:\n")[1]
    entries = re.findall(r"^  (-\S.*?)(?: {2,}|\n {3,})(\S.*(?:\n {3,}\S.*)*)", options, re.M)
    helps = {
        invocation.split()[0].rstrip(","): " ".join(text.split()) for invocation, text in entries
    }
    defaults = {
        "--side": "(default: 2)",
        "--episodes": "(default: 300)",
        "--seed": "(default: 0)",
        "--out": "(default: learning_curve.png)",
        "--eval-episodes": "(default: 200)",
        "--agent": "(default: q on 2x2, model on 3x3)",
    }
    assert sorted(helps) == sorted(["-h", *defaults])
    for option, default in defaults.items():
        text = helps[option]
        assert text.endswith(default) and len(text) > len(default) + 10, (option, text)
