#!/usr/bin/env python3.12
"""Labelled boards (optimal distances) made on a Ray cluster, written to one .npz file.

    python3.12 examples/ray_dataset.py --n 1000000 --side 3 --tasks 64 --out boards3.npz
    python3.12 examples/ray_dataset.py --address auto --n 20000 --side 4 --out boards4.npz

The n boards are split into --tasks Ray tasks; task i draws its boards from its own seed,
spawned from --seed, so the same arguments give the same file on any cluster, whatever the
scheduling. Each task runs korvane_gym.datasets.optimal_distances on --threads cores of its
worker (1 by default: Ray packs the tasks over every core of every machine). Without
--address, Ray starts a local instance; on a cluster, start Ray on every machine (`ray start
--head` on one, `ray start --address HEAD:6379` on the others), install korvane with its ray
extra on each (pip install ".[ray]"), and pass --address auto (or HEAD:6379).

The file holds ``boards`` (n, side, side) uint8, ``distances`` (n,) int16, ``moves`` (n,)
int8 (an optimal first move as an action index: 0 U, 1 D, 2 L, 3 R), ``side`` and ``seed``.
It is written to a temporary file in the same directory, synced and renamed, so a reader never
sees half of one; the file gets the permissions the umask gives a new file (0644 under umask 022).
--num-cpus N caps the CPUs of the local instance; it is refused with --address, where each
machine's `ray start` sets its own.
"""

from __future__ import annotations

import argparse
import importlib
import os
import secrets
import sys
import time
from pathlib import Path
from typing import Any

import numpy as np
from korvane_gym.datasets import optimal_distances


def task_seeds(seed: int, tasks: int) -> list[int]:
    """One independent seed per task, spawned from the run's seed."""
    return [
        int(s.generate_state(2, np.uint64)[0] >> 1)
        for s in np.random.SeedSequence(seed).spawn(tasks)
    ]


def split(n: int, tasks: int) -> list[int]:
    return [n // tasks + (1 if i < n % tasks else 0) for i in range(tasks)]


def create_temporary(directory: Path, name: str) -> tuple[int, Path]:
    """A new file beside the final one, opened for writing. It is created with mode 0666, which
    the kernel narrows by the umask (and a default ACL) as for any new file; tempfile.mkstemp
    would make it 0600 whatever the umask, and the rename would keep that."""
    for _ in range(100):
        tmp = directory / f".{name}.{secrets.token_hex(4)}.tmp"
        try:
            return os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666), tmp
        except FileExistsError:
            continue
    raise FileExistsError(f"no free temporary name for {name} in {directory}")


def write_npz(path: Path, arrays: dict[str, Any]) -> None:
    """The arrays as an .npz file, atomically: a synced temporary file renamed into place."""
    path.parent.mkdir(parents=True, exist_ok=True)
    fd, tmp = create_temporary(path.parent, path.name)
    try:
        with os.fdopen(fd, "wb") as f:
            np.savez_compressed(f, **arrays)
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise
    dir_fd = os.open(path.parent, os.O_RDONLY)
    try:
        os.fsync(dir_fd)
    finally:
        os.close(dir_fd)


def main(argv: list[str] | None = None) -> Path:
    parser = argparse.ArgumentParser(description=(__doc__ or "").split("\n\n")[0])
    parser.add_argument("--n", type=int, default=10000, help="boards in all")
    parser.add_argument("--side", type=int, choices=(3, 4), default=3)
    parser.add_argument("--tasks", type=int, default=16)
    parser.add_argument("--threads", type=int, default=1, help="solver threads per task")
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--out", type=Path, default=Path("boards.npz"))
    parser.add_argument(
        "--address",
        default=None,
        help="the Ray cluster to join (auto, HOST:PORT); none: a local one",
    )
    parser.add_argument(
        "--num-cpus",
        type=int,
        default=None,
        metavar="N",
        help="CPUs of the local Ray instance (default: every core); not with --address",
    )
    args = parser.parse_args(argv)
    if args.n < 0 or args.tasks < 1 or args.threads < 1:
        parser.error("--n must be >= 0, --tasks and --threads >= 1")
    if args.num_cpus is not None and args.num_cpus < 1:
        parser.error("--num-cpus must be >= 1")
    if args.num_cpus is not None and args.threads > args.num_cpus:
        parser.error("--threads must not exceed --num-cpus: no task would fit on the instance")
    if args.num_cpus is not None and args.address is not None:
        parser.error(
            "--num-cpus caps a local Ray instance only; a cluster's CPUs are set on each "
            "machine (ray start --num-cpus N)"
        )

    try:
        ray: Any = importlib.import_module("ray")
    except ImportError:
        print("ray_dataset.py: ray is not installed; pip install '.[ray]'", file=sys.stderr)
        raise SystemExit(1) from None
    if not ray.is_initialized():
        ray.init(address=args.address, num_cpus=args.num_cpus)
    elif args.num_cpus is not None:
        print("ray_dataset.py: Ray is already running here; --num-cpus ignored", file=sys.stderr)

    start = time.monotonic()
    label = ray.remote(num_cpus=args.threads)(optimal_distances)
    pending = [
        label.remote(count, args.side, seed, first_move=True, threads=args.threads, progress=False)
        for count, seed in zip(
            split(args.n, args.tasks), task_seeds(args.seed, args.tasks), strict=True
        )
    ]
    parts = ray.get(pending)  # in task order, so the file does not depend on the scheduling
    boards = np.concatenate([p[0] for p in parts])
    distances = np.concatenate([p[1] for p in parts])
    moves = np.concatenate([p[2] for p in parts])
    write_npz(
        args.out,
        {
            "boards": boards,
            "distances": distances,
            "moves": moves,
            "side": np.int64(args.side),
            "seed": np.int64(args.seed),
        },
    )
    seconds = time.monotonic() - start
    print(
        f"{len(boards)} boards {args.side}x{args.side} in {args.tasks} tasks, "
        f"{seconds:.1f} s ({len(boards) / max(seconds, 1e-9):,.0f}/s): {args.out}"
    )
    out: Path = args.out
    return out


if __name__ == "__main__":
    main()
