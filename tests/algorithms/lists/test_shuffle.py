"""Shuffle: typed lists in place by Fisher–Yates from the end with the outside integer generator,
polygon lists through a shuffled order, Python lists with the interpreter's random module."""

import random

import pytest

import _kvtest
from kalvor.algorithms.lists import shuffle
from kalvor.algorithms.lists.shuffle import (shuffle_PolygonIndexList, shuffle_PythonList,
                                             shuffle_RawList)
from kalvor.data_structures.lists.core_lists import FloatList, ULongList, Vector3DList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList
from kalvor.data_structures.lists.rawlist import RawList

from listcases import (POLYGON_INDEX_LIST, RAWLIST, TYPED_NAMES, TYPED_VALUES, polygonContents,
                       polygons, recorded, typedClass, wrongType)
from reference import reduced, shuffleDraws, shuffleOrder


SEEDS = [0, 1, -1, 752512407, 2**70, -2**70, 0.5, -0.5, 256, 256 + 2147483647, True, 2147483647, 3.75e9]


class TestTypedLists:
    @pytest.mark.parametrize("seed", SEEDS)
    def test_fisher_yates_from_the_end(self, seed):
        source = FloatList.fromValues(range(20))
        result, calls = recorded(lambda: shuffle_RawList(source, seed))
        assert result is source
        assert list(result) == shuffleOrder(20, seed)
        assert calls == shuffleDraws(20, seed)

    @pytest.mark.parametrize("seed, expected", [
        (0, 0), (2147483647, 0), (1, 345722341), (-1, 1801761306), (752512407, 2147483646),
        (2**70, 458089769), (0.5, 172861170), (True, 345722341)])
    def test_seed_reduction(self, seed, expected):
        _, calls = recorded(lambda: shuffle_RawList(FloatList.fromValues([7]), seed))
        assert calls == [("uniformRandomInteger", (expected, 0, 0))]

    def test_the_sum_of_seed_and_position_wraps(self):
        _, calls = recorded(lambda: shuffle_RawList(FloatList.fromValues([1, 2, 3]), 752512407))
        assert [arguments[0] for _, arguments in calls] == [-2147483648, 2147483647, 2147483646]

    def test_seeds_a_modulus_apart_order_alike(self):
        a = shuffle_RawList(FloatList.fromValues(range(30)), 256)
        assert a == shuffle_RawList(FloatList.fromValues(range(30)), 256 + 2147483647)
        assert a == shuffle_RawList(FloatList.fromValues(range(30)), 256 - 5 * 2147483647)

    def test_an_empty_list_draws_nothing(self):
        source = FloatList()
        result, calls = recorded(lambda: shuffle_RawList(source, 3))
        assert result is source and calls == [] and len(source) == 0

    @pytest.mark.parametrize("name", TYPED_NAMES)
    def test_every_class_moves_its_elements_alike(self, name):
        values = [TYPED_VALUES[name][k % 3] for k in range(10)]
        cls = typedClass(name)
        source = cls.fromValues(values)
        assert shuffle_RawList(source, 99) is source
        assert source == cls.fromValues([values[p] for p in shuffleOrder(10, 99)])

    def test_float_and_vector_lists_of_one_length_move_alike(self):
        floats = shuffle_RawList(FloatList.fromValues(range(10)), 5)
        vectors = shuffle_RawList(Vector3DList.fromValues([(i, 0, 0) for i in range(10)]), 5)
        assert [v[0] for v in vectors] == list(floats)

    @pytest.mark.parametrize("seed, error", [
        ("x", TypeError), (None, TypeError), ([1], TypeError), (b"1", TypeError), (1j, TypeError),
        (float("nan"), ValueError), (float("inf"), OverflowError), (float("-inf"), OverflowError),
        (1e308, OverflowError)])
    def test_refused_seeds_leave_the_list_unchanged(self, seed, error):
        source = FloatList.fromValues(range(5))
        result, calls = recorded(lambda: pytest.raises(error, shuffle_RawList, source, seed))
        assert list(source) == [0, 1, 2, 3, 4] and calls == []

    def test_seeds_with_an_index_conversion(self):
        class Seed:
            def __index__(self):
                return 1
        assert list(shuffle_RawList(FloatList.fromValues(range(9)), Seed())) == shuffleOrder(9, 1)

    @pytest.mark.parametrize("myList", [None, [1.0], PolygonIndexList(), (1,)])
    def test_only_typed_lists(self, myList):
        with pytest.raises(TypeError) as raised:
            shuffle_RawList(myList, 1)
        assert str(raised.value) == wrongType(RAWLIST, myList)

    def test_a_length_beyond_32_bits_is_refused_before_anything_changes(self):
        huge = _kvtest.reportingRawList(2**32 + 3, 4)
        before = _kvtest.reportingBuffer(huge)
        _, calls = recorded(lambda: pytest.raises(OverflowError, shuffle_RawList, huge, 1))
        assert calls == [] and _kvtest.reportingBuffer(huge) == before

    def test_a_native_list_of_its_own_class(self):
        small = _kvtest.reportingRawList(16, 4)
        before = _kvtest.reportingBuffer(small)
        shuffle_RawList(small, 3)
        after = _kvtest.reportingBuffer(small)
        assert [after[4 * k:4 * k + 4] for k in range(16)] == \
            [before[4 * p:4 * p + 4] for p in shuffleOrder(16, 3)]

    def test_a_bare_raw_list_has_nothing_to_shuffle(self, unraisable):
        source = RawList()
        with unraisable() as reports:
            assert shuffle_RawList(source, 1) is source
        assert len(reports) == 3


class TestPolygonLists:
    @pytest.mark.parametrize("positions", [[0, 1, 2, 0, 1, 2, 1], [0, 1], [2], []])
    @pytest.mark.parametrize("seed", [0, 7, -3, 2**70, 0.5])
    def test_the_polygons_follow_the_shuffled_order(self, positions, seed):
        source = polygons(positions)
        before = polygonContents(source)
        result = shuffle_PolygonIndexList(source, seed)
        expected = source.copyWithNewOrder(shuffle_RawList(ULongList.fromValues(range(len(source))), seed))
        assert type(result) is PolygonIndexList and result is not source
        assert polygonContents(result) == polygonContents(expected)
        assert polygonContents(source) == before

    def test_refused_seeds_leave_the_list_unchanged(self):
        source = polygons()
        for seed, error in (("x", TypeError), (float("nan"), ValueError)):
            with pytest.raises(error):
                shuffle_PolygonIndexList(source, seed)
        assert polygonContents(source) == polygonContents(polygons())

    def test_shuffle_raw_list_is_the_module_s_at_each_call(self, monkeypatch):
        def reversing(order, seed):
            order[:] = ULongList.fromValues(list(order)[::-1])
        monkeypatch.setattr(shuffle, "shuffle_RawList", reversing)
        assert polygonContents(shuffle_PolygonIndexList(polygons(), 1)) == polygonContents(polygons([2, 1, 0]))

    def test_a_replaced_shuffle_writing_outside_the_polygons(self, monkeypatch):
        def writing(order, seed):
            order[0] = 10**6
        monkeypatch.setattr(shuffle, "shuffle_RawList", writing)
        with pytest.raises(IndexError):
            shuffle_PolygonIndexList(polygons(), 1)

    @pytest.mark.parametrize("myList", [[1], FloatList()])
    def test_only_polygon_lists(self, myList):
        with pytest.raises(TypeError) as raised:
            shuffle_PolygonIndexList(myList, 1)
        assert str(raised.value) == wrongType(POLYGON_INDEX_LIST, myList)

    def test_none_fails_when_its_length_is_taken(self):
        with pytest.raises(TypeError, match="len"):
            shuffle_PolygonIndexList(None, 1)


class TestPythonLists:
    @pytest.mark.parametrize("seed", [0, 5, "text", 2**80, 1.5])
    def test_the_interpreter_s_generator_after_seeding(self, seed):
        source = list(range(30))
        expected = list(range(30))
        random.seed(seed)
        random.shuffle(expected)
        after = random.random()
        assert shuffle_PythonList(source, seed) is source
        assert source == expected and random.random() == after

    def test_an_empty_list_reseeds_all_the_same(self):
        random.seed(4)
        expected = random.random()
        random.seed(99)
        assert shuffle_PythonList([], 4) == [] and random.random() == expected

    def test_the_module_s_random_at_each_call(self, monkeypatch):
        calls = []

        class Recorder:
            def seed(self, value):
                calls.append(("seed", value))

            def shuffle(self, values):
                calls.append(("shuffle", values))
        monkeypatch.setattr(shuffle, "random", Recorder())
        source = [1, 2]
        shuffle_PythonList(source, 3)
        assert calls == [("seed", 3), ("shuffle", source)]

    def test_refused_lists(self):
        class SubList(list):
            pass
        with pytest.raises(TypeError, match="expected list, got SubList"):
            shuffle_PythonList(SubList([1]), 1)
        with pytest.raises(TypeError):
            shuffle_PythonList(None, 1)
        with pytest.raises(TypeError):  # unhashable seed
            shuffle_PythonList([1], [2])


@pytest.mark.parametrize("name, make, check", [
    ("Float List", lambda: typedClass("DoubleList").fromValues(range(8)),
     lambda result: list(result) == shuffleOrder(8, 3)),
    ("Polygon Index List", polygons, lambda result: len(result) == 3),
    ("Object List", lambda: list(range(8)), lambda result: sorted(result) == list(range(8))),
])
def test_the_convenience_function(name, make, check):
    assert check(shuffle.shuffle(name, make(), 3))
    assert check(shuffle.shuffle(seed=3, myList=make(), dataType=name))


def test_reduced_seeds_of_the_reference():
    assert [reduced(s) for s in (1, -1, 752512407, 2**70, 0.5)] == \
        [345722341, 1801761306, 2147483646, 458089769, 172861170]
