"""The loft module and LinearLoft: attributes and their conversions, validate, the lines of
calcVertices in the grid layout, the grid values and the calls into grid, allSplinesCyclic, and
what the compute operations do with attributes validate would reject."""

import gc
import math
import types
import weakref
from collections.abc import Mapping

import numpy
import pytest

import _kvtest
from floattools import f32
from lofttools import F, array, linear, record_grid
from kalvor.algorithms.mesh_generation import grid, loft
from kalvor.algorithms.mesh_generation.loft import LinearLoft, SmoothLoft, allSplinesCyclic
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.splines.cubic_spline import CubicSpline
from kalvor.data_structures.splines.linear_spline import LinearSpline
from kalvor.data_structures.splines.spline_core import Spline
from kalvor.utils.lists import findListSegment

NAN = float("nan")



def bent(k, cyclic=False):
    """Spline k: three points at height k, bent by k so that no two splines are alike."""
    return linear([(0, 0, k), (1, k, k), (3, 0, k)], cyclic)


def straight(k):
    return linear([(0, 0, k), (3, 0, k)])


def make(splines, samples=4, subdivisions=1, start=0.0, end=1.0, cyclic=False,
         distribution="RESOLUTION", resolution=0, cls=LinearLoft):
    lf = cls()
    lf.splines, lf.splineSamples, lf.subdivisions = splines, samples, subdivisions
    lf.start, lf.end, lf.cyclic = start, end, cyclic
    lf.distributionType, lf.uniformResolution = distribution, resolution
    return lf



def lines(vectors, samples):
    return array(vectors).reshape(-1, samples, 3)


def mix(a, b, factor):
    """The blend as single-precision code forms it: a·(1 − f) + b·f."""
    factor = F(factor)
    return a * (F(1) - factor) + b * factor


def z_levels(vectors, samples):
    return [float(line[0, 2]) for line in lines(vectors, samples)]


class TestModule:
    def test_start_up_publishes_the_loft_the_function_and_the_sibling_grid(self):
        assert loft.LinearLoft is LinearLoft and loft.allSplinesCyclic is allSplinesCyclic
        assert loft.grid is grid and grid.__name__ == "kalvor.algorithms.mesh_generation.grid"
        assert LinearLoft.__module__ == "kalvor.algorithms.mesh_generation.loft"

    @pytest.mark.parametrize("args, kwargs", [((1,), {}), ((), {"splines": []})])
    def test_the_constructor_takes_no_arguments(self, args, kwargs):
        with pytest.raises(TypeError, match="takes no arguments"):
            LinearLoft(*args, **kwargs)

    def test_a_subclass_may_take_its_own_arguments(self):
        class Named(LinearLoft):
            def __init__(self, name):
                self.name = name

        assert Named("x").name == "x" and Named("x").splines is None

    def test_the_methods_take_no_arguments(self):
        for name in ("validate", "calcVertices", "calcEdgeIndices", "calcPolygonIndices",
                     "getGridParameters"):
            with pytest.raises(TypeError):
                getattr(make([straight(0), straight(1)]), name)(1)


class TestAttributes:
    def test_defaults_in_order(self):
        lf = LinearLoft()
        got = [(name, getattr(lf, name)) for name in (
            "splines", "splineSamples", "subdivisions", "start", "end", "cyclic", "distributionType",
            "uniformResolution")]
        assert got == [("splines", None), ("splineSamples", 0), ("subdivisions", 0), ("start", 0.0),
                       ("end", 0.0), ("cyclic", False), ("distributionType", None),
                       ("uniformResolution", 0)]

    def test_the_loft_holds_the_callers_list_and_string(self):
        lf, splines, text = LinearLoft(), [straight(0)], "".join(["UNI", "FORM"])
        lf.splines, lf.distributionType = splines, text
        assert lf.splines is splines and lf.distributionType is text
        splines.append(straight(1))
        assert len(lf.splines) == 2

    class Index:
        def __index__(self):
            return 7

    class Int:
        def __int__(self):
            return -4

    @pytest.mark.parametrize("name, value, stored", [
        ("splineSamples", 5, 5),
        ("splineSamples", 2.9, 2),
        ("subdivisions", -2.9, -2),
        ("uniformResolution", True, 1),
        ("splineSamples", Index(), 7),
        ("subdivisions", Int(), -4),
        ("splineSamples", 2 ** 31 - 1, 2 ** 31 - 1),
        ("subdivisions", -2 ** 31, -2 ** 31),
        ("start", 0.1, f32(0.1)),
        ("end", 1e40, math.inf),
        ("start", -1e-50, -0.0),
        ("end", 3, 3.0),
        ("start", Index(), 7.0),
        ("cyclic", [0], True),
        ("cyclic", "", False),
        ("cyclic", 0.0, False),
    ])
    def test_conversions(self, name, value, stored):
        lf = LinearLoft()
        setattr(lf, name, value)
        got = getattr(lf, name)
        assert got == stored and type(got) is type(stored)
        assert math.copysign(1, got) == math.copysign(1, stored)

    def test_a_nan_is_stored_as_it_is(self):
        lf = LinearLoft()
        lf.end = NAN
        assert math.isnan(lf.end)

    @pytest.mark.parametrize("name, value, error, text", [
        ("splines", (1,), TypeError, "Expected list, got tuple"),
        ("splines", "ab", TypeError, "Expected list, got str"),
        ("splines", type("Listed", (list,), {})(), TypeError, "Expected list, got Listed"),
        ("distributionType", b"UNIFORM", TypeError, "Expected str, got bytes"),
        ("distributionType", type("Text", (str,), {})("UNIFORM"), TypeError, "Expected str, got Text"),
        ("distributionType", 1, TypeError, "Expected str, got int"),
        ("splineSamples", "3", TypeError, "integer"),
        ("subdivisions", None, TypeError, "integer"),
        ("uniformResolution", 2 ** 31, OverflowError, ""),
        ("subdivisions", -2 ** 31 - 1, OverflowError, ""),
        ("splineSamples", 1e10, OverflowError, ""),
        ("splineSamples", 10 ** 30, OverflowError, ""),
        ("splineSamples", NAN, ValueError, ""),
        ("start", "0.5", TypeError, ""),
        ("end", None, TypeError, ""),
        ("end", 10 ** 400, OverflowError, ""),
    ])
    def test_refused_values_leave_the_attribute(self, name, value, error, text):
        lf = make([straight(0)], samples=3, subdivisions=2, start=0.25, end=0.5,
                  distribution="UNIFORM", resolution=9)
        before = getattr(lf, name)
        with pytest.raises(error, match=text):
            setattr(lf, name, value)
        assert getattr(lf, name) is before or getattr(lf, name) == before

    def test_a_failing_truth_test_leaves_cyclic(self):
        class Refuses:
            def __bool__(self):
                raise ZeroDivisionError

        lf = LinearLoft()
        lf.cyclic = True
        with pytest.raises(ZeroDivisionError):
            lf.cyclic = Refuses()
        assert lf.cyclic is True

    def test_none_is_accepted_for_the_list_and_the_string(self):
        lf = make([straight(0)])
        lf.splines = None
        lf.distributionType = None
        assert lf.splines is None and lf.distributionType is None

    @pytest.mark.parametrize("name", ["splines", "distributionType"])
    def test_deleting_the_list_or_the_string_sets_none(self, name):
        lf = make([straight(0)])
        delattr(lf, name)
        assert getattr(lf, name) is None

    @pytest.mark.parametrize("name", ["splineSamples", "subdivisions", "start", "end", "cyclic",
                                      "uniformResolution"])
    def test_deleting_a_number_or_the_flag_is_refused(self, name):
        lf = make([straight(0)], cyclic=True)
        before = getattr(lf, name)
        with pytest.raises(NotImplementedError, match=name):
            delattr(lf, name)
        assert getattr(lf, name) == before

    @pytest.mark.parametrize("cls", [LinearLoft, SmoothLoft])
    def test_a_cycle_through_the_list_is_collected(self, cls):
        class Collected(cls):
            pass

        lf = Collected()
        lf.splines = [lf]
        ref = weakref.ref(lf)
        del lf
        gc.collect()
        assert ref() is None

    def test_replacing_the_list_can_run_code_that_reads_the_loft(self):
        seen = []

        class Watcher:
            def __del__(self):
                seen.append(lf.splines)

        lf = LinearLoft()
        lf.splines = [Watcher()]
        lf.splines = [1]
        assert seen == [[1]]


class TestValidate:
    @pytest.mark.parametrize("start, end, lo, hi", [
        (1.5, -0.2, 0.0, 1.0),
        (0.75, 0.25, 0.25, 0.75),
        (-3.0, -2.0, 0.0, 0.0),
        (0.25, 0.25, 0.25, 0.25),
        (2.0, 0.5, 0.5, 1.0),
    ])
    def test_start_and_end_are_ordered_then_clamped(self, start, end, lo, hi):
        lf = make([straight(0), straight(1)], start=start, end=end)
        assert lf.validate() is True
        assert (lf.start, lf.end) == (lo, hi)

    @pytest.mark.parametrize("given, normalised", [
        ((1, -3, 0), (2, 0, 2)),
        ((-5, 4, -1), (2, 4, 2)),
        ((7, 0, 100), (7, 0, 100)),
    ])
    def test_counts_are_raised_to_their_least(self, given, normalised):
        lf = make([straight(0), straight(1)])
        lf.splineSamples, lf.subdivisions, lf.uniformResolution = given
        assert lf.validate() is True
        assert (lf.splineSamples, lf.subdivisions, lf.uniformResolution) == normalised

    def test_the_example_normalises_even_when_it_fails(self):
        lf = make([straight(k) for k in range(3)], samples=1, subdivisions=-3, start=1.5, end=-0.2,
                  distribution="X", resolution=0)
        assert lf.validate() is False
        assert (lf.start, lf.end, lf.splineSamples, lf.subdivisions, lf.uniformResolution) == (
            0.0, 1.0, 2, 0, 2)

    class NotEvaluable(LinearSpline):
        def isEvaluable(self):
            return False

    @pytest.mark.parametrize("splines, distribution", [
        ([straight(0)], "RESOLUTION"),
        ([], "UNIFORM"),
        ([straight(0), None], "RESOLUTION"),
        ([straight(0), 3], "RESOLUTION"),
        ([straight(0), linear([(0, 0, 0)])], "RESOLUTION"),
        ([straight(0), NotEvaluable(Vector3DList.fromValues([(0, 0, 0), (1, 0, 0)]))], "RESOLUTION"),
        ([straight(0), straight(1)], "X"),
        ([straight(0), straight(1)], None),
        ([straight(0), straight(1)], "resolution"),
    ])
    def test_what_cannot_be_lofted(self, splines, distribution):
        assert make(splines, distribution=distribution).validate() is False

    def test_an_abstract_spline_cannot_be_lofted(self, unraisable):
        with unraisable() as reports:
            assert make([straight(0), Spline()]).validate() is False
        assert [type(r.exc_value) for r in reports] == [NotImplementedError]

    @pytest.mark.parametrize("start, end", [(NAN, 0.5), (0.5, NAN), (NAN, NAN)])
    def test_a_nan_range_fails_after_the_other_stores(self, start, end):
        lf = make([straight(0), straight(1)], samples=0, subdivisions=-1, start=start, end=end)
        assert lf.validate() is False
        assert (lf.splineSamples, lf.subdivisions) == (2, 0)

    def test_all_kinds_of_evaluable_splines_pass(self):
        cubic = CubicSpline(Vector3DList.fromValues([(0, 0, 0), (1, 0, 0)]),
                            Vector3DList.fromValues([(0, 0, 0), (1, 0, 0)]),
                            Vector3DList.fromValues([(0, 0, 0), (1, 0, 0)]))
        assert make([straight(0), cubic, bent(2, cyclic=True)], distribution="UNIFORM").validate()

    def test_none_in_place_of_the_list_raises_once_the_distribution_passed(self):
        assert make(None, distribution="X").validate() is False
        with pytest.raises(TypeError, match="NoneType"):
            make(None).validate()

    def test_the_first_failing_item_ends_the_walk(self):
        asked = []

        class Asked(LinearSpline):
            def isEvaluable(self):
                asked.append(self)
                return LinearSpline.isEvaluable(self)

        first = linear([(0, 0, 0)], cls=Asked)
        later = linear([(0, 0, 0), (1, 0, 0)], cls=Asked)
        assert make([first, later]).validate() is False and asked == [first]

    def test_an_override_that_raises_passes_its_error_on(self):
        class Broken(LinearSpline):
            def isEvaluable(self):
                raise KeyError("broken")

        with pytest.raises(KeyError):
            make([straight(0), linear([(0, 0, 0), (1, 0, 0)], cls=Broken)]).validate()


class TestLines:
    def test_three_open_splines(self):
        splines = [straight(k) for k in range(3)]
        lf = make(splines)
        assert lf.validate() is True
        vertices = lf.calcVertices()
        assert type(vertices) is Vector3DList and len(vertices) == 20
        got = lines(vertices, 4)
        for line, k in ((0, 0), (2, 1), (4, 2)):
            assert got[line].tobytes() == array(splines[k].getSamples(4)).tobytes()
        assert z_levels(vertices, 4) == [0.0, 0.5, 1.0, 1.5, 2.0]
        assert lf.getGridParameters() == {"xDivisions": 5, "yDivisions": 4, "joinHorizontal": False,
                                          "joinVertical": False}

    def test_a_closed_loft_leaves_out_the_repeat_of_line_0(self):
        lf = make([straight(k) for k in range(3)], cyclic=True)
        vertices = lf.calcVertices()
        assert len(vertices) == 24
        assert z_levels(vertices, 4) == [0.0, 0.5, 1.0, 1.5, 2.0, 1.0]
        assert lf.getGridParameters() == {"xDivisions": 6, "yDivisions": 4, "joinHorizontal": True,
                                          "joinVertical": False}

    def test_a_cyclic_sequence_short_of_the_full_range_is_not_closed(self):
        lf = make([straight(k) for k in range(3)], cyclic=True, end=0.999)
        vertices = lf.calcVertices()
        params = lf.getGridParameters()
        assert len(vertices) == 28 and params["xDivisions"] == 7 and params["joinHorizontal"] is False
        last = lines(vertices, 4)[-1]
        assert last.tobytes() == mix(array(straight(2).getSamples(4)), array(straight(0).getSamples(4)),
                                     f32(f32(3 * f32(0.999)) - 2)).tobytes()

    def test_a_range_inside_one_segment(self):
        lf = make([straight(k) for k in range(3)], start=0.1, end=0.4, subdivisions=2)
        vertices = lf.calcVertices()
        assert len(vertices) == 16
        assert z_levels(vertices, 4) == [0.20000000298023224, 0.4000000059604645, 0.6000000238418579,
                                         0.800000011920929]
        assert lf.getGridParameters()["xDivisions"] == 4

    @pytest.mark.parametrize("subdivisions", [0, 1, 3])
    def test_start_equal_to_end_repeats_one_line(self, subdivisions):
        splines = [bent(k) for k in range(3)]
        vertices = make(splines, start=0.3, end=0.3, subdivisions=subdivisions).calcVertices()
        got = lines(vertices, 4)
        assert len(got) == subdivisions + 2 and all((line == got[0]).all() for line in got)

    @pytest.mark.parametrize("count, cyclic, start, end, subdivisions, samples", [
        (3, False, 0.0, 1.0, 0, 4),
        (3, False, 0.0, 1.0, 2, 5),
        (4, False, 0.2, 0.9, 1, 3),
        (4, True, 0.2, 0.9, 2, 3),
        (4, True, 0.0, 1.0, 3, 2),
        (5, True, 0.6, 1.0, 1, 4),
        (5, False, 0.6, 1.0, 1, 4),
        (2, True, 0.0, 1.0, 1, 3),
        (2, True, 0.3, 0.95, 0, 3),
        (5, False, 0.0, 0.0, 2, 3),
        (5, True, 1.0, 1.0, 2, 3),
        (6, False, 0.25, 0.75, 4, 2),
    ])
    def test_every_line_is_its_kind(self, count, cyclic, start, end, subdivisions, samples):
        """Line 0 and the last control line mix the segments' splines at their factors, every
        (D + 1)-th line between is a spline's own samples, the D lines between two control lines
        blend them at (i + 1)/(D + 1), and the grid values count the lines."""
        splines = [bent(k) for k in range(count)]
        lf = make(splines, samples=samples, subdivisions=subdivisions, start=start, end=end,
                  cyclic=cyclic)
        got = lines(lf.calcVertices(), samples)
        sampled = [array(s.getSamples(samples)) for s in splines]
        (s0, s1), st = findListSegment(count, cyclic, start)
        (e0, e1), et = findListSegment(count, cyclic, end)
        control = [mix(sampled[s0], sampled[s1], st)] + [sampled[s1 + i] for i in range(e0 - s0)]
        control.append(mix(sampled[e0], sampled[e1], et))
        step = subdivisions + 1
        expected = []
        for a, b in zip(control, control[1:]):
            expected.append(a)
            expected += [mix(a, b, F(i + 1) / F(step)) for i in range(subdivisions)]
        expected.append(control[-1])
        closed = cyclic and start == 0 and end == 1
        if closed:
            expected.pop()
        assert len(got) == len(expected)
        for line, want in zip(got, expected):
            assert line.tobytes() == want.tobytes()
        params = lf.getGridParameters()
        assert (params["xDivisions"], params["yDivisions"], params["joinHorizontal"]) == (
            len(expected), samples, closed)

    def test_one_spline_in_a_cyclic_sequence_lofts_onto_itself(self):
        s = bent(1)
        lf = make([s], cyclic=True, subdivisions=2)
        vertices = lf.calcVertices()
        assert len(vertices) == 12
        own = array(s.getSamples(4))
        got = lines(vertices, 4)
        assert got[0].tobytes() == own.tobytes()
        assert all(numpy.allclose(line, own, atol=1e-6) for line in got[1:])
        assert lf.getGridParameters() == {"xDivisions": 3, "yDivisions": 4, "joinHorizontal": True,
                                          "joinVertical": False}

    def test_cyclic_splines_leave_out_their_end_and_join_vertically(self):
        square = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
        cyclic = [linear([(x, y, k) for x, y, _ in square], cyclic=True) for k in range(2)]
        lf = make(cyclic, samples=4)
        got = lines(lf.calcVertices(), 4)
        assert [tuple(p[:2]) for p in got[0]] == [(0, 0), (1, 0), (1, 1), (0, 1)]
        assert lf.getGridParameters()["joinVertical"] is True
        mixed = cyclic + [straight(2)]
        lf.splines = mixed
        got = lines(lf.calcVertices(), 4)
        assert lf.getGridParameters()["joinVertical"] is False
        assert [tuple(p[:2]) for p in got[0]] == [(0, 0), (1, 0), (1, 1), (0, 1)]

    def test_lines_cover_the_whole_spline_whatever_the_range(self):
        splines = [bent(k) for k in range(4)]
        got = lines(make(splines, start=0.4, end=0.9, subdivisions=0).calcVertices(), 4)
        # start 0.4 lies in segment (1, 2), end 0.9 in (2, 3): spline 2 is line 1
        assert got[1].tobytes() == array(splines[2].getSamples(4)).tobytes()

    @pytest.mark.parametrize("samples, count", [(0, 0), (1, 5)])
    def test_fewer_than_two_samples(self, samples, count):
        splines = [straight(k) for k in range(3)]
        vertices = make(splines, samples=samples).calcVertices()
        assert len(vertices) == count
        if samples == 1:
            assert [tuple(v) for v in vertices][0] == (1.5, 0.0, 0.0)

    def test_uniform_samples_by_arc_length_and_leave_each_spline_a_table(self):
        uneven = [linear([(0, 0, k), (1, 0, k), (4, 0, k)]) for k in range(3)]
        lf = make(uneven, samples=5, distribution="UNIFORM", resolution=50)
        got = lines(lf.calcVertices(), 5)
        assert got[0][:, 0].tolist() == pytest.approx([0, 1, 2, 3, 4], abs=0.02)
        for s in uneven:
            assert s.evaluateUniform(0.5)[0] == pytest.approx(2, abs=0.02)
        plain = lines(make(uneven, samples=5).calcVertices(), 5)
        assert plain[0][:, 0].tolist() == pytest.approx([0, 0.5, 1, 2.5, 4])

    def test_a_resolution_below_two_still_builds_tables(self):
        splines = [straight(0), straight(1)]
        make(splines, distribution="UNIFORM", resolution=-7).calcVertices()
        assert [tuple(s.evaluateUniform(0.5)) for s in splines] == [(1.5, 0, 0), (1.5, 0, 1)]

    def test_cubic_splines_are_sampled_through_their_own_evaluation(self):
        p = Vector3DList.fromValues([(0, 0, 0), (2, 0, 0)])
        handles = Vector3DList.fromValues([(0, 1, 0), (2, 1, 0)])
        cubic = CubicSpline(p, handles, Vector3DList.fromValues([(0, 1, 0), (2, 1, 0)]))
        got = lines(make([cubic, straight(1)], subdivisions=0).calcVertices(), 4)
        assert got[0].tobytes() == array(cubic.getSamples(4)).tobytes()


class TestRejectedAttributes:
    """What validate would reject raises before anything is written or sampled."""

    class NotEvaluable(LinearSpline):
        def isEvaluable(self):
            return 0

    @pytest.mark.parametrize("change, error, text", [
        ({"splines": None}, TypeError, "NoneType"),
        ({"splines": []}, IndexError, "out of range"),
        ({"splines": [straight(0)]}, IndexError, "out of range"),
        ({"splines": [straight(0), 5]}, TypeError, "Cannot convert int to .*Spline"),
        ({"splines": [straight(0), None, straight(1)]}, ValueError, r"splines\[1\] is None"),
        ({"splines": [straight(0), linear([(1, 1, 1)])]}, ValueError, r"splines\[1\] is not evaluable"),
        ({"splines": [straight(0), NotEvaluable(Vector3DList.fromValues([(0, 0, 0), (1, 0, 0)]))]},
         ValueError, "not evaluable"),
        ({"distribution": "X"}, ValueError, "distributionType"),
        ({"distribution": None}, ValueError, "distributionType"),
        ({"samples": -1}, ValueError, "splineSamples"),
        ({"subdivisions": -2}, ValueError, "subdivisions"),
        ({"subdivisions": -2 ** 31}, ValueError, "subdivisions"),
        ({"start": 0.6, "end": 0.4}, ValueError, "start and end"),
        ({"start": -0.1}, ValueError, "start and end"),
        ({"end": 1.5}, ValueError, "start and end"),
        ({"start": NAN}, ValueError, "start and end"),
        ({"end": NAN}, ValueError, "start and end"),
    ])
    @pytest.mark.parametrize("method", ["calcVertices", "getGridParameters", "calcEdgeIndices",
                                        "calcPolygonIndices"])
    def test_refused(self, method, change, error, text):
        arguments = {"splines": [straight(k) for k in range(3)], **change}
        with pytest.raises(error, match=text):
            getattr(make(**arguments), method)()

    def test_one_spline_in_an_open_sequence_is_an_index_error_at_any_range(self):
        for start, end in ((0, 1), (0, 0), (0.5, 0.5), (1, 1)):
            with pytest.raises(IndexError):
                make([straight(0)], start=start, end=end).calcVertices()

    @pytest.mark.parametrize("samples, subdivisions", [(2 ** 31 - 1, 2 ** 31 - 1), (2 ** 31 - 1, 2 ** 30)])
    def test_sizes_beyond_memory_fail_before_writing(self, samples, subdivisions):
        lf = make([straight(k) for k in range(3)], samples=samples, subdivisions=subdivisions)
        with pytest.raises(MemoryError):
            lf.calcVertices()
        assert lf.getGridParameters()["xDivisions"] == 3 + 2 * subdivisions

    def test_an_empty_cyclic_sequence_is_an_index_error(self):
        with pytest.raises(IndexError):
            make([], cyclic=True).calcVertices()

    def test_an_abstract_spline_is_not_evaluable(self, unraisable):
        with unraisable() as reports, pytest.raises(ValueError, match="not evaluable"):
            make([straight(0), Spline()]).calcVertices()
        assert all(isinstance(r.exc_value, NotImplementedError) for r in reports)


class TestUniformOverrides:
    def test_an_override_that_builds_no_table_raises_the_splines_error(self):
        class Lazy(LinearSpline):
            def ensureUniformConverter(self, resolution):
                pass

        splines = [linear([(0, 0, k), (1, 0, k)], cls=Lazy) for k in range(2)]
        with pytest.raises(Exception, match=r"call spline.ensureUniformConverter\(\) first"):
            make(splines, distribution="UNIFORM").calcVertices()

    def test_an_override_is_called_with_the_resolution(self):
        calls = []

        class Recorded(LinearSpline):
            def ensureUniformConverter(self, resolution):
                calls.append(resolution)
                LinearSpline.ensureUniformConverter(self, resolution)

        splines = [linear([(0, 0, k), (1, 0, k)], cls=Recorded) for k in range(3)]
        make(splines, distribution="UNIFORM", resolution=17).calcVertices()
        assert calls and set(calls) == {17}

    def test_an_override_that_raises_passes_its_error_on(self):
        class Broken(LinearSpline):
            def ensureUniformConverter(self, resolution):
                raise KeyError("no table")

        splines = [straight(0), linear([(0, 0, 1), (1, 0, 1)], cls=Broken)]
        with pytest.raises(KeyError, match="no table"):
            make(splines, distribution="UNIFORM").calcVertices()

    def test_an_override_that_rewrites_the_loft_changes_nothing_of_the_running_call(self):
        lf = LinearLoft()

        class Meddling(LinearSpline):
            def ensureUniformConverter(self, resolution):
                lf.splines.clear()
                lf.splineSamples, lf.subdivisions, lf.distributionType = 10 ** 6, 10 ** 6, "X"
                lf.start, lf.end, lf.cyclic = 0.5, 0.2, True
                self.points.clear()
                LinearSpline.ensureUniformConverter(self, resolution)

        splines = [linear([(0, 0, k), (1, 0, k), (2, 0, k)], cls=Meddling) for k in range(3)]
        lf.splines, lf.splineSamples, lf.subdivisions = list(splines), 3, 1
        lf.start, lf.end, lf.distributionType = 0.0, 1.0, "UNIFORM"
        vertices = lf.calcVertices()
        assert len(vertices) == 15 and lf.splines == []

    def test_an_override_that_drops_the_spline_keeps_it_alive_for_the_call(self):
        lf = LinearLoft()

        class Dropping(LinearSpline):
            def ensureUniformConverter(self, resolution):
                lf.splines = None
                gc.collect()
                LinearSpline.ensureUniformConverter(self, resolution)

        lf.splines = [linear([(0, 0, k), (1, 0, k)], cls=Dropping) for k in range(3)]
        lf.splineSamples, lf.distributionType, lf.end = 2, "UNIFORM", 1.0
        assert len(lf.calcVertices()) == 6


@pytest.fixture
def recorded(monkeypatch):
    return record_grid(monkeypatch)


class TestGridCalls:
    def test_the_grid_parameters_go_by_keyword_and_the_result_comes_back(self, recorded):
        edges, polygons = recorded
        lf = make([straight(k) for k in range(3)], cyclic=True)
        assert lf.calcEdgeIndices() is edges and lf.calcPolygonIndices() is polygons
        expected = ((), {"xDivisions": 6, "yDivisions": 4, "joinHorizontal": True,
                         "joinVertical": False})
        assert edges.calls == [expected] and polygons.calls == [expected]

    def test_a_subclass_mapping_reaches_the_grid_entry_for_entry(self, recorded):
        edges, polygons = recorded

        class Entries(Mapping):
            def __init__(self, **entries):
                self.entries = entries

            def __getitem__(self, key):
                return self.entries[key]

            def __iter__(self):
                return iter(self.entries)

            def __len__(self):
                return len(self.entries)

        answer = Entries(xDivisions=2, yDivisions=9, joinHorizontal=1, joinVertical="yes")

        class Custom(LinearLoft):
            def getGridParameters(self):
                return answer

        lf = Custom()
        lf.calcEdgeIndices()
        lf.calcPolygonIndices()
        assert edges.calls == polygons.calls == [((), dict(answer.entries))]

    def test_pairs_are_copied_as_dict_copies_them(self, recorded):
        edges, _ = recorded

        class Pairs(LinearLoft):
            def getGridParameters(self):
                return [("xDivisions", 3), ("yDivisions", 1)]

        Pairs().calcEdgeIndices()
        assert edges.calls == [((), {"xDivisions": 3, "yDivisions": 1})]

    def test_the_grid_gets_a_copy_of_a_dict_answer(self, monkeypatch):
        answer = {"xDivisions": 2, "yDivisions": 2, "joinHorizontal": False, "joinVertical": False}

        def quadEdges(**kwargs):
            kwargs["xDivisions"] = 99
            return kwargs

        class Custom(LinearLoft):
            def getGridParameters(self):
                return answer

        monkeypatch.setattr(grid, "quadEdges", quadEdges)
        assert Custom().calcEdgeIndices()["xDivisions"] == 99 and answer["xDivisions"] == 2

    @pytest.mark.parametrize("answer, error", [
        (None, TypeError),
        ([("xDivisions", 2), "abc"], ValueError),
        ({1: 2}, TypeError),
        ({"xDivisions": 2, "depth": 1}, TypeError),
    ])
    def test_unusable_answers(self, answer, error):
        class Custom(LinearLoft):
            def getGridParameters(self):
                return answer

        with pytest.raises(error):
            Custom().calcEdgeIndices()

    def test_errors_of_the_override_and_of_the_grid_pass_on(self, monkeypatch):
        class Custom(LinearLoft):
            def getGridParameters(self):
                raise KeyError("grid")

        with pytest.raises(KeyError):
            Custom().calcPolygonIndices()

        def failing(**kwargs):
            raise RuntimeError("grid failed")

        monkeypatch.setattr(grid, "quadPolygons", failing)
        with pytest.raises(RuntimeError, match="grid failed"):
            make([straight(0), straight(1)]).calcPolygonIndices()

    @pytest.mark.parametrize("count, cyclic, end, cyclicSplines", [
        (3, False, 1.0, False), (3, True, 1.0, False), (4, True, 1.0, True), (3, True, 0.5, True),
    ])
    def test_the_real_grid_fits_the_vertices(self, count, cyclic, end, cyclicSplines):
        splines = [bent(k, cyclic=cyclicSplines) for k in range(count)]
        lf = make(splines, samples=5, subdivisions=2, cyclic=cyclic, end=end)
        vertices = lf.calcVertices()
        params = lf.getGridParameters()
        assert len(vertices) == params["xDivisions"] * params["yDivisions"]
        assert lf.calcEdgeIndices().getMaxIndex() == len(vertices) - 1
        assert lf.calcPolygonIndices().getMaxIndex() == len(vertices) - 1


class TestAllSplinesCyclic:
    @pytest.mark.parametrize("items, expected", [
        ([], True),
        ((), True),
        ([bent(0, True), bent(1, True)], True),
        ([bent(0, True), bent(1), bent(2, True)], False),
        ([types.SimpleNamespace(cyclic=1), types.SimpleNamespace(cyclic="yes")], True),
        ([types.SimpleNamespace(cyclic=[])], False),
    ])
    def test_every_item_cyclic(self, items, expected):
        assert allSplinesCyclic(items) is expected

    def test_any_iterable_and_the_first_false_item_ends_the_walk(self):
        walked = []

        def items():
            for value in (True, False, "never reached"):
                walked.append(value)
                yield types.SimpleNamespace(cyclic=value)

        assert allSplinesCyclic(items()) is False and walked == [True, False]
        assert allSplinesCyclic([types.SimpleNamespace(cyclic=False), object()]) is False

    @pytest.mark.parametrize("argument, error", [
        (None, TypeError), (5, TypeError), ([object()], AttributeError), ([None], AttributeError),
    ])
    def test_failures(self, argument, error):
        with pytest.raises(error):
            allSplinesCyclic(argument)

    def test_a_failing_truth_test_passes_on(self):
        class Refuses:
            def __bool__(self):
                raise ZeroDivisionError

        with pytest.raises(ZeroDivisionError):
            allSplinesCyclic([types.SimpleNamespace(cyclic=Refuses())])


class TestNativeSlots:
    """The method-table slots as a sibling calls them, with the attributes of the moment."""

    def test_a_spline_line_covers_the_whole_spline_by_the_distribution(self):
        s = bent(2)
        lf = make([], samples=5, start=0.3, end=0.4)
        assert array(_kvtest.linearWriteSplineLine(lf, s)).tobytes() == array(s.getSamples(5)).tobytes()
        lf.distributionType, lf.uniformResolution = "UNIFORM", 20
        assert array(_kvtest.linearWriteSplineLine(lf, s)).tobytes() == array(
            s.getUniformSamples(5)).tobytes()

    def test_an_unknown_distribution_writes_nothing(self):
        with pytest.raises(ValueError, match="distributionType"):
            _kvtest.linearWriteSplineLine(make([], distribution="X"), bent(0))

    def test_an_override_changing_the_sample_count_does_not_resize_the_line(self):
        lf = make([], samples=3, distribution="UNIFORM")

        class Growing(LinearSpline):
            def ensureUniformConverter(self, resolution):
                lf.splineSamples = 10 ** 6
                LinearSpline.ensureUniformConverter(self, resolution)

        assert len(_kvtest.linearWriteSplineLine(lf, linear([(0, 0, 0), (1, 0, 0)], cls=Growing))) == 3

    @pytest.mark.parametrize("factor", [0.0, 0.25, 1.0, -1.0, 2.5])
    def test_a_mixed_line(self, factor):
        a, b = bent(0).getSamples(4), bent(3).getSamples(4)
        got = _kvtest.linearWriteMixedLine(make([], samples=4), a, b, factor)
        assert array(got).tobytes() == mix(array(a), array(b), factor).tobytes()

    @pytest.mark.parametrize("subdivisions", [0, 1, 3, -2])
    def test_subdivision_lines(self, subdivisions):
        a, b = bent(0).getSamples(3), bent(2).getSamples(3)
        got = _kvtest.linearWriteSubdivisionLines(make([], samples=3, subdivisions=subdivisions), a, b)
        count = max(subdivisions, 0)
        expected = [mix(array(a), array(b), F(i + 1) / F(count + 1)) for i in range(count)]
        assert lines(got, 3).tobytes() == numpy.array(expected, dtype=F).reshape(-1, 3, 3).tobytes()
