"""Single-precision rounding and IEEE equality for tests of float results."""

import ctypes
import math


def f32(x):
    """x rounded to single precision, as native code narrows a double."""
    return ctypes.c_float(x).value


def same(a, b):
    """Equal as IEEE values, NaN to NaN and the sign of zero included."""
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    return a == b and math.copysign(1, a) == math.copysign(1, b)
