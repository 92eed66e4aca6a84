"""Checks the contents of the sdist and the wheel that tools/ci/packaging.sh built.

The wheel holds the extension module, the stub package and the companion packages (each with
its native module) and nothing else; the sdist holds what a wheel build needs and no build
output. With --installed, it checks instead that the installed module plays: a new game logs
its 1000 scramble moves.

Usage: python tools/ci/check_dist.py DIST_DIR | --installed
"""

from __future__ import annotations

import pathlib
import sys
import sysconfig
import tarfile
import zipfile

COMPANIONS = ("korvane_solver/", "korvane_gym/")
SDIST_NEEDS = (
    "pyproject.toml",
    "CMakeLists.txt",
    "README.md",
    "korvane-stubs/__init__.pyi",
    "python/korvane_solver/__init__.py",
    "python/korvane_gym/__init__.py",
)


def check_wheel(wheel: pathlib.Path, ext: str) -> list[str]:
    """The wheel's payload outside the companion packages; fails on anything unexpected."""
    names = zipfile.ZipFile(wheel).namelist()
    payload = sorted(n for n in names if ".dist-info/" not in n and not n.startswith(COMPANIONS))
    expected = sorted(["korvane" + ext, "korvane-stubs/__init__.pyi"])
    assert payload == expected, f"wheel holds {payload}, expected {expected}"
    for package in COMPANIONS:
        for needed in ("__init__.py", "py.typed", "_native" + ext):
            assert package + needed in names, f"wheel lacks {package}{needed}"
    info = sorted(n.split(".dist-info/", 1)[1] for n in names if ".dist-info/" in n)
    expected_info = ["METADATA", "RECORD", "WHEEL", "entry_points.txt"]  # korvane-solve
    assert info == expected_info, f"wheel metadata files: {info}"
    return payload


def check_sdist(sdist: pathlib.Path) -> list[str]:
    """The sdist's members below its top directory; fails on a missing or a stray one."""
    with tarfile.open(sdist) as archive:
        members = [m.split("/", 1)[1] for m in archive.getnames() if "/" in m]
    for needed in SDIST_NEEDS:
        assert needed in members, f"sdist lacks {needed}"
    stray = [
        m for m in members if m.startswith(("build/", ".git", "dist/")) or m.endswith((".so", ".o"))
    ]
    assert not stray, f"sdist holds build output: {stray[:5]}"
    return members


def check_installed() -> None:
    import korvane

    cmds = korvane.PuzzleCore(4).get_cmds_str()
    assert len(cmds) == 1000, f"a new game logs {len(cmds)} moves"
    print(f"installed: {korvane.__file__}")


def main(argv: list[str]) -> int:
    if argv[1:] == ["--installed"]:
        check_installed()
        return 0
    dist = pathlib.Path(argv[1])
    (wheel,) = dist.glob("korvane-*.whl")
    (sdist,) = dist.glob("korvane-*.tar.gz")
    payload = check_wheel(wheel, str(sysconfig.get_config_var("EXT_SUFFIX")))
    members = check_sdist(sdist)
    print(f"{wheel.name}: {', '.join(payload)}; {sdist.name}: {len(members)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
