"""Sample: distinct positions picked by rejection or by one selection pass, then shuffled; the
three variants copy the elements at those positions."""

import pytest

from kalvor.algorithms import random as randomValues
from kalvor.algorithms.lists import sample
from kalvor.algorithms.lists.sample import (sample_PolygonIndexList, sample_PythonList,
                                            sample_RawList)
from kalvor.data_structures.lists.core_lists import FloatList, Vector3DList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList

from listcases import TYPED_NAMES, TYPED_VALUES, polygonContents, polygons, recorded, typedClass
from reference import reduced, uniqueIndices

PYTHON_MESSAGE = "^amount has to be in \\[0, len\\(list\\)-1\\]$"
POLYGON_MESSAGE = "^amount has to be >= 0 and < listLength$"


def fractionSeeds(calls):
    return [arguments[0] for name, arguments in calls if name == "randomScalar_Positive"]


@pytest.mark.parametrize("length, amount", [(50, 10), (100, 39), (100, 40), (1000, 126), (1000, 127),
                                            (49, 28), (81, 36), (121, 44), (16, 16), (10, 1), (7, 7),
                                            (300, 250)])
@pytest.mark.parametrize("seed", [3566341, 0, -77, 2**31 - 1])
def test_python_lists_pick_the_recomputed_positions(length, amount, seed):
    source = [object() for _ in range(length)]
    result = sample_PythonList(source, amount, seed)
    assert [source.index(x) for x in result] == uniqueIndices(length, amount, seed)
    assert all(any(x is y for y in source) for x in result)


@pytest.mark.parametrize("length, amount, rejection", [
    (100, 39, True), (100, 40, False), (1000, 126, True), (1000, 127, False), (49, 28, True),
    (81, 36, True), (16, 16, False), (10, 1, True)])
def test_the_strategy(length, amount, rejection):
    seed = 11
    _, calls = recorded(lambda: sample_PythonList(list(range(length)), amount, seed))
    assert fractionSeeds(calls)[0] == (seed + 242243 if rejection else seed)


def test_one_pick_draws_once_and_shuffles_one_entry():
    result, calls = recorded(lambda: sample_PythonList(list(range(10)), 1, 5))
    assert fractionSeeds(calls) == [5 + 242243] and len(calls) == 2
    assert result == [int(randomValues.randomScalar_Positive(5 + 242243) * 10)]


def test_typed_and_python_lists_pick_alike_with_the_reduced_seed():
    python = sample_PythonList(list(range(50)), 10, 3566341)
    typed = sample_RawList(FloatList.fromValues(range(50)), 10, 1)
    assert list(typed) == python == uniqueIndices(50, 10, reduced(1, 3566341))


@pytest.mark.parametrize("name", TYPED_NAMES)
def test_typed_lists_copy_the_picked_elements(name):
    values = [TYPED_VALUES[name][k % 3] for k in range(12)]
    cls = typedClass(name)
    source = cls.fromValues(values)
    result = sample_RawList(source, 5, 8)
    assert type(result) is cls and result is not source and source == cls.fromValues(values)
    assert result == cls.fromValues([values[p] for p in uniqueIndices(12, 5, reduced(8, 3566341))])


def test_polygon_lists_pick_as_python_lists():
    source = polygons([k % 3 for k in range(20)])
    result = sample_PolygonIndexList(source, 6, 21)
    expected = polygonContents(source)
    assert polygonContents(result) == [expected[p] for p in sample_PythonList(list(range(20)), 6, 21)]


@pytest.mark.parametrize("variant, make", [
    (sample_PythonList, lambda: list(range(5))), (sample_RawList, lambda: FloatList.fromValues(range(5))),
    (sample_PolygonIndexList, lambda: polygons([0, 1, 2, 0, 1]))])
def test_amount_zero_draws_nothing(variant, make):
    source = make()
    result, calls = recorded(lambda: variant(source, 0, 3))
    assert len(result) == 0 and type(result) is type(source) and result is not source and calls == []


@pytest.mark.parametrize("variant, make", [
    (sample_PythonList, lambda: list(range(9))), (sample_RawList, lambda: FloatList.fromValues(range(9))),
    (sample_PolygonIndexList, lambda: polygons([0, 1, 2] * 3))])
def test_the_whole_list_is_served_in_shuffled_order(variant, make):
    result = variant(make(), 9, 4)
    assert len(result) == 9
    if variant is sample_PythonList:
        assert sorted(result) == list(range(9))


@pytest.mark.parametrize("variant, make, message", [
    (sample_PythonList, lambda: list(range(5)), PYTHON_MESSAGE),
    (sample_RawList, lambda: FloatList.fromValues(range(5)), PYTHON_MESSAGE),
    (sample_PolygonIndexList, lambda: polygons([0, 1, 2, 0, 1]), POLYGON_MESSAGE)])
@pytest.mark.parametrize("amount", [-1, 6, -2**31])
def test_amounts_outside_the_list(variant, make, message, amount):
    _, calls = recorded(lambda: pytest.raises(ValueError, variant, make(), amount, 1).match(message))
    assert calls == []


@pytest.mark.parametrize("variant", [sample_PythonList, sample_RawList])
def test_none_fails_at_its_length_after_the_negative_amount_test(variant):
    with pytest.raises(ValueError):
        variant(None, -1, 1)
    with pytest.raises(TypeError, match="len"):
        variant(None, 1, 1)


def test_none_polygons_fail_at_their_length():
    with pytest.raises(TypeError, match="len"):
        sample_PolygonIndexList(None, 1, 1)


@pytest.mark.parametrize("variant, make, seedError", [
    (sample_PythonList, lambda: list(range(5)), OverflowError),
    (sample_RawList, lambda: FloatList.fromValues(range(5)), None),
    (sample_PolygonIndexList, lambda: polygons([0, 1, 2, 0, 1]), OverflowError)])
def test_a_seed_beyond_32_bits(variant, make, seedError):
    if seedError is None:
        assert len(variant(make(), 2, 2**40)) == 2
    else:
        with pytest.raises(seedError):
            variant(make(), 2, 2**40)


def test_float_amounts():
    with pytest.raises(TypeError):
        sample_PythonList([1, 2, 3], 2.0, 1)
    assert len(sample_RawList(FloatList.fromValues(range(5)), 2.7, 1)) == 2
    assert len(sample_PolygonIndexList(polygons(), 2.7, 1)) == 2


@pytest.mark.parametrize("seed, error", [("x", TypeError), (None, TypeError), (float("nan"), ValueError),
                                         (float("inf"), OverflowError)])
def test_refused_typed_list_seeds(seed, error):
    with pytest.raises(error):
        sample_RawList(FloatList.fromValues(range(5)), 2, seed)


class OddSource(FloatList):
    """A typed list of ten elements whose class, called with length=, gives what `made` gives."""

    made = None

    def __new__(cls, length=None):
        return FloatList.__new__(cls, 10) if cls.made is None or length is None else cls.made(length)


class TestResultClass:
    def test_a_subclass_gives_that_subclass(self):
        class Sub(FloatList):
            pass
        result = sample_RawList(Sub(10), 4, 1)
        assert type(result) is Sub and len(result) == 4

    @pytest.mark.parametrize("made", [lambda length: FloatList(length=length - 1),
                                      lambda length: Vector3DList(length=length),
                                      lambda length: [0.0] * length],
                             ids=["shorter", "other element size", "not a typed list"])
    def test_a_constructor_giving_an_unfit_list(self, made, monkeypatch):
        source = OddSource()
        monkeypatch.setattr(OddSource, "made", staticmethod(made))
        with pytest.raises(TypeError, match="OddSource"):
            sample_RawList(source, 4, 1)


    def test_a_constructor_that_empties_the_source(self, monkeypatch):
        source = OddSource()

        def emptying(length):
            source.clear()
            return FloatList(length=length)
        monkeypatch.setattr(OddSource, "made", staticmethod(emptying))
        with pytest.raises(IndexError):
            sample_RawList(source, 4, 1)


class TestReplacedShuffle:
    @pytest.mark.parametrize("write", [lambda l: l.__setitem__(0, 10**6), lambda l: l.__setitem__(0, -1),
                                       lambda l: l.clear()], ids=["beyond", "negative", "cleared"])
    @pytest.mark.parametrize("variant, make", [
        (sample_PythonList, lambda: list(range(20))), (sample_RawList, lambda: FloatList.fromValues(range(20))),
        (sample_PolygonIndexList, lambda: polygons([0, 1, 2] * 7))])
    def test_positions_are_checked_before_reading(self, monkeypatch, write, variant, make):
        monkeypatch.setattr(sample, "shuffle_RawList", lambda indices, seed: write(indices))
        with pytest.raises(IndexError):
            variant(make(), 5, 1)

    def test_a_shuffle_that_changes_the_source(self, monkeypatch):
        source = list(range(20))
        monkeypatch.setattr(sample, "shuffle_RawList", lambda indices, seed: source.clear())
        with pytest.raises(IndexError):
            sample_PythonList(source, 5, 1)


class HugeLength(FloatList):
    def __len__(self):
        return 2**32 + 3


def test_lengths_beyond_32_bits_are_refused():
    _, calls = recorded(lambda: pytest.raises(OverflowError, sample_RawList, HugeLength(3), 1, 1))
    assert calls == []


def test_an_inflated_length_never_reads_past_the_buffer():
    class Inflated(FloatList):
        def __len__(self):
            return 10**6
    with pytest.raises(IndexError):
        sample_RawList(Inflated(3), 50, 1)


@pytest.mark.parametrize("variant, name", [(sample_PythonList, "myList"), (sample_RawList, "sourceList"),
                                           (sample_PolygonIndexList, "sourceList")])
def test_wrong_list_types(variant, name):
    with pytest.raises(TypeError, match="'{}'".format(name)):
        variant((1, 2), 1, 1)


def test_the_convenience_function():
    assert sample.sample("Object List", list(range(50)), 10, 3566341) == uniqueIndices(50, 10, 3566341)
    assert len(sample.sample(seed=1, amount=2, myList=polygons(), dataType="Polygon Index List")) == 2
