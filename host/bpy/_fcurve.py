"""The host's animation curve (F-curve), with what the curve mapping uses of it: keyframes and evaluate.

The host makes F-curves inside actions (action.fcurves.new(data_path)); the stand-in builds one
directly. It evaluates CONSTANT and LINEAR keyframe segments and holds the end values beyond the first
and last keyframe (the host's constant extrapolation). The other interpolations, the default BEZIER
among them, need the host's handle and easing computations, which the stand-in does not have:
evaluating such a segment raises.

As in the host, frames and values are single precision and a segment is computed in single
precision; a frame within 1e-4 of a keyframe evaluates to that keyframe's value, and inserting within
0.01 of a keyframe sets that keyframe's value.
"""

import array as _array
import bisect as _bisect

from mathutils import Vector as _Vector

_INTERPOLATIONS = ("CONSTANT", "LINEAR", "BEZIER", "SINE", "QUAD", "CUBIC", "QUART", "QUINT", "EXPO",
                   "CIRC", "BACK", "BOUNCE", "ELASTIC")
_FLOAT_MAX = 3.4028234663852886e38


def _f32(value):
    """Rounded to single precision; beyond its range an infinity, as single-precision arithmetic gives.

    An operation on two single-precision values done in double and rounded once is the correctly
    rounded single-precision result, for + - * /.
    """
    return _array.array("f", (value,))[0]


def _clamped(value):
    """A frame or value as the host stores it: single precision, within the finite range."""
    return _f32(min(max(float(value), -_FLOAT_MAX), _FLOAT_MAX))  # NaN passes unchanged


_EVALUATE_THRESHOLD = _f32(1e-4)
_INSERT_THRESHOLD = _f32(0.01)


class Keyframe:
    """One keyframe: co is (frame, value)."""

    __slots__ = ("co", "_interpolation")

    def __init__(self, frame, value):
        self.co = _Vector((frame, value))
        self._interpolation = "BEZIER"

    @property
    def interpolation(self):
        return self._interpolation

    @interpolation.setter
    def interpolation(self, value):
        if value not in _INTERPOLATIONS:
            raise TypeError(f"bpy_struct: item.attr = val: enum \"{value}\" not found in {_INTERPOLATIONS}")
        self._interpolation = value


class FCurveKeyframePoints:
    """The keyframes of an F-curve, kept in frame order."""

    def __init__(self):
        self._points = []

    def insert(self, frame, value):
        """Adds a keyframe, or sets the value of the one within 0.01 of that frame; returns it."""
        frame, value = _clamped(frame), _clamped(value)
        frames = [point.co[0] for point in self._points]
        at = _bisect.bisect_left(frames, frame)
        for near in (at - 1, at):
            if 0 <= near < len(frames) and abs(_f32(frames[near] - frame)) <= _INSERT_THRESHOLD:
                self._points[near].co[1] = value
                return self._points[near]
        point = Keyframe(frame, value)
        self._points.insert(at, point)
        return point

    def __len__(self):
        return len(self._points)

    def __getitem__(self, index):
        return self._points[index]

    def __iter__(self):
        return iter(self._points)


class FCurve:
    def __init__(self, data_path="", array_index=0):
        self.data_path = data_path
        self.array_index = array_index
        self.keyframe_points = FCurveKeyframePoints()

    def evaluate(self, frame):
        """The curve's value at frame; 0.0 without keyframes."""
        if isinstance(frame, (str, bytes, bytearray)):
            raise TypeError('FCurve.evaluate(): error with argument 1, "frame" -  Function.frame '
                            f"expected a float type, not {type(frame).__name__}")
        frame = _f32(float(frame))
        points = self.keyframe_points._points
        if not points:
            return 0.0
        if not frame > points[0].co[0]:  # a NaN frame too
            return points[0].co[1]
        if frame >= points[-1].co[0]:
            return points[-1].co[1]
        at = _bisect.bisect_right([point.co[0] for point in points], frame) - 1
        left, right = points[at], points[at + 1]
        (x0, y0), (x1, y1) = left.co, right.co
        for key in (left, right):
            if abs(_f32(frame - key.co[0])) <= _EVALUATE_THRESHOLD:
                return key.co[1]
        if left.interpolation == "CONSTANT":
            return y0
        if left.interpolation == "LINEAR":
            # y0 + (x - x0)·(y1 - y0) / (x1 - x0), each step rounded as the host does
            return _f32(y0 + _f32(_f32(_f32(frame - x0) * _f32(y1 - y0)) / _f32(x1 - x0)))
        raise NotImplementedError("the stand-in F-curve evaluates CONSTANT and LINEAR keyframes only")
