#!/usr/bin/env python3.12
"""Tabular Q-learning that learns to solve the sliding-tile puzzle from korvane_gym.

    python3.12 examples/learn.py --side 2 --episodes 300 --out curve.png
    python3.12 examples/learn.py --side 3 --episodes 20000 --out curve3.png

No deep-learning framework, two small tabular agents that learn only from the environment's
transitions (reward -1 a step, 0 for the solving one), exploring epsilon-greedily over the legal
moves (``info["action_mask"]``): ``--agent q``, one-step Q-learning over a table of action
values keyed by the board (the default on 2x2), and ``--agent model``, value iteration from
experience: the transitions seen so far form a graph whose boards are valued by sweeping it
backwards from the goal (the default on 3x3, where it reaches 100% in 20000 episodes, about a
minute). Start boards follow a curriculum:
a few random moves of the blank from the goal at first, more once the agent solves most of
them, and then uniform boards, the real task. The success rate of the greedy policy on uniform
boards is printed at the end, and the learning curve saved as a PNG (needs matplotlib:
``pip install ".[learn]"``), whose path is printed once it is written. The curve is the success
rate over the last 50 episodes, whatever their level: it runs on across a step of the curriculum
(the step itself waits for 50 episodes of the new level).
"""

from __future__ import annotations

import argparse
import sys
from collections import deque
from pathlib import Path

import korvane_gym
import numpy as np

# Scramble depths of the curriculum; None is the uniform start boards.
CURRICULUM: dict[int, list[int | None]] = {
    2: [1, 3, None],
    3: [1, 2, 4, 6, 8, 12, 16, 20, 24, 28, None],
}


class Agent:
    """Action values per board, learned by one-step Q-learning."""

    def __init__(self, alpha: float, epsilon: float, rng: np.random.Generator) -> None:
        self.q: dict[bytes, list[float]] = {}
        self.alpha, self.epsilon, self.rng = alpha, epsilon, rng

    def values(self, obs: np.ndarray) -> list[float]:
        key = obs.tobytes()
        v = self.q.get(key)
        if v is None:
            v = self.q[key] = [0.0, 0.0, 0.0, 0.0]  # optimistic: every step costs -1
        return v

    def act(self, obs: np.ndarray, mask: np.ndarray, greedy: bool = False) -> int:
        legal = [a for a in range(4) if mask[a]]
        if not greedy and self.rng.random() < self.epsilon:
            return legal[int(self.rng.integers(len(legal)))]
        v = self.values(obs)
        best = max(v[a] for a in legal)
        ties = [a for a in legal if v[a] == best]
        return ties[int(self.rng.integers(len(ties)))]

    def learn(
        self,
        obs: np.ndarray,
        action: int,
        reward: float,
        nxt: np.ndarray,
        nxt_mask: np.ndarray,
        terminated: bool,
    ) -> None:
        target = reward
        if not terminated:
            nv = self.values(nxt)
            target += max(nv[a] for a in range(4) if nxt_mask[a])
        v = self.values(obs)
        v[action] += self.alpha * (target - v[action])


class ModelAgent:
    """Value iteration from experience: the transitions seen so far form a graph, and every so
    often the value of each board (minus the steps to the goal along known transitions) is
    recomputed by sweeping it backwards from the solved boards. Acting is greedy on those
    values, random where nothing is known yet."""

    def __init__(self, epsilon: float, rng: np.random.Generator) -> None:
        self.next: dict[bytes, list[bytes | None]] = {}  # board -> board after each action
        self.solved: set[bytes] = set()  # boards from which some action solved
        self.steps_to_go: dict[bytes, int] = {}
        self.epsilon, self.rng = epsilon, rng

    @property
    def q(self) -> dict[bytes, list[bytes | None]]:
        return self.next

    def act(self, obs: np.ndarray, mask: np.ndarray, greedy: bool = False) -> int:
        legal = [a for a in range(4) if mask[a]]
        key = obs.tobytes()
        known = self.next.get(key)
        if known is not None and (greedy or self.rng.random() >= self.epsilon):
            best, choice = None, []
            for a in legal:
                nxt = known[a]
                if nxt is None:
                    continue
                d = 0 if nxt == b"goal" else self.steps_to_go.get(nxt)
                if d is not None and (best is None or d < best):
                    best, choice = d, [a]
                elif d is not None and d == best:
                    choice.append(a)
            if choice:
                return choice[int(self.rng.integers(len(choice)))]
        return legal[int(self.rng.integers(len(legal)))]

    def learn(
        self,
        obs: np.ndarray,
        action: int,
        reward: float,
        nxt: np.ndarray,
        nxt_mask: np.ndarray,
        terminated: bool,
    ) -> None:
        row = self.next.setdefault(obs.tobytes(), [None, None, None, None])
        row[action] = b"goal" if terminated else nxt.tobytes()

    def plan(self) -> None:
        """Steps to the goal of every board, along the known transitions (backward sweep)."""
        into: dict[bytes, list[bytes]] = {}
        for board, row in self.next.items():
            for nxt in row:
                if nxt is not None:
                    into.setdefault(nxt, []).append(board)
        steps = {b"goal": 0}
        frontier = [b"goal"]
        while frontier:
            following = []
            for board in frontier:
                d = steps[board] + 1
                for before in into.get(board, ()):
                    if before not in steps:
                        steps[before] = d
                        following.append(before)
            frontier = following
        self.steps_to_go = steps


def run_episode(
    env: korvane_gym.SlidingPuzzleEnv, agent: Agent | ModelAgent, seed: int | None, learn: bool
) -> tuple[bool, int]:
    obs, info = env.reset(seed=seed)
    steps = 0
    while True:
        action = agent.act(obs, info["action_mask"], greedy=not learn)
        nxt, reward, terminated, truncated, info = env.step(action)
        steps += 1
        if learn:
            agent.learn(obs, action, float(reward), nxt, info["action_mask"], terminated)
        obs = nxt
        if terminated or truncated:
            return terminated, steps


def evaluate(side: int, agent: Agent | ModelAgent, episodes: int, seed: int) -> float:
    env = korvane_gym.SlidingPuzzleEnv(side, max_episode_steps=4 * side**3)
    env.reset(seed=seed)
    return sum(run_episode(env, agent, None, learn=False)[0] for _ in range(episodes)) / episodes


def main(argv: list[str] | None = None) -> float:
    parser = argparse.ArgumentParser(description=(__doc__ or "").split("\n\n")[0])
    parser.add_argument(
        "--side",
        type=int,
        choices=sorted(CURRICULUM),
        default=2,
        help="side of the board (default: %(default)s)",
    )
    parser.add_argument(
        "--episodes", type=int, default=300, help="training episodes (default: %(default)s)"
    )
    parser.add_argument(
        "--seed",
        type=int,
        default=0,
        help="seed of the start boards and of the exploration (default: %(default)s)",
    )
    parser.add_argument(
        "--out",
        type=Path,
        default=Path("learning_curve.png"),
        help="where the learning curve's PNG goes (default: %(default)s)",
    )
    parser.add_argument(
        "--eval-episodes",
        type=int,
        default=200,
        help="episodes of the greedy policy on uniform boards that measure the success rate "
        "printed at the end (default: %(default)s)",
    )
    parser.add_argument(
        "--agent",
        choices=["q", "model"],
        default=None,
        help="q: tabular Q-learning; model: value iteration from experience "
        "(default: q on 2x2, model on 3x3)",
    )
    args = parser.parse_args(argv)

    if args.agent is None:
        args.agent = "q" if args.side == 2 else "model"
    rng = np.random.default_rng(args.seed)
    agent: Agent | ModelAgent = (
        Agent(alpha=0.5, epsilon=0.1, rng=rng) if args.agent == "q" else ModelAgent(0.1, rng)
    )
    plan_every = max(20, args.episodes // 100)
    levels = CURRICULUM[args.side]
    level = 0
    envs = {
        depth: korvane_gym.SlidingPuzzleEnv(
            args.side, scramble=depth, max_episode_steps=4 * args.side**3
        )
        for depth in levels
    }
    recent: deque[bool] = deque(maxlen=50)  # this level's last episodes: when to step up
    shown: deque[bool] = deque(maxlen=50)  # the last episodes of any level: the curve
    curve: list[tuple[int, float, int, int]] = []  # episode, recent success, steps, level
    for episode in range(args.episodes):
        env = envs[levels[level]]
        solved, steps = run_episode(
            env, agent, args.seed + episode if episode == 0 else None, learn=True
        )
        recent.append(solved)
        shown.append(solved)
        if isinstance(agent, ModelAgent) and (episode + 1) % plan_every == 0:
            agent.plan()
        rate = sum(recent) / len(recent)
        curve.append((episode, sum(shown) / len(shown), steps, level))
        if len(recent) == recent.maxlen and rate >= 0.9 and level + 1 < len(levels):
            level += 1
            recent.clear()

    if isinstance(agent, ModelAgent):
        agent.plan()
    success = evaluate(args.side, agent, args.eval_episodes, args.seed + 1)
    print(
        f"side {args.side}: {args.episodes} episodes, {len(agent.q)} boards in the table, "
        f"curriculum level {level + 1}/{len(levels)}, greedy success on uniform boards "
        f"{success:.1%}"
    )
    name = "Q-learning" if args.agent == "q" else "value iteration from experience"
    plot(curve, levels, args.out, f"{name} on {args.side}x{args.side}", success)
    return success


def plot(
    curve: list[tuple[int, float, int, int]],
    levels: list[int | None],
    out: Path,
    title: str,
    success: float,
) -> None:
    try:
        import matplotlib
    except ImportError:
        print("learn.py: matplotlib is not installed; pip install '.[learn]'", file=sys.stderr)
        raise SystemExit(1) from None
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    episodes = [c[0] for c in curve]
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(8, 6), sharex=True)
    top.plot(episodes, [c[1] for c in curve], label="success (last 50 episodes)")
    top.set_ylabel("success rate")
    top.set_ylim(0, 1.05)
    top.set_title(f"{title}: greedy success on uniform boards {success:.0%}")
    steps = np.array([c[2] for c in curve], dtype=float)
    bottom.plot(episodes, steps, alpha=0.4, label="steps per episode")
    ax = bottom.twinx()
    ax.step(episodes, [c[3] for c in curve], color="tab:red", where="post")
    ax.set_yticks(
        range(len(levels)),
        ["uniform" if d is None else f"{d} move" if d == 1 else f"{d} moves" for d in levels],
    )
    bottom.set_xlabel("episode")
    bottom.set_ylabel("steps")
    top.legend(loc="lower right")
    fig.tight_layout()
    out.parent.mkdir(parents=True, exist_ok=True)
    fig.savefig(out, dpi=80)
    plt.close(fig)
    print(f"learning curve saved to {out.resolve()}")


if __name__ == "__main__":
    main()
