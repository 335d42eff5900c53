"""Runs pytest inside the host application, headless:

    blender -b --factory-startup --python-exit-code 1 --python tests/real_host/run.py [-- ARGS]

ARGS are pytest's (test files, -k, ...); without a test path among them the real-host cases and
the stand-in cases that must hold against the host run. The build (KALVOR_BUILD, by default build/) goes on the path
after the host's own module folders, so the host's bpy and mathutils are the ones imported.
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(os.environ.get("KALVOR_BUILD", os.path.join(ROOT, "build")))
DEFAULT = [os.path.join(ROOT, "tests", "real_host"), os.path.join(ROOT, "tests", "host", "mathutils")]


def main():
    arguments = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    for path in (os.path.join(BUILD, "python"), os.path.join(BUILD, "tests")):
        if path not in sys.path:
            sys.path.append(path)
    import pytest

    if not any(os.path.exists(argument.split("::")[0]) for argument in arguments):
        arguments += DEFAULT
    code = pytest.main(["-q", "-p", "no:cacheprovider", "--rootdir", ROOT] + arguments)
    if code == pytest.ExitCode.NO_TESTS_COLLECTED:  # a pass that ran nothing proves nothing
        print("real host: no tests ran", file=sys.stderr)
        code = 1
    sys.stdout.flush()
    sys.stderr.flush()
    # The host would go on to its own shutdown and report success; leave with pytest's status.
    os._exit(int(code))


main()
