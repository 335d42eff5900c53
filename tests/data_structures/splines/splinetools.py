"""What the spline tests share: point lists, single-precision values and the module names."""

import struct

from kalvor.data_structures.lists.core_lists import Vector3DList

CORE = "kalvor.data_structures.splines.spline_core"
LINEAR = "kalvor.data_structures.splines.linear_spline"
CUBIC = "kalvor.data_structures.splines.cubic_spline"
NAN = float("nan")


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def points(*values):
    return Vector3DList.fromValues(values)


def tuples(vectors):
    return [tuple(v) for v in vectors]


def approx_tuples(vectors, expected, tolerance=1e-6):
    got = tuples(vectors)
    return len(got) == len(expected) and all(
        abs(a - b) <= tolerance for g, e in zip(got, expected) for a, b in zip(g, e))
