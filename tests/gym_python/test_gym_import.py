from __future__ import annotations

import korvane_gym


def test_imports() -> None:
    assert korvane_gym.__name__ == "korvane_gym"
