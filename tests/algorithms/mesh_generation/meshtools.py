"""What the mesh generation tests share."""

import os
import subprocess
import sys


def without_assertions(expression):
    """The args of the AssertionError that `expression` raises in an interpreter run with -O, as
    their repr; line, revolve, Vector3DList and LinearSpline are
    imported there."""
    source = ("from kalvor.algorithms.mesh_generation import line, revolve\n"
              "from kalvor.data_structures.lists.core_lists import Vector3DList\n"
              "from kalvor.data_structures.splines.linear_spline import LinearSpline\n"
              "try:\n    {}\nexcept AssertionError as e:\n    print(repr(e.args))\n").format(expression)
    done = subprocess.run([sys.executable, "-O", "-c", source], capture_output=True, text=True,
                          env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)), timeout=60)
    assert done.returncode == 0, done.stderr
    return done.stdout.strip()
