"""SmoothLoft: attributes, validate, the rows of calcVertices against cubic cross-sections built
by hand, the grid calls, what the compute operations do with attributes validate would reject, and
the native slots."""

import gc
import math

import numpy
import pytest

import _kvtest
from floattools import f32
from lofttools import F, array, linear, record_grid
from kalvor.algorithms.mesh_generation import loft
from kalvor.algorithms.mesh_generation.loft import SmoothLoft
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.splines.cubic_spline import CubicSpline
from kalvor.data_structures.splines.linear_spline import LinearSpline

NAN = float("nan")
NAMES = ("splines", "splineSamples", "surfaceSamples", "start", "end", "smoothness", "cyclic",
         "splineDistributionType", "surfaceDistributionType", "uniformResolution")



def column(x):
    return linear([(x, 0, 0), (x, 0, 2)])


def ring(k, cyclic=True, points=5):
    """A closed (or open) polygon around the z axis at height k, its radius growing with k."""
    r = 1 + k * 0.5
    return linear([(r * math.cos(2 * math.pi * j / points), r * math.sin(2 * math.pi * j / points),
                    k * 1.5) for j in range(points)], cyclic)


def make(splines, rows=3, points=2, start=0.0, end=1.0, smoothness=0.3, cyclic=False,
         splineType="RESOLUTION", surfaceType="RESOLUTION", resolution=0, cls=SmoothLoft):
    lf = cls()
    lf.splines, lf.splineSamples, lf.surfaceSamples = splines, rows, points
    lf.start, lf.end, lf.smoothness, lf.cyclic = start, end, smoothness, cyclic
    lf.splineDistributionType, lf.surfaceDistributionType = splineType, surfaceType
    lf.uniformResolution = resolution
    return lf



def expected_rows(lf):
    """Every row built by hand: a CubicSpline through each input spline's point at the row's
    parameter (i/R cyclic, i/(R − 1) open, in single precision), smoothed and sampled."""
    R, P = lf.splineSamples, lf.surfaceSamples
    rows = []
    for i in range(R):
        values = []
        for s in lf.splines:
            t = float(F(i) / F(R) if s.cyclic else F(i) / F(R - 1))
            if lf.splineDistributionType == "UNIFORM":
                values.append(tuple(s.evaluateUniform(t)))
            else:
                values.append(tuple(s.evaluate(t)))
        n = len(values)
        curve = CubicSpline(points=Vector3DList.fromValues(values), leftHandles=Vector3DList(n),
                            rightHandles=Vector3DList(n), cyclic=lf.cyclic)
        curve.calculateSmoothHandles(lf.smoothness)
        if lf.surfaceDistributionType == "UNIFORM":
            curve.ensureUniformConverter(lf.uniformResolution)
            rows.append(array(curve.getUniformSamples(P, lf.start, lf.end)))
        else:
            rows.append(array(curve.getSamples(P, lf.start, lf.end)))
    return numpy.concatenate(rows) if rows else numpy.zeros((0, 3), F)


@pytest.fixture
def recorded(monkeypatch):
    return record_grid(monkeypatch)


class TestClass:
    def test_published_after_the_linear_loft_without_grid_parameters(self):
        names = list(vars(loft))
        assert names.index("LinearLoft") < names.index("SmoothLoft")
        assert SmoothLoft.__module__ == "kalvor.algorithms.mesh_generation.loft"
        assert not hasattr(SmoothLoft, "getGridParameters")

    def test_the_constructor_takes_no_arguments(self):
        with pytest.raises(TypeError, match="takes no arguments"):
            SmoothLoft(3)

    def test_defaults_in_order(self):
        lf = SmoothLoft()
        assert [getattr(lf, name) for name in NAMES] == [None, 0, 0, 0.0, 0.0, 0.0, False, None,
                                                          None, 0]

    @pytest.mark.parametrize("name, value, stored", [
        ("surfaceSamples", 3.7, 3),
        ("smoothness", 0.3, f32(0.3)),
        ("smoothness", -2, -2.0),
        ("splineSamples", True, 1),
        ("cyclic", "x", True),
        ("surfaceDistributionType", "UNIFORM", "UNIFORM"),
    ])
    def test_conversions(self, name, value, stored):
        lf = SmoothLoft()
        setattr(lf, name, value)
        assert getattr(lf, name) == stored and type(getattr(lf, name)) is type(stored)

    @pytest.mark.parametrize("name, value, error", [
        ("splines", (column(0),), TypeError),
        ("splineDistributionType", 3, TypeError),
        ("surfaceDistributionType", b"UNIFORM", TypeError),
        ("surfaceSamples", "2", TypeError),
        ("surfaceSamples", 2 ** 31, OverflowError),
        ("smoothness", "0.3", TypeError),
    ])
    def test_refused_values(self, name, value, error):
        lf = make([column(0)])
        before = getattr(lf, name)
        with pytest.raises(error):
            setattr(lf, name, value)
        assert getattr(lf, name) == before

    @pytest.mark.parametrize("name", NAMES)
    def test_deleting(self, name):
        lf = make([column(0)], cyclic=True)
        if name in ("splines", "splineDistributionType", "surfaceDistributionType"):
            delattr(lf, name)
            assert getattr(lf, name) is None
        else:
            with pytest.raises(NotImplementedError, match=name):
                delattr(lf, name)


class TestValidate:
    def test_the_example(self):
        lf = make([column(0), column(1)])
        assert lf.validate() is True

    def test_stores_stay_when_it_fails(self):
        lf = make([column(0)], rows=-1, points=0, start=2, end=-1, resolution=1, smoothness=-3)
        assert lf.validate() is False
        assert (lf.splineSamples, lf.surfaceSamples, lf.uniformResolution, lf.start, lf.end,
                lf.smoothness) == (2, 2, 2, 0.0, 1.0, -3.0)

    @pytest.mark.parametrize("splines, splineType, surfaceType", [
        ([column(0), column(1)], "X", "RESOLUTION"),
        ([column(0), column(1)], "UNIFORM", "X"),
        ([column(0), column(1)], "RESOLUTION", None),
        ([column(0), linear([(1, 0, 0)])], "RESOLUTION", "UNIFORM"),
        ([column(0)], "RESOLUTION", "RESOLUTION"),
        ([column(0), None], "RESOLUTION", "RESOLUTION"),
        ([column(0), "spline"], "RESOLUTION", "RESOLUTION"),
    ])
    def test_what_cannot_be_lofted(self, splines, splineType, surfaceType):
        assert make(splines, splineType=splineType, surfaceType=surfaceType).validate() is False

    @pytest.mark.parametrize("start, end", [(NAN, 1.0), (0.0, NAN)])
    def test_a_nan_range_fails(self, start, end):
        assert make([column(0), column(1)], start=start, end=end).validate() is False

    def test_none_raises_once_both_distributions_passed(self):
        assert make(None, surfaceType="X").validate() is False
        with pytest.raises(TypeError):
            make(None).validate()


class TestRows:
    def test_two_open_columns(self):
        lf = make([column(0), column(1)])
        got = [tuple(v) for v in lf.calcVertices()]
        assert got == [(0, 0, 0), (1, 0, 0), (0, 0, 1), (1, 0, 1), (0, 0, 2), (1, 0, 2)]

    @pytest.mark.parametrize("cyclic, end, rows, points, smoothness, count, cyclicSplines", [
        (True, 1.0, 3, 4, 0.3, 3, (False,) * 3),
        (True, 0.5, 3, 4, 0.3, 3, (False,) * 3),
        (False, 1.0, 4, 5, 0.5, 4, (True,) * 4),
        (False, 1.0, 4, 5, 0.5, 4, (True, False, True, True)),
        (True, 1.0, 5, 7, 0.0, 3, (True, True, False)),
        (False, 0.7, 2, 3, 1.0, 2, (False, False)),
        (True, 1.0, 6, 9, -0.4, 5, (True,) * 5),
    ])
    def test_each_row_is_its_own_cubic_cross_section(self, cyclic, end, rows, points, smoothness,
                                                     count, cyclicSplines):
        splines = [ring(k, c) for k, c in enumerate(cyclicSplines[:count])]
        lf = make(splines, rows=rows, points=points, cyclic=cyclic, end=end, smoothness=smoothness)
        got = array(lf.calcVertices())
        assert got.shape == (rows * points, 3)
        assert got.tobytes() == expected_rows(lf).tobytes()

    def test_open_and_cyclic_splines_take_their_own_row_parameters(self):
        """With P = 2 an open cross-section is sampled at its two end points: the input splines'
        points themselves, a cyclic one's at quarters and an open one's at thirds."""
        cyclic, open_ = ring(0), ring(1, cyclic=False)
        rows = array(make([cyclic, open_], rows=4, points=2).calcVertices()).reshape(4, 2, 3)
        assert rows[:, 0].tolist() == [list(cyclic.evaluate(t)) for t in (0, 0.25, 0.5, 0.75)]
        assert rows[:, 1].tolist() == [list(open_.evaluate(float(F(i) / F(3)))) for i in range(4)]
        assert rows[3, 1].tolist() == list(open_.evaluate(1))

    def test_a_cyclic_cross_section_over_its_whole_range_repeats_no_point(self):
        lf = make([ring(k, cyclic=False) for k in range(3)], rows=2, points=4, cyclic=True)
        rows = array(lf.calcVertices()).reshape(2, 4, 3)
        assert len({tuple(p) for p in rows[0]}) == 4
        assert rows[0, 0].tolist() == array(Vector3DList.fromValues([ring(0).evaluate(0)]))[0].tolist()

    def test_smoothness_0_follows_straight_segments(self):
        splines = [column(0), linear([(1, 0, 0), (1, 0, 2)]), linear([(1, 1, 0), (1, 1, 2)])]
        rows = array(make(splines, rows=2, points=5, smoothness=0).calcVertices()).reshape(2, 5, 3)
        for row in rows:
            assert (row[:3, 1] == 0).all() and (row[2:, 0] == 1).all()

    def test_uniform_surfaces_are_spaced_by_arc_length(self):
        splines = [column(0), column(1), column(4)]
        plain = array(make(splines, rows=2, points=5, smoothness=0).calcVertices())
        uniform = make(splines, rows=2, points=5, smoothness=0, surfaceType="UNIFORM", resolution=200)
        got = array(uniform.calcVertices())
        assert plain[:5, 0].tolist() == pytest.approx([0, 0.5, 1, 2.5, 4])
        assert got[:5, 0].tolist() == pytest.approx([0, 1, 2, 3, 4], abs=0.03)
        assert got.tobytes() == expected_rows(uniform).tobytes()

    def test_uniform_input_splines_are_sampled_by_arc_length_and_keep_their_tables(self):
        uneven = [linear([(x, 0, 0), (x, 0, 1), (x, 0, 4)]) for x in (0, 1, 2)]
        lf = make(uneven, rows=5, points=3, splineType="UNIFORM", resolution=100)
        rows = array(lf.calcVertices()).reshape(5, 3, 3)
        assert rows[:, 0, 2].tolist() == pytest.approx([0, 1, 2, 3, 4], abs=0.05)
        assert rows.reshape(-1, 3).tobytes() == expected_rows(lf).tobytes()
        for s in uneven:
            s.evaluateUniform(0.5)  # the table outlives the call

    def test_another_surface_distribution_samples_plainly(self):
        splines = [column(0), column(1), column(4)]
        plain = make(splines, rows=3, points=4).calcVertices()
        other = make(splines, rows=3, points=4, surfaceType="ARC").calcVertices()
        assert array(other).tobytes() == array(plain).tobytes()

    def test_cubic_input_splines(self):
        splines = [CubicSpline(Vector3DList.fromValues([(x, 0, 0), (x, 0, 1), (x, 1, 2)]),
                               Vector3DList(3), Vector3DList(3)) for x in (0, 1, 2)]
        for s in splines:
            s.calculateSmoothHandles(0.4)
        lf = make(splines, rows=4, points=4)
        assert array(lf.calcVertices()).tobytes() == expected_rows(lf).tobytes()


class TestWithoutValidate:
    def test_one_row_is_a_division_by_zero(self):
        with pytest.raises(ZeroDivisionError):
            make([column(0), column(1)], rows=1).calcVertices()

    @pytest.mark.parametrize("rows, points", [(0, 2), (3, 0), (0, 0)])
    def test_no_rows_or_no_points_give_an_empty_list(self, rows, points):
        vertices = make([column(0), column(1)], rows=rows, points=points).calcVertices()
        assert type(vertices) is Vector3DList and len(vertices) == 0

    @pytest.mark.parametrize("rows, points, name", [(-3, -3, "splineSamples"), (3, -1, "surfaceSamples"),
                                                    (-1, 0, "splineSamples")])
    def test_negative_counts(self, rows, points, name):
        with pytest.raises(ValueError, match=name):
            make([column(0), column(1)], rows=rows, points=points).calcVertices()

    @pytest.mark.parametrize("rows, points", [(2 ** 20, 2 ** 20), (65537, 65537), (2 ** 31 - 1, 2)])
    def test_beyond_32_bits_nothing_is_started(self, rows, points):
        built = []

        class Recorded(LinearSpline):
            def ensureUniformConverter(self, resolution):
                built.append(self)
                LinearSpline.ensureUniformConverter(self, resolution)

        splines = [linear([(x, 0, 0), (x, 0, 1)], cls=Recorded) for x in (0, 1)]
        with pytest.raises(OverflowError):
            make(splines, rows=rows, points=points, splineType="UNIFORM").calcVertices()
        assert built == []

    class NotEvaluable(LinearSpline):
        def isEvaluable(self):
            return False

    @pytest.mark.parametrize("change, error, text", [
        ({"splines": None}, TypeError, "NoneType"),
        ({"splines": []}, ValueError, "at least 2"),
        ({"splines": [column(0)]}, ValueError, "at least 2"),
        ({"splines": [column(0), None]}, ValueError, r"splines\[1\] is None"),
        ({"splines": [column(0), 2.5]}, TypeError, "Cannot convert float to .*Spline"),
        ({"splines": [column(0), linear([])]}, ValueError, "not evaluable"),
        ({"splines": [column(0), NotEvaluable(Vector3DList.fromValues([(0, 0, 0), (1, 1, 1)]))]},
         ValueError, "not evaluable"),
        ({"splineType": "X"}, ValueError, "splineDistributionType"),
        ({"splineType": None}, ValueError, "splineDistributionType"),
    ])
    def test_refused_before_the_first_row(self, change, error, text):
        arguments = {"splines": [column(0), column(1)], **change}
        with pytest.raises(error, match=text):
            make(**arguments).calcVertices()

    @pytest.mark.parametrize("start, end", [(-0.5, 1.5), (0.8, 0.2), (NAN, 1.0)])
    def test_a_range_outside_0_1_is_clamped_by_the_sampling(self, start, end):
        got = array(make([column(0), column(1)], start=start, end=end, points=3).calcVertices())
        assert got.shape == (9, 3) and ((got[:, 0] >= 0) & (got[:, 0] <= 1)).all()


class TestOverrides:
    def test_an_override_that_builds_no_table_raises_the_splines_error(self):
        class Lazy(LinearSpline):
            def ensureUniformConverter(self, resolution):
                return None

        splines = [linear([(x, 0, 0), (x, 0, 1)], cls=Lazy) for x in (0, 1)]
        with pytest.raises(Exception, match=r"ensureUniformConverter\(\) first"):
            make(splines, splineType="UNIFORM").calcVertices()

    def test_tables_are_built_once_before_the_rows_in_list_order(self):
        order = []

        class Recorded(LinearSpline):
            def ensureUniformConverter(self, resolution):
                order.append((self.name, resolution))
                LinearSpline.ensureUniformConverter(self, resolution)

        splines = []
        for x in (0, 1, 2):
            s = linear([(x, 0, 0), (x, 0, 1)], cls=Recorded)
            s.name = x
            splines.append(s)
        make(splines, rows=6, splineType="UNIFORM", resolution=12).calcVertices()
        assert order == [(0, 12), (1, 12), (2, 12)]

    def test_an_override_that_rewrites_the_loft_changes_nothing_of_the_running_call(self):
        lf = SmoothLoft()

        class Meddling(LinearSpline):
            def ensureUniformConverter(self, resolution):
                lf.splines.clear()
                lf.splineSamples, lf.surfaceSamples, lf.cyclic = 10 ** 4, 10 ** 4, True
                lf.splineDistributionType = lf.surfaceDistributionType = "X"
                self.points.clear()
                LinearSpline.ensureUniformConverter(self, resolution)

        splines = [linear([(x, 0, 0), (x, 0, 1)], cls=Meddling) for x in (0, 1, 2)]
        lf.splines, lf.splineSamples, lf.surfaceSamples = list(splines), 3, 4
        lf.splineDistributionType, lf.surfaceDistributionType, lf.end = "UNIFORM", "UNIFORM", 1.0
        assert len(lf.calcVertices()) == 12 and lf.splines == []

    def test_an_override_that_raises_passes_its_error_on(self):
        class Broken(LinearSpline):
            def ensureUniformConverter(self, resolution):
                raise KeyError("table")

        splines = [column(0), linear([(1, 0, 0), (1, 0, 1)], cls=Broken)]
        with pytest.raises(KeyError):
            make(splines, splineType="UNIFORM").calcVertices()


    def test_a_finaliser_resizing_the_cross_section_is_caught_between_rows(self):
        """The collector runs during the rows (the curve's table is rebuilt for each) and can
        reach the curve: its point list is read afresh and measured before every row."""
        resized = []

        class Finaliser:
            def __init__(self):
                self.cycle = self

            def __del__(self):
                for o in gc.get_objects():
                    if type(o) is CubicSpline and len(o.points) == 3 and not resized:
                        o.points.extend(Vector3DList.fromValues([(9, 9, 9)] * 100))
                        resized.append(o)
                if not resized:
                    Finaliser()  # garbage for the next collection

        lf = make([column(x) for x in range(3)], rows=50, points=20, surfaceType="UNIFORM",
                  resolution=10)
        threshold = gc.get_threshold()
        gc.disable()
        Finaliser()
        gc.set_threshold(1, 1, 1)
        gc.enable()
        try:
            with pytest.raises(RuntimeError, match="changed size"):
                lf.calcVertices()
        finally:
            gc.set_threshold(*threshold)
            resized.append(None)
            gc.collect()
        assert resized[0] is not None


class TestGridCalls:
    @pytest.mark.parametrize("cyclic, start, end, cyclicSplines, joinHorizontal, joinVertical", [
        (False, 0.0, 1.0, (False, False), False, False),
        (True, 0.0, 1.0, (False, False), False, True),
        (True, 0.0, 0.5, (True, True), True, False),
        (True, 0.0, 0.9999999, (True, False), False, False),
        (True, 1e-30, 1.0, (True, True), True, False),
    ])
    def test_the_grid_values(self, recorded, cyclic, start, end, cyclicSplines, joinHorizontal,
                             joinVertical):
        edges, polygons = recorded
        lf = make([ring(k, c) for k, c in enumerate(cyclicSplines)], rows=3, points=2,
                  cyclic=cyclic, start=start, end=end)
        assert lf.calcEdgeIndices() is edges and lf.calcPolygonIndices() is polygons
        expected = ((), {"xDivisions": 3, "yDivisions": 2, "joinHorizontal": joinHorizontal,
                         "joinVertical": joinVertical})
        assert edges.calls == [expected] and polygons.calls == [expected]

    def test_the_counts_go_as_they_are_stored(self, recorded):
        edges, _ = recorded
        make([], rows=-4, points=7).calcEdgeIndices()
        assert edges.calls[0][1]["xDivisions"] == -4 and edges.calls[0][1]["yDivisions"] == 7

    @pytest.mark.parametrize("method", ["calcEdgeIndices", "calcPolygonIndices"])
    def test_none_in_place_of_the_list(self, method):
        with pytest.raises(TypeError):
            getattr(make(None), method)()

    @pytest.mark.parametrize("cyclic, cyclicSplines", [(False, False), (True, False), (True, True),
                                                       (False, True)])
    def test_the_real_grid_fits_the_vertices(self, cyclic, cyclicSplines):
        lf = make([ring(k, cyclicSplines) for k in range(3)], rows=4, points=5, cyclic=cyclic)
        vertices = lf.calcVertices()
        assert lf.calcEdgeIndices().getMaxIndex() == len(vertices) - 1
        assert lf.calcPolygonIndices().getMaxIndex() == len(vertices) - 1


class TestNativeSlots:
    def test_a_row_of_points(self):
        splines = [ring(0), ring(1, cyclic=False), ring(2)]
        lf = make(splines, rows=4)
        got = [tuple(v) for v in _kvtest.smoothCreateSurfaceSpline(lf, 1.0)]
        assert got == [tuple(splines[0].evaluate(0.25)), tuple(splines[1].evaluate(float(F(1) / F(3)))),
                       tuple(splines[2].evaluate(0.25))]

    @pytest.mark.parametrize("rows", [0, 1])
    def test_a_zero_divisor_writes_nothing(self, rows):
        with pytest.raises(ZeroDivisionError):
            _kvtest.smoothCreateSurfaceSpline(make([ring(0), ring(1)], rows=rows), 0.0)

    def test_another_distribution_writes_nothing(self):
        got = _kvtest.smoothCreateSurfaceSpline(make([ring(0), ring(1)], splineType="X"), 1.0)
        assert [tuple(v) for v in got] == [(0, 0, 0), (0, 0, 0)]

    @pytest.mark.parametrize("splines, error", [
        (None, TypeError), ([ring(0), None], ValueError), ([ring(0), 1], TypeError),
    ])
    def test_unusable_lists(self, splines, error):
        with pytest.raises(error):
            _kvtest.smoothCreateSurfaceSpline(make(splines), 0.0)

    def test_uniform_rows_need_the_tables(self):
        lf = make([ring(0), ring(1)], splineType="UNIFORM")
        with pytest.raises(Exception, match="ensureUniformConverter"):
            _kvtest.smoothCreateSurfaceSpline(lf, 0.0)

    @pytest.mark.parametrize("surfaceType", ["RESOLUTION", "UNIFORM"])
    def test_sampling_a_curve(self, surfaceType):
        curve = CubicSpline(Vector3DList.fromValues([(0, 0, 0), (1, 2, 0), (3, 0, 1)]),
                            Vector3DList(3), Vector3DList(3))
        curve.calculateSmoothHandles(0.5)
        lf = make([], points=6, start=0.2, end=0.9, surfaceType=surfaceType, resolution=30)
        got = array(_kvtest.smoothSampleSurfaceSpline(lf, curve))
        if surfaceType == "UNIFORM":
            assert got.tobytes() == array(curve.getUniformSamples(6, 0.2, 0.9)).tobytes()
        else:
            assert got.tobytes() == array(curve.getSamples(6, 0.2, 0.9)).tobytes()
