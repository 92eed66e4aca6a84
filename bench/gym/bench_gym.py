#!/usr/bin/env python3.12
"""Speed of korvane_gym's environments, side by side with the PyPI package sliding-puzzles.

    bench/gym/run.sh [--quick]            (builds build/bench-gym-venv and runs this there)
    python3.12 bench/gym/bench_gym.py [--quick] [--datasets] [--shapes] [--json FILE]

Measured on one core (the process is pinned to one CPU) at 4x4 with random actions and a
reset whenever an episode ends:
  * SlidingPuzzleEnv.step on the class itself and through gymnasium.make's wrappers;
  * SlidingPuzzleVectorEnv with 4096 sub-environments, env-steps per second, with copy=True
    (new arrays every step, the default) and copy=False (the native buffers themselves);
  * the peer's environment class, raw and under the same wrappers gymnasium.make adds, when it
    is importable (install it only in the benchmark's own venv: it is a peer, not a dependency).
With --datasets, also korvane_gym.datasets.optimal_distances at 3x3 and 4x4 on every core.
With --shapes, also boards that are not square beside squares of about as many cells (3x4 beside
3x3 and 4x4, 4x6 beside 5x5), single and vector (copy=True); the target is the same steps per
second as the squares'.
Targets: >= 500k steps/s single, >= 20M env-steps/s vector. Prints PASS or MISS per target and
exits 0 unless the benchmark itself could not run.
"""

from __future__ import annotations

import argparse
import importlib
import json
import os
import platform
import sys
import time
import warnings
from collections.abc import Callable
from typing import Any

import gymnasium as gym
import korvane_gym
import numpy as np
from gymnasium.wrappers import OrderEnforcing, PassiveEnvChecker

SIDE = 4
NUM_ENVS = 4096


def pin_to_one_core() -> str:
    try:
        cpu = sorted(os.sched_getaffinity(0))[-1]
        os.sched_setaffinity(0, {cpu})
        return f"cpu {cpu}"
    except (AttributeError, OSError):
        return "not pinned"


def best_rate(run: Callable[[], int], repeats: int) -> float:
    """Steps per second of the fastest of `repeats` runs (each returns the steps it took)."""
    best = 0.0
    for _ in range(repeats):
        start = time.perf_counter()
        steps = run()
        best = max(best, steps / (time.perf_counter() - start))
    return best


def single_loop(env: Any, steps: int) -> Callable[[], int]:
    actions = np.random.default_rng(0).integers(0, 4, steps).tolist()
    env.reset(seed=0)

    def run() -> int:
        step, reset = env.step, env.reset
        for a in actions:
            _, _, terminated, truncated, _ = step(a)
            if terminated or truncated:
                reset()
        return steps

    return run


def vector_loop(env: Any, calls: int) -> Callable[[], int]:
    rng = np.random.default_rng(0)
    actions = [rng.integers(0, 4, env.num_envs) for _ in range(16)]
    env.reset(seed=0)

    def run() -> int:
        step = env.step
        for i in range(calls):
            step(actions[i & 15])
        return int(calls * env.num_envs)

    return run


def peer_class() -> Any:
    try:
        module = importlib.import_module("sliding_puzzles.env")
    except ImportError:
        return None
    return module.SlidingEnv


def datasets_rates(quick: bool) -> dict[str, float]:
    from korvane_gym.datasets import optimal_distances

    out = {}
    for side, n in ((3, 2000 if quick else 20000), (4, 32 if quick else 160)):
        optimal_distances(min(n, 16), side=side, seed=1, progress=False)  # tables built once
        start = time.perf_counter()
        optimal_distances(n, side=side, seed=2, progress=False)
        out[f"{side}x{side}"] = n / (time.perf_counter() - start)
    return out


SHAPES = (((3, 4), ((3, 3), (4, 4))), ((4, 6), ((5, 5),)))


def shapes_rates(steps: int, calls: int, repeats: int) -> dict[str, dict[str, float]]:
    """Steps per second on each shape of SHAPES and the squares beside it."""
    out: dict[str, dict[str, float]] = {}
    for shape, squares in SHAPES:
        for rows, cols in (shape, *squares):
            single = korvane_gym.SlidingPuzzleEnv(shape=(rows, cols))
            vec = korvane_gym.SlidingPuzzleVectorEnv(NUM_ENVS, shape=(rows, cols))
            out[f"{rows}x{cols}"] = {
                "single": best_rate(single_loop(single, steps), repeats),
                "vector": best_rate(vector_loop(vec, calls), repeats),
            }
    return out


def main() -> int:
    parser = argparse.ArgumentParser(description=(__doc__ or "").split("\n\n")[0])
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--datasets", action="store_true")
    parser.add_argument("--shapes", action="store_true")
    parser.add_argument("--json", default=None)
    args = parser.parse_args()
    repeats = 3 if args.quick else 7
    steps = 200_000 if args.quick else 1_000_000
    calls = 200 if args.quick else 1000
    warnings.simplefilter("ignore")  # the peer's deprecation chatter must not colour the timing

    results: dict[str, Any] = {"python": platform.python_version(), "side": SIDE}
    if args.datasets:  # on every core, before pinning
        results["datasets_positions_per_s"] = datasets_rates(args.quick)
    results["pinned"] = pin_to_one_core()

    rates: dict[str, float] = {}
    rates["korvane_gym raw"] = best_rate(
        single_loop(korvane_gym.SlidingPuzzleEnv(SIDE), steps), repeats
    )
    made = gym.make(korvane_gym.ENV_ID, side=SIDE)
    rates["korvane_gym gym.make"] = best_rate(single_loop(made, steps), repeats)
    for copy in (True, False):
        vec = korvane_gym.SlidingPuzzleVectorEnv(NUM_ENVS, SIDE, copy=copy)
        rates[f"korvane_gym vector copy={copy}"] = best_rate(vector_loop(vec, calls), repeats)
    peer = peer_class()
    if peer is not None:
        peer_steps = max(steps // 10, 20_000)
        rates["sliding-puzzles raw"] = best_rate(
            single_loop(peer(w=SIDE, h=SIDE), peer_steps), repeats
        )
        wrapped = OrderEnforcing(PassiveEnvChecker(peer(w=SIDE, h=SIDE)))
        rates["sliding-puzzles wrapped"] = best_rate(single_loop(wrapped, peer_steps), repeats)
    results["steps_per_s"] = rates
    if args.shapes:
        results["shapes_steps_per_s"] = shapes_rates(steps, calls, repeats)

    print(
        f"korvane_gym speed at {SIDE}x{SIDE}, one core ({results['pinned']}), "
        f"Python {results['python']}, best of {repeats}"
    )
    for name, rate in rates.items():
        print(f"  {name:34s} {rate:>14,.0f} steps/s")
    targets = [
        ("single env raw >= 500k steps/s", rates["korvane_gym raw"] >= 500e3),
        (
            "vector env (4096, copy=True) >= 20M env-steps/s",
            rates["korvane_gym vector copy=True"] >= 20e6,
        ),
    ]
    for text, ok in targets:
        print(f"  {'PASS' if ok else 'MISS'}  {text}")
    if peer is not None:
        ratios = {
            "raw / peer raw": rates["korvane_gym raw"] / rates["sliding-puzzles raw"],
            "gym.make / peer wrapped": rates["korvane_gym gym.make"]
            / rates["sliding-puzzles wrapped"],
            "vector (copy=True) / peer raw": rates["korvane_gym vector copy=True"]
            / rates["sliding-puzzles raw"],
        }
        results["ratios"] = ratios
        for name, ratio in ratios.items():
            print(f"  ratio {name:32s} {ratio:>10.1f}x")
    else:
        print("  peer sliding-puzzles not importable here: no ratios (use bench/gym/run.sh)")
    if args.shapes:
        by_shape = results["shapes_steps_per_s"]
        print("  shapes beside squares of about as many cells (single / vector env-steps/s):")
        for shape, squares in SHAPES:
            name = "x".join(map(str, shape))
            for kind in ("single", "vector"):
                mine = by_shape[name][kind]
                row = f"    {name} {kind:6s} {mine:>14,.0f}"
                for square in squares:
                    other = by_shape["x".join(map(str, square))][kind]
                    row += f"   {square[0]}x{square[1]} {other:>14,.0f} ({mine / other:.2f}x)"
                print(row)
            # The target: as fast as the squares beside it, within 10%.
            ok = all(
                by_shape[name][kind] >= 0.9 * by_shape["x".join(map(str, sq))][kind]
                for kind in ("single", "vector")
                for sq in squares
                if sq[0] * sq[1] >= shape[0] * shape[1]
            )
            print(f"  {'PASS' if ok else 'MISS'}  {name} as fast as the larger squares beside it")
    if args.datasets:
        for name, rate in results["datasets_positions_per_s"].items():
            print(f"  optimal_distances {name}: {rate:,.0f} positions/s on {os.cpu_count()} cores")
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump(results, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
