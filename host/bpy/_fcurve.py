"""The host's animation curve (F-curve), with what the curve mapping uses of it: keyframes and evaluate.

The host makes F-curves inside actions (action.fcurves.new(data_path)); the stand-in builds one
directly. It evaluates CONSTANT and LINEAR keyframe segments and holds the end values beyond the first
and last keyframe (the host's constant extrapolation). The host's default interpolation, BEZIER, needs
the host's handle computation, which the stand-in does not have: evaluating such a segment raises.
"""

import bisect as _bisect

from mathutils import Vector as _Vector

_INTERPOLATIONS = ("CONSTANT", "LINEAR", "BEZIER")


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
        """Adds a keyframe, or sets the value of the one already at that frame; returns it."""
        frame, value = float(frame), float(value)
        frames = [point.co[0] for point in self._points]
        at = _bisect.bisect_left(frames, frame)
        if at < len(frames) and frames[at] == frame:
            self._points[at].co[1] = value
            return self._points[at]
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
        frame = float(frame)
        points = self.keyframe_points._points
        if not points:
            return 0.0
        if frame <= points[0].co[0]:
            return points[0].co[1]
        if frame >= points[-1].co[0]:
            return points[-1].co[1]
        at = _bisect.bisect_right([point.co[0] for point in points], frame) - 1
        left, right = points[at], points[at + 1]
        if left.interpolation == "CONSTANT":
            return left.co[1]
        if left.interpolation == "LINEAR":
            t = (frame - left.co[0]) / (right.co[0] - left.co[0])
            return left.co[1] + (right.co[1] - left.co[1]) * t
        raise NotImplementedError("the stand-in F-curve evaluates CONSTANT and LINEAR keyframes only")
