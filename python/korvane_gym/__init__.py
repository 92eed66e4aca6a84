"""A Gymnasium environment on korvane's rules."""

from __future__ import annotations

__all__: list[str] = []
