"""Every example in README.md and docs/*.md runs against the installed packages.

A page's fenced blocks run in order in one namespace, like a session reading the page:
- ```python with ``>>>`` prompts is a doctest (ELLIPSIS and NORMALIZE_WHITESPACE on); an
  example whose line carries ``# random`` runs, but its output is not compared;
- ```python without prompts runs as a script (its own asserts check it);
- ```console holds ``$ command`` lines, each followed by the output it must print (standard
  output and error together; ``...`` matches anything); ``python3.12`` there is the test's own
  interpreter, and the commands run in an empty directory, so they see the installed packages.
Blocks in other languages (```sh for set-up commands) are shown only.
"""

from __future__ import annotations

import doctest
import os
import re
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
PAGES = sorted([ROOT / "README.md", *(ROOT / "docs").glob("*.md")])
RUN = ("python", "console")

FENCE = re.compile(r"^(?P<indent> *)```(?!`)(?P<lang>[\w-]*)[^\n]*$")
RANDOM = doctest.register_optionflag("RANDOM")
FLAGS = doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE


@dataclass(frozen=True)
class Block:
    lang: str
    line: int  # of the block's first line of code, from 1
    text: str


def blocks(page: Path) -> list[Block]:
    """The fenced code blocks of a Markdown page, dedented by their fence's indentation."""
    found: list[Block] = []
    lines = page.read_text(encoding="utf-8").splitlines()
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        indent, start = len(m["indent"]), i + 1
        i += 1
        while i < len(lines) and lines[i].strip() != "```":
            i += 1
        if i == len(lines):
            raise AssertionError(f"{page.name}:{start}: code block never closed")
        body = [line[indent:] for line in lines[start:i]]
        found.append(Block(m["lang"], start + 1, "\n".join(body) + "\n"))
        i += 1
    return found


class Checker(doctest.OutputChecker):
    """Accepts any output of an example marked RANDOM."""

    def check_output(self, want: str, got: str, optionflags: int) -> bool:
        return bool(optionflags & RANDOM) or super().check_output(want, got, optionflags)


def run_doctest(page: Path, block: Block, namespace: dict[str, object]) -> None:
    parser = doctest.DocTestParser()
    name = f"{page.name}:{block.line}"
    examples = parser.get_examples(block.text, name)
    for example in examples:
        if "# random" in example.source:
            example.options[RANDOM] = True
    test = doctest.DocTest(examples, namespace, name, str(page), block.line - 1, block.text)
    report: list[str] = []
    runner = doctest.DocTestRunner(checker=Checker(), optionflags=FLAGS)
    result = runner.run(test, out=report.append, clear_globs=False)
    namespace.update(test.globs)  # DocTest ran on a copy; the next blocks see its names
    assert result.failed == 0, "".join(report)


def run_script(page: Path, block: Block, namespace: dict[str, object]) -> None:
    # Blank lines before the code keep the block's line numbers in tracebacks.
    code = compile("\n" * (block.line - 1) + block.text, str(page), "exec")
    exec(code, namespace)


def commands(block: Block) -> list[tuple[int, str, str]]:
    """(line, command, expected output) of each ``$ `` line of a console block."""
    found: list[tuple[int, str, list[str]]] = []
    for n, line in enumerate(block.text.splitlines(), block.line):
        if line.startswith("$ "):
            found.append((n, line[2:], []))
        elif found:
            found[-1][2].append(line)
        elif line.strip():
            raise AssertionError(f"line {n}: output before any $ command")
    return [(n, cmd, "".join(out + "\n" for out in lines)) for n, cmd, lines in found]


def run_console(page: Path, block: Block, workdir: Path) -> None:
    bin_dir = workdir / "bin"
    if not bin_dir.exists():
        bin_dir.mkdir()
        wrapper = bin_dir / "python3.12"
        wrapper.write_text(f'#!/bin/sh\nexec "{sys.executable}" "$@"\n')
        wrapper.chmod(0o755)
    env = {**os.environ, "PATH": f"{bin_dir}{os.pathsep}{os.environ.get('PATH', '')}"}
    for line, command, want in commands(block):
        done = subprocess.run(
            ["bash", "-c", command],
            cwd=workdir,
            env=env,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            text=True,
            timeout=120,
        )
        if "# random" in command:
            assert done.returncode == 0, f"{page.name}:{line}: $ {command}\n{done.stdout}"
            continue
        assert doctest.OutputChecker().check_output(want, done.stdout, doctest.ELLIPSIS), (
            f"{page.name}:{line}: $ {command}\nexpected:\n{want}got:\n{done.stdout}"
        )


def run_page(page: Path, workdir: Path) -> int:
    """Runs the page's examples; how many blocks ran."""
    namespace: dict[str, object] = {"__name__": "__doc_example__"}
    ran = 0
    for block in blocks(page):
        if block.lang not in RUN:
            continue
        ran += 1
        if block.lang == "console":
            run_console(page, block, workdir)
        elif ">>>" in block.text:
            run_doctest(page, block, namespace)
        else:
            run_script(page, block, namespace)
    return ran


@pytest.mark.parametrize(
    "page",
    [p for p in PAGES if any(b.lang in RUN for b in blocks(p))],
    ids=lambda p: p.relative_to(ROOT).as_posix(),
)
def test_page_examples_run(page: Path, tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.chdir(tmp_path)  # files an example writes land here
    run_page(page, tmp_path)


def test_pages_are_found() -> None:
    """The pages are in the tree the tests run from (a missing docs/ would pass silently)."""
    names = {p.relative_to(ROOT).as_posix() for p in PAGES}
    assert {"README.md", "docs/korvane.md", "docs/solver.md", "docs/gym.md"} <= names


F = "```"


@pytest.mark.parametrize(
    ("page", "passes"),
    [
        (f"{F}python\n>>> 1 + 1\n2\n{F}\n", True),
        (f"{F}python\n>>> 1 + 1\n3\n{F}\n", False),
        (f"{F}python\n>>> [1, 2, 3]\n[1, ...]\n{F}\n", True),
        (f"{F}python\n>>> 1 + 1  # random\n3\n{F}\n", True),
        (f"{F}python\n>>> 1 / 0  # random\n3\n{F}\n", False),  # random output, not errors
        (f"{F}python\nx = 2\n{F}\n\ntext\n\n{F}python\n>>> x\n2\n{F}\n", True),
        (f"{F}python\nassert 1 == 2\n{F}\n", False),
        (f"  {F}python\n  assert 1 == 2\n  {F}\n", False),  # indented in a list item
        (f"{F}sh\nfalse\n{F}\n", True),  # shown only
        (f"{F}console\n$ echo one; echo two\none\ntwo\n$ echo x\nx\n{F}\n", True),
        (f"{F}console\n$ echo one\ntwo\n{F}\n", False),
        (f"{F}console\n$ echo one >&2\none\n{F}\n", True),
        (
            f"{F}console\n$ python3.12 -c 'import sys; print(sys.version_info.minor)'\n12\n{F}\n",
            True,
        ),
        (f"{F}console\n$ date  # random\n{F}\n", True),
        (f"{F}console\n$ false  # random\n{F}\n", False),
        (f"{F}python\n>>> 1\n1\n", False),  # never closed
    ],
)
def test_runner_fails_on_a_wrong_example(page: str, passes: bool, tmp_path: Path) -> None:
    path = tmp_path / "page.md"
    path.write_text(page)
    if passes:
        run_page(path, tmp_path)
    else:
        with pytest.raises((AssertionError, ZeroDivisionError)):
            run_page(path, tmp_path)
