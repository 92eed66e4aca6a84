"""pytest plugin for sanitizer runs: a small Hypothesis profile without deadlines.

Instrumented code runs several times slower, so the default example counts would make the
stage too long and Hypothesis' deadlines would fire spuriously. Loaded with `-p`.
"""

from hypothesis import HealthCheck, settings

settings.register_profile(
    "korvane-sanitize",
    max_examples=20,
    deadline=None,
    suppress_health_check=[HealthCheck.too_slow],
)
settings.load_profile("korvane-sanitize")
