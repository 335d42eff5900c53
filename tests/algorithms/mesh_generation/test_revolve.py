"""kalvor.algorithms.mesh_generation.revolve: rings around an axis through a profile's samples, and
the ring grid's edges and polygons from the sibling module grid."""

import math

import numpy
import pytest

from kalvor.algorithms.mesh_generation import grid, revolve
from kalvor.data_structures.lists.core_lists import EdgeIndicesList, Vector3DList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList
from kalvor.data_structures.splines.linear_spline import LinearSpline
from mathutils import Vector
from meshtools import without_assertions

F = numpy.float32


def V(*values):
    return Vector3DList.fromValues(values)


def tuples(vectors):
    return [tuple(v) for v in vectors]


def normalized(v):
    length = numpy.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
    return v * F(0) if length == 0 else numpy.array([c / length for c in v], dtype=F)


def reference_ring(center, ringPoint, tangent, resolution):
    """One ring by the float rules: directions and radius in float32, the step and the running angle
    in float32, every component in double from float32 operands, narrowed once."""
    c, p, t = (numpy.array(v, dtype=F) for v in (center, ringPoint, tangent))
    x = p - c
    y = numpy.array([t[1] * x[2] - t[2] * x[1], t[2] * x[0] - t[0] * x[2],
                     t[0] * x[1] - t[1] * x[0]], dtype=F)
    radius = float(numpy.sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]))
    x, y = normalized(x), normalized(y)
    step = F(6.283185307179586 / float(F(resolution)))
    angle, points = F(0), []
    for _ in range(resolution):
        cos, sin = math.cos(float(angle)), math.sin(float(angle))
        points.append(tuple(float(F((float(x[k]) * cos + float(y[k]) * sin) * radius + float(c[k])))
                            for k in range(3)))
        angle = F(angle + step)
    return points


AXIS = ((0, 0, 0), (0, 0, 1))
PROFILE = ((1, 0, 1), (1, 0, 0))  # running against the axis


def spline(values, cyclic=False):
    return LinearSpline(V(*values), cyclic)


class TestTubeVertices:
    def test_a_quarter_turn_ring(self):
        points = revolve.tubeVertices(V((0, 0, 0)), V((1, 0, 0)), V((0, 0, 1)), 4)
        assert type(points) is Vector3DList
        assert tuples(points) == [(1.0, 0.0, 0.0), (-4.371138828673793e-08, 1.0, 0.0),
                                  (-1.0, -8.742277657347586e-08, 0.0),
                                  (1.1924880638503055e-08, -1.0, 0.0)]

    @pytest.mark.parametrize("resolution", [1, 3, 7, 64, 1000])
    def test_bit_for_bit_against_the_float_rules(self, resolution):
        rng = numpy.random.default_rng(resolution)
        centers, rings, tangents = (rng.uniform(-10, 10, (5, 3)).astype(F) for _ in range(3))
        points = revolve.tubeVertices(V(*centers.tolist()), V(*rings.tolist()), V(*tangents.tolist()),
                                      resolution)
        expected = [p for i in range(5) for p in reference_ring(centers[i], rings[i], tangents[i], resolution)]
        assert tuples(points) == expected

    @pytest.mark.parametrize("resolution", list(range(1, 18)) + [31, 32, 33, 63, 64, 65, 1000])
    def test_the_ring_loop_keeps_the_bits_in_every_instruction_set(self, resolution):
        import _kvtest
        rng = numpy.random.default_rng(resolution)
        center, x, y = (rng.uniform(-10, 10, 3).astype(F).tobytes() for _ in range(3))
        reference, *loops = _kvtest.ringKernelRuns(center, x, y, 2.75, resolution)
        assert loops and all(loop == reference for loop in loops)

    def test_rings_follow_each_other(self):
        points = revolve.tubeVertices(V((0, 0, 0), (0, 0, 5)), V((1, 0, 0), (0, 0, 7)),
                                      V((0, 0, 1), (1, 0, 0)), 3)
        assert len(points) == 6
        assert tuples(points)[3:] == reference_ring((0, 0, 5), (0, 0, 7), (1, 0, 0), 3)

    def test_one_point_per_ring_is_the_ring_point(self):
        assert tuples(revolve.tubeVertices(V((1, 2, 3)), V((4, -5, 6)), V((0, 1, 0)), 1)) == [(4, -5, 6)]

    @pytest.mark.parametrize("resolution", [0, 1, 5, 2**31 - 1])
    def test_no_rings_no_points_whatever_the_resolution(self, resolution):
        assert len(revolve.tubeVertices(V(), V(), V(), resolution)) == 0

    def test_a_ring_of_no_points_divides_by_zero(self):
        with pytest.raises(ZeroDivisionError):
            revolve.tubeVertices(V((0, 0, 0)), V((1, 0, 0)), V((0, 0, 1)), 0)

    @pytest.mark.parametrize("ring, tangent", [((0, 0, 0), (0, 0, 1)), ((1, 0, 0), (2, 0, 0)),
                                               ((1, 0, 0), (0, 0, 0))])
    def test_degenerate_rings_stay_finite(self, ring, tangent):
        points = revolve.tubeVertices(V((0, 0, 0)), V(ring), V(tangent), 6)
        assert all(math.isfinite(c) for p in points for c in p)

    @pytest.mark.parametrize("lengths", [(1, 1, 2), (1, 2, 1), (2, 1, 1), (0, 0, 1), (3, 0, 3)])
    def test_unequal_lengths_fail_the_check(self, lengths):
        with pytest.raises(AssertionError) as caught:
            revolve.tubeVertices(*(Vector3DList(length=n) for n in lengths), 3)
        assert caught.value.args == ()

    def test_a_negative_resolution_fails_the_check(self):
        with pytest.raises(AssertionError) as caught:
            revolve.tubeVertices(V(), V(), V(), -1)
        assert caught.value.args == ()

    @pytest.mark.parametrize("call", [
        "revolve.tubeVertices(Vector3DList(length=1), Vector3DList(length=1), Vector3DList(length=2), 3)",
        "revolve.tubeVertices(Vector3DList(), Vector3DList(), Vector3DList(), -1)",
        "revolve.vertices(*[LinearSpline(Vector3DList(length=2))] * 2, 2, 2, 'PROJECT')",
    ])
    def test_the_checks_hold_without_assertions(self, call):
        assert without_assertions(call) == "()"

    @pytest.mark.parametrize("rings, resolution", [(10, 2**30), (2, 2**30), (2**20, 2**11 + 1)])
    def test_more_vertices_than_32_bits_are_refused_before_allocating(self, rings, resolution):
        lists = [Vector3DList(length=rings) for _ in range(3)]
        with pytest.raises(OverflowError):
            revolve.tubeVertices(*lists, resolution)

    @pytest.mark.parametrize("resolution, error", [(2**31, OverflowError), (-2**31 - 1, OverflowError),
                                                   ("3", TypeError), (None, TypeError)])
    def test_resolution_conversion(self, resolution, error):
        with pytest.raises(error):
            revolve.tubeVertices(V(), V(), V(), resolution)

    def test_a_float_resolution_is_cut_toward_zero(self):
        assert len(revolve.tubeVertices(V((0, 0, 0)), V((1, 0, 0)), V((0, 0, 1)), 3.99)) == 3

    @pytest.mark.parametrize("position", [0, 1, 2])
    @pytest.mark.parametrize("wrong", [None, [(0, 0, 0)], ((0, 0, 0),)])
    def test_each_list_must_be_a_vector_list(self, position, wrong):
        lists = [V((0, 0, 0)), V((1, 0, 0)), V((0, 0, 1))]
        lists[position] = wrong
        name = ("centerPoints", "ringPoints", "tangents")[position]
        with pytest.raises(TypeError, match=name):
            revolve.tubeVertices(*lists, 4)

    def test_subclasses_and_keywords_are_accepted(self):
        class Points(Vector3DList):
            pass

        points = revolve.tubeVertices(resolution=4, tangents=Points.fromValues([(0, 0, 1)]),
                                      ringPoints=V((1, 0, 0)), centerPoints=Points.fromValues([(0, 0, 0)]))
        assert len(points) == 4

    @pytest.mark.parametrize("args, kwargs", [((V(), V(), V()), {}), ((V(), V(), V(), 1, 2), {}),
                                              ((V(), V(), V()), {"count": 2})])
    def test_argument_binding(self, args, kwargs):
        with pytest.raises(TypeError):
            revolve.tubeVertices(*args, **kwargs)


class TestVertices:
    def test_project_rings_lie_level_around_the_axis(self):
        points = revolve.vertices(spline(AXIS), spline(PROFILE), 2, 3, "PROJECT")
        assert len(points) == 6
        for p in tuples(points)[:3]:
            assert p[2] == 1.0
            assert math.dist(p, (0, 0, 1)) == pytest.approx(1, abs=1e-6)
        assert tuples(points)[1][1] > 0  # counter-clockwise about +z

    def test_project_is_the_tube_over_the_projections(self):
        axis, profile = spline(AXIS), spline(PROFILE)
        samples = profile.getSamples(2)
        pairs = [axis.projectExtended(p) for p in samples]
        tube = revolve.tubeVertices(V(*(c for c, _ in pairs)), samples, V(*(t for _, t in pairs)), 3)
        assert tuples(revolve.vertices(axis, profile, 2, 3, "PROJECT")) == tuples(tube)

    def test_parameter_rings_turn_about_the_profile_tangent(self):
        axis, profile = spline(AXIS), spline(PROFILE)
        points = revolve.vertices(axis, profile, 2, 3, "PARAMETER")
        assert tuples(points)[1][1] < 0  # clockwise about +z: the tangent is (0, 0, -1)
        tube = revolve.tubeVertices(axis.getSamples(2), profile.getSamples(2),
                                    profile.getTangentSamples(2), 3)
        assert tuples(points) == tuples(tube)

    def test_project_extends_an_open_axis_beyond_its_ends(self):
        points = revolve.vertices(spline(AXIS), spline(((1, 0, 3), (1, 0, -2))), 2, 4, "PROJECT")
        assert [p[2] for p in tuples(points)] == [3.0] * 4 + [-2.0] * 4

    def test_a_cyclic_profile_and_an_open_axis_sample_differently(self):
        square = ((1, 0, 0), (0, 1, 1), (-1, 0, 2), (0, -1, 3))
        axis, profile = spline(((0, 0, 0), (0, 0, 3))), spline(square, cyclic=True)
        points = tuples(revolve.vertices(axis, profile, 4, 3, "PARAMETER"))
        for i in range(4):
            assert points[3 * i] == pytest.approx(tuple(profile.evaluate(i / 4)), abs=1e-6)
            ring = points[3 * i:3 * i + 3]
            center = tuple(axis.evaluate(i / 3))
            radius = math.dist(ring[0], center)
            assert all(math.dist(p, center) == pytest.approx(radius, abs=1e-5) for p in ring)

    @pytest.mark.parametrize("nSplineSamples, nSurfaceSamples", [(1, 3), (2, 2), (0, 0), (-5, 10), (2, -3)])
    def test_counts_below_the_smallest_fail_the_check(self, nSplineSamples, nSurfaceSamples):
        with pytest.raises(AssertionError) as caught:
            revolve.vertices(spline(AXIS), spline(PROFILE), nSplineSamples, nSurfaceSamples, "PROJECT")
        assert caught.value.args == ()

    @pytest.mark.parametrize("axis, profile", [((), PROFILE), (AXIS, ((1, 1, 1),)), ((), ())])
    def test_a_spline_that_cannot_be_evaluated_fails_before_sampling(self, axis, profile):
        calls = []

        class Watched(LinearSpline):
            def getSamples(self, *args):
                calls.append(args)
                return super().getSamples(*args)

        with pytest.raises(AssertionError):
            revolve.vertices(Watched(V(*axis)), Watched(V(*profile)), 2, 3, "PARAMETER")
        assert calls == []

    @pytest.mark.parametrize("kind", ["parameter", "Project", "", "PROJECT ", None])
    def test_other_types_fail_after_the_profile_was_sampled(self, kind):
        calls = []

        class Watched(LinearSpline):
            def getSamples(self, *args):
                calls.append((self.name, args))
                return super().getSamples(*args)

        axis, profile = Watched(V(*AXIS)), Watched(V(*PROFILE))
        axis.name, profile.name = "axis", "profile"
        with pytest.raises(UnboundLocalError, match="'axisSamples'"):
            revolve.vertices(axis, profile, 2, 3, kind)
        assert calls == [("profile", (2,))]

    @pytest.mark.parametrize("kind", [type("Text", (str,), {})("PROJECT"), 1, b"PROJECT"])
    def test_type_must_be_exactly_a_str(self, kind):
        with pytest.raises(TypeError, match="type"):
            revolve.vertices(spline(AXIS), spline(PROFILE), 2, 3, kind)

    @pytest.mark.parametrize("position", [0, 1])
    @pytest.mark.parametrize("wrong", [None, V((0, 0, 0), (1, 1, 1)), "spline"])
    def test_axis_and_profile_must_be_splines(self, position, wrong):
        splines = [spline(AXIS), spline(PROFILE)]
        splines[position] = wrong
        with pytest.raises(TypeError, match=("axis", "profile")[position]):
            revolve.vertices(*splines, 2, 3, "PROJECT")

    @pytest.mark.parametrize("count, error", [(2**31, OverflowError), ("2", TypeError), (None, TypeError)])
    def test_count_conversion(self, count, error):
        with pytest.raises(error):
            revolve.vertices(spline(AXIS), spline(PROFILE), count, 3, "PROJECT")
        with pytest.raises(error):
            revolve.vertices(spline(AXIS), spline(PROFILE), 2, count, "PROJECT")

    def test_keywords_and_truncated_counts(self):
        points = revolve.vertices(type="PROJECT", nSurfaceSamples=3.5, nSplineSamples=2.9,
                                  profile=spline(PROFILE), axis=spline(AXIS))
        assert len(points) == 6

    @pytest.mark.parametrize("args", [(1, 2, 3, 4), (1, 2, 3, 4, 5, 6)])
    def test_argument_count(self, args):
        with pytest.raises(TypeError):
            revolve.vertices(*args)


class TestSplineOverrides:
    """The splines are reached through their tables, so Python subclasses take part; whatever
    their overrides do, the result is checked before a buffer is read."""

    def test_projection_overrides_give_the_rings(self):
        class Fixed(LinearSpline):
            def projectExtended(self, point):
                return [Vector((0, 0, point[2])), (0, 0, 1)]  # any pair of convertible values

        points = revolve.vertices(Fixed(V(*AXIS)), spline(PROFILE), 2, 3, "PROJECT")
        assert tuples(points) == tuples(revolve.vertices(spline(AXIS), spline(PROFILE), 2, 3, "PROJECT"))

    @pytest.mark.parametrize("result, error", [
        (None, TypeError), ((Vector((0, 0, 0)),), ValueError),
        ((Vector((0, 0, 0)), Vector((0, 0, 1)), Vector((0, 0, 1))), ValueError),
        (("x", (0, 0, 1)), TypeError), (((0, 0, 0), "y"), TypeError),
    ])
    def test_unusable_projections_raise(self, result, error):
        class Broken(LinearSpline):
            def projectExtended(self, point):
                return result

        with pytest.raises(error):
            revolve.vertices(Broken(V(*AXIS)), spline(PROFILE), 2, 3, "PROJECT")

    def test_projection_errors_pass_through(self):
        class Failing(LinearSpline):
            def projectExtended(self, point):
                raise KeyError("no projection")

        with pytest.raises(KeyError, match="no projection"):
            revolve.vertices(Failing(V(*AXIS)), spline(PROFILE), 2, 3, "PROJECT")

    def test_samples_emptied_during_projection_fail_the_length_check(self):
        held = V((1, 0, 1), (1, 0, 0.5), (1, 0, 0))

        class Holding(LinearSpline):
            def getSamples(self, *args):
                return held

        class Clearing(LinearSpline):
            def projectExtended(self, point):
                held.clear()
                return super().projectExtended(point)

        with pytest.raises(AssertionError):
            revolve.vertices(Clearing(V(*AXIS)), Holding(V(*PROFILE)), 3, 3, "PROJECT")

    @pytest.mark.parametrize("short", ["axis", "profile"])
    def test_samples_of_the_wrong_length_fail_the_check(self, short):
        class Short(LinearSpline):
            def getTangentSamples(self, *args):
                return V((0, 0, 1))

            def getSamples(self, *args):
                return V((1, 0, 0))

        axis = Short(V(*AXIS)) if short == "axis" else spline(AXIS)
        profile = Short(V(*PROFILE)) if short == "profile" else spline(PROFILE)
        with pytest.raises(AssertionError):
            revolve.vertices(axis, profile, 2, 3, "PARAMETER")

    def test_projected_rings_follow_the_profile_samples_returned(self):
        class Three(LinearSpline):
            def getSamples(self, *args):
                return V((1, 0, 0), (2, 0, 0), (3, 0, 0))

        assert len(revolve.vertices(spline(AXIS), Three(V(*PROFILE)), 2, 3, "PROJECT")) == 9

    @pytest.mark.parametrize("result", [None, [(0, 0, 0), (1, 1, 1)], PolygonIndexList()])
    def test_samples_that_are_no_vector_list_are_refused(self, result):
        class Odd(LinearSpline):
            def getSamples(self, *args):
                return result

        with pytest.raises(TypeError):
            revolve.vertices(spline(AXIS), Odd(V(*PROFILE)), 2, 3, "PARAMETER")

    def test_an_isevaluable_override_decides_the_check(self):
        class Never(LinearSpline):
            def isEvaluable(self):
                return False

        class Failing(LinearSpline):
            def isEvaluable(self):
                raise KeyError("broken")

        with pytest.raises(AssertionError):
            revolve.vertices(Never(V(*AXIS)), spline(PROFILE), 2, 3, "PROJECT")
        # called by name: the override's own error passes on
        with pytest.raises(KeyError, match="broken"):
            revolve.vertices(spline(AXIS), Failing(V(*PROFILE)), 2, 3, "PROJECT")


class TestGrid:
    class Recorder:
        def __init__(self):
            self.calls = []

        def quadEdges(self, *args, **kwargs):
            self.calls.append(("quadEdges", args, kwargs))
            return "edges"

        def quadPolygons(self, *args, **kwargs):
            self.calls.append(("quadPolygons", args, kwargs))
            return "polygons"

    @pytest.mark.parametrize("function, name", [(revolve.edges, "quadEdges"),
                                                (revolve.polygons, "quadPolygons")])
    def test_the_module_level_grid_is_read_at_each_call(self, monkeypatch, function, name):
        recorder = self.Recorder()
        monkeypatch.setattr(revolve, "grid", recorder)
        result = function(3, 4.7)
        assert result == name[4:].lower()
        assert recorder.calls == [(name, (3, 4), {"joinVertical": True})]
        assert type(recorder.calls[0][1][1]) is int

    def test_the_grid_results_are_returned_unchanged(self):
        edges, polygons = revolve.edges(3, 4), revolve.polygons(nSurfaceSamples=4, nSplineSamples=3)
        assert type(edges) is EdgeIndicesList and type(polygons) is PolygonIndexList
        assert list(edges) == list(grid.quadEdges(3, 4, joinVertical=True))
        assert list(polygons) == list(grid.quadPolygons(3, 4, joinVertical=True))

    def test_counts_are_not_checked_but_the_grid_may_refuse_them(self):
        with pytest.raises(ValueError):
            revolve.edges(-1, 3)

    @pytest.mark.parametrize("function", [revolve.edges, revolve.polygons])
    @pytest.mark.parametrize("counts, error", [((2**31, 3), OverflowError), ((3, "4"), TypeError),
                                               ((3,), TypeError), ((3, 4, 5), TypeError)])
    def test_count_conversion_and_binding(self, function, counts, error):
        with pytest.raises(error):
            function(*counts)

    def test_without_a_grid_the_name_is_missing(self, monkeypatch):
        monkeypatch.delattr(revolve, "grid")
        with pytest.raises(NameError, match="grid"):
            revolve.edges(3, 4)

    def test_the_grid_is_the_sibling_module(self):
        assert revolve.grid is grid

    def test_a_package_without_grid_cannot_import_revolve(self, isolated):
        done = isolated("""
            import sys
            sys.modules["kalvor.algorithms.mesh_generation.grid"] = None
            try:
                import kalvor.algorithms.mesh_generation.revolve
            except ImportError as e:
                print(type(e).__name__, e)
            print("revolve" in dir(sys.modules["kalvor.algorithms.mesh_generation"]),
                  "kalvor.algorithms.mesh_generation.revolve" in sys.modules)
            """)
        lines = done.stdout.splitlines()
        assert done.returncode == 0, done.stderr
        assert "grid" in lines[0] and lines[0].split()[0] in ("ImportError", "ModuleNotFoundError")
        assert lines[1] == "False False"


def test_inputs_resized_while_the_result_is_made_are_not_read_past_their_end():
    import gc

    lists = []

    def shrink(phase, info):
        for lst in lists:
            lst.clear()

    threshold = gc.get_threshold()
    gc.callbacks.append(shrink)
    gc.set_threshold(1, 1, 1)
    outcomes = set()
    try:
        for _ in range(20):
            lists[:] = [V(*[(0, 0, 0)] * 50), V(*[(1, 0, 0)] * 50), V(*[(0, 0, 1)] * 50)]
            try:
                outcomes.add(len(revolve.tubeVertices(*lists, 64)))
            except (RuntimeError, AssertionError):
                outcomes.add("refused")
    finally:
        gc.callbacks.remove(shrink)
        gc.set_threshold(*threshold)
    assert outcomes <= {0, 50 * 64, "refused"}
