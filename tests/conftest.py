import contextlib
import os
import subprocess
import sys
import textwrap

import pytest

_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(os.environ.get("KALVOR_BUILD", os.path.join(_root, "build")))
PATHS = [os.path.join(BUILD, "python"), os.path.join(BUILD, "tests")]
for path in reversed(PATHS):
    if path not in sys.path:
        sys.path.insert(0, path)


@contextlib.contextmanager
def _collect_unraisable():
    reports = []
    previous = sys.unraisablehook
    sys.unraisablehook = reports.append
    try:
        yield reports
    finally:
        sys.unraisablehook = previous


@pytest.fixture
def unraisable():
    """A context manager collecting what native code reports through sys.unraisablehook.

    Installed inside the test body: pytest replaces the hook around each test phase itself.
    """
    return _collect_unraisable


def run_isolated(source):
    """Runs source in a fresh interpreter with the build on its path; returns the completed process.

    For import-time behaviour: a module that loaded once stays loaded in this process.
    """
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(PATHS + [env.get("PYTHONPATH", "")])
    return subprocess.run([sys.executable, "-c", textwrap.dedent(source)], env=env,
                          capture_output=True, text=True, timeout=60)


@pytest.fixture
def isolated():
    return run_isolated


# The sanitizer reserves more address space for its shadow memory than any useful limit allows.
SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")


@pytest.fixture
def limited():
    """Runs source in a fresh interpreter whose address space is limited to `gib` GiB after start-up,
    as a host under memory pressure has; returns the completed process. Skipped under the sanitizer."""
    if SANITIZED:
        pytest.skip("the sanitizer reserves more address space than the limit allows")

    def run(source, gib=3):
        limit = "import resource\nresource.setrlimit(resource.RLIMIT_AS, ({} << 30, resource.RLIM_INFINITY))\n"
        return run_isolated(limit.format(gib) + textwrap.dedent(source))

    return run
