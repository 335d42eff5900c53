import mathutils
import pytest

import kalvor.math
from kalvor.data_structures.lists.core_lists import (DoubleList, EdgeIndicesList, EulerList,
                                                     FloatList, Matrix4x4List, QuaternionList,
                                                     Vector3DList)

from listtools import filled

FLOAT_LIST = "kalvor.data_structures.lists.core_lists.FloatList"


class Recording:
    """A stand-in service: records its positional arguments and returns `result`."""

    def __init__(self, result=None, error=None):
        self.calls, self.result, self.error = [], result, error

    def __call__(self, *args, **kwargs):
        assert kwargs == {}
        self.calls.append(args)
        if self.error is not None:
            raise self.error
        return self.result


@pytest.fixture
def service(monkeypatch):
    """Places a recording stand-in under a name of kalvor.math (in its namespace directly: the
    package's lazy look-up of a missing name would import the real module)."""
    def place(name, **options):
        stand_in = Recording(**options)
        monkeypatch.setitem(vars(kalvor.math), name, stand_in)
        return stand_in
    return place


@pytest.fixture
def lacking(monkeypatch):
    """Makes kalvor.math lack a name altogether."""
    def remove(name):
        monkeypatch.delitem(kalvor.math._reexports, name)
        monkeypatch.delitem(vars(kalvor.math), name, raising=False)
    return remove


class Truthless:
    def __bool__(self):
        raise RuntimeError("no truth")


class SubVectors(Vector3DList):
    pass


class SubFloats(FloatList):
    pass


class TestFromFloatList:
    @pytest.mark.parametrize("values, vectors", [
        ([], []), ([1, 2, 3, 4, 5, 6], [(1, 2, 3), (4, 5, 6)]), ([0.5, -0.0, 7], [(0.5, -0.0, 7)]),
    ])
    def test_each_three_floats_become_one_vector(self, values, vectors):
        lst = Vector3DList.fromFloatList(FloatList.fromValues(values))
        assert type(lst) is Vector3DList
        assert list(lst) == [mathutils.Vector(v) for v in vectors]

    def test_the_vectors_share_no_storage_with_the_floats(self):
        source = FloatList.fromValues([1, 2, 3])
        lst = Vector3DList.fromFloatList(source)
        source.getMemoryView()[0] = 9
        assert list(lst) == [mathutils.Vector((1, 2, 3))]

    def test_through_subclasses(self):
        lst = SubVectors.fromFloatList(filled(SubFloats, [1, 2, 3]))
        assert type(lst) is Vector3DList
        assert list(lst) == [mathutils.Vector((1, 2, 3))]

    @pytest.mark.parametrize("length", [1, 2, 4, 5])
    def test_a_length_that_is_no_multiple_of_three(self, length):
        with pytest.raises(ValueError, match="^length of float list has to be divisable by 3$"):
            Vector3DList.fromFloatList(FloatList.fromValues(range(length)))

    @pytest.mark.parametrize("source, got", [
        (None, "NoneType"), (DoubleList(), "kalvor.data_structures.lists.core_lists.DoubleList"),
        ([1.0, 2.0, 3.0], "list"),
    ])
    def test_only_a_float_list_is_accepted(self, source, got):
        with pytest.raises(TypeError) as raised:
            Vector3DList.fromFloatList(source)
        assert str(raised.value) == (
            "Argument 'source' has incorrect type (expected {}, got {})".format(FLOAT_LIST, got))


class TestTransform:
    @pytest.mark.parametrize("call, ignore", [
        (lambda lst, m: lst.transform(m), False),
        (lambda lst, m: lst.transform(m, True), True),
        (lambda lst, m: lst.transform(m, ignoreTranslation="yes"), True),
        (lambda lst, m: lst.transform(matrix=m, ignoreTranslation=0), False),
        (lambda lst, m: lst.transform(m, None), False),
    ])
    def test_hands_the_list_the_matrix_and_a_bool_to_the_service(self, service, call, ignore):
        stand_in = service("transformVector3DList", result="ignored")
        lst = Vector3DList.fromValues([(1, 2, 3)])
        matrix = object()
        assert call(lst, matrix) is None
        [(vectors, given, flag)] = stand_in.calls
        assert vectors is lst and given is matrix and flag is ignore

    def test_the_service_is_looked_up_at_every_call(self, service):
        lst = Vector3DList()
        first = service("transformVector3DList")
        lst.transform(None)
        second = service("transformVector3DList")
        lst.transform(None)
        assert len(first.calls) == 1 and len(second.calls) == 1

    def test_a_package_without_the_service(self, lacking):
        lacking("transformVector3DList")
        with pytest.raises(ImportError, match="^cannot import name transformVector3DList$"):
            Vector3DList().transform(mathutils.Matrix.Identity(4))

    def test_errors_pass_on(self, service):
        stand_in = service("transformVector3DList", error=ZeroDivisionError("from the service"))
        with pytest.raises(ZeroDivisionError, match="from the service"):
            Vector3DList().transform(None)
        with pytest.raises(RuntimeError, match="no truth"):
            Vector3DList().transform(None, Truthless())
        assert len(stand_in.calls) == 1

    @pytest.mark.parametrize("call", [
        lambda lst: lst.transform(), lambda lst: lst.transform(1, 2, 3),
        lambda lst: lst.transform(1, matrix=1), lambda lst: lst.transform(1, scale=2),
    ])
    def test_argument_errors(self, service, call):
        stand_in = service("transformVector3DList")
        with pytest.raises(TypeError):
            call(Vector3DList())
        assert stand_in.calls == []


class TestVectorSumAndAverage:
    def test_sum_is_a_host_vector_taken_in_single_precision(self):
        lst = Vector3DList.fromValues([(2.0**24, 1, 0), (1, 2, 0), (0, 3, 0.5)])
        total = lst.getSumOfElements()
        assert type(total) is mathutils.Vector
        assert total == mathutils.Vector((2.0**24, 6, 0.5))

    def test_an_empty_list_gives_zero_vectors_without_asking_the_sum(self):
        class NoSum(Vector3DList):
            def getSumOfElements(self):
                raise AssertionError("asked")

        assert Vector3DList().getSumOfElements() == mathutils.Vector((0, 0, 0))
        assert NoSum().getAverageOfElements() == mathutils.Vector((0, 0, 0))

    def test_average_divides_the_sum_by_the_length(self):
        lst = Vector3DList.fromValues([(1, 2, 3), (3, 4, 5)])
        assert lst.getAverageOfElements() == mathutils.Vector((2, 3, 4))

    def test_average_asks_the_python_sum_method(self):
        class Fixed(Vector3DList):
            def getSumOfElements(self):
                return mathutils.Vector((4, 8, 12))

        assert Fixed(4).getAverageOfElements() == mathutils.Vector((1, 2, 3))


class TestMatrixConversions:
    @pytest.mark.parametrize("method, name", [
        ("toEulers", "matrix4x4ListToEulerList"), ("toQuaternions", "matrix4x4ListToQuaternionList"),
    ])
    @pytest.mark.parametrize("arguments, keywords, normalized", [
        ((), {}, False), ((True,), {}, True), ((), {"isNormalized": 1}, True),
        ((), {"isNormalized": True}, True), ((None,), {}, False), (("",), {}, False),
    ])
    def test_hands_the_list_and_a_bool_to_the_service(self, service, method, name, arguments,
                                                      keywords, normalized):
        result = EulerList() if method == "toEulers" else QuaternionList()
        stand_in = service(name, result=result)
        lst = Matrix4x4List.fromValues([mathutils.Matrix.Identity(4)])
        assert getattr(lst, method)(*arguments, **keywords) is result
        [(matrices, flag)] = stand_in.calls
        assert matrices is lst and flag is normalized

    @pytest.mark.parametrize("method, name", [
        ("toEulers", "matrix4x4ListToEulerList"), ("toQuaternions", "matrix4x4ListToQuaternionList"),
    ])
    def test_a_package_without_the_service(self, lacking, method, name):
        lacking(name)
        with pytest.raises(ImportError, match="^cannot import name {}$".format(name)):
            getattr(Matrix4x4List(), method)()

    @pytest.mark.parametrize("method, name", [
        ("toEulers", "matrix4x4ListToEulerList"), ("toQuaternions", "matrix4x4ListToQuaternionList"),
    ])
    def test_errors_pass_on(self, service, method, name):
        stand_in = service(name, error=ZeroDivisionError("float division"))
        with pytest.raises(ZeroDivisionError, match="^float division$"):
            getattr(Matrix4x4List(), method)()
        with pytest.raises(RuntimeError, match="no truth"):
            getattr(Matrix4x4List(), method)(Truthless())
        assert len(stand_in.calls) == 1

    @pytest.mark.parametrize("call", [
        lambda lst: lst.toEulers(True, True), lambda lst: lst.toQuaternions(True, True),
        lambda lst: lst.toEulers(normalized=True), lambda lst: lst.toQuaternions(True, isNormalized=1),
    ])
    def test_argument_errors(self, service, call):
        service("matrix4x4ListToEulerList")
        service("matrix4x4ListToQuaternionList")
        with pytest.raises(TypeError):
            call(Matrix4x4List())


class TestEdgeIndices:
    @pytest.mark.parametrize("edges, low, high", [
        ([(5, 2), (7, 3)], 2, 7),
        ([(4, 4)], 4, 4),
        ([(0, 4294967295)], 0, 4294967295),
        ([(9, 9)] * 40 + [(9, 1)], 1, 9),  # the last v2 counts
        ([(3, 3)] * 40 + [(8, 3)] + [(3, 3)] * 40, 3, 8),
    ])
    def test_both_ends_of_every_edge_count(self, edges, low, high):
        lst = EdgeIndicesList.fromValues(edges)
        assert lst.getMinIndex() == low
        assert lst.getMaxIndex() == high

    def test_an_empty_list_has_no_index(self):
        with pytest.raises(ValueError, match="^Cannot find a min value in a list with zero elements$"):
            EdgeIndicesList().getMinIndex()
        with pytest.raises(ValueError, match="^Cannot find a max value in a list with zero elements$"):
            EdgeIndicesList().getMaxIndex()
