"""Reverse: a new list with the elements in reverse order; typed and polygon lists reverse
themselves, polygons keeping the order of their own indices."""

import pytest

from kalvor.algorithms.lists import reverse
from kalvor.algorithms.lists.reverse import reverse_PythonList, reverse_ReversableList
from kalvor.data_structures.lists.core_lists import FloatList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList

from listcases import TYPED_NAMES, polygonContents, polygons, typed, typedClass, wrongType


class TestPythonLists:
    @pytest.mark.parametrize("source", [[object(), object(), object()], [object()], []],
                             ids=["three", "one", "empty"])
    def test_a_new_list_of_the_same_objects_in_reverse(self, source):
        before = list(source)
        result = reverse_PythonList(source)
        assert type(result) is list and result is not source
        assert len(result) == len(source) and all(x is y for x, y in zip(result, source[::-1]))
        assert all(x is y for x, y in zip(source, before)) and len(source) == len(before)

    @pytest.mark.parametrize("myList", [(1, 2), FloatList(), "ab", PolygonIndexList(), iter([1])])
    def test_only_lists_are_accepted(self, myList):
        with pytest.raises(TypeError) as raised:
            reverse_PythonList(myList)
        assert str(raised.value) == wrongType("list", myList)

    def test_list_subclasses_are_refused(self):
        class SubList(list):
            pass
        with pytest.raises(TypeError, match="expected list, got SubList"):
            reverse_PythonList(SubList([1]))

    def test_none_is_not_reversible(self):
        with pytest.raises(TypeError, match="^'NoneType' object is not reversible$"):
            reverse_PythonList(None)


class TestReversableLists:
    @pytest.mark.parametrize("name", TYPED_NAMES)
    def test_typed_lists(self, name):
        source = typed(name)
        result = reverse_ReversableList(source)
        assert type(result) is typedClass(name) and result is not source
        assert result == typed(name, [2, 1, 0]) and source == typed(name)

    @pytest.mark.parametrize("name", ["FloatList", "Vector3DList", "Matrix4x4List"])
    @pytest.mark.parametrize("positions", [[1], []], ids=["one", "empty"])
    def test_short_typed_lists_give_new_lists(self, name, positions):
        source = typed(name, positions)
        result = reverse_ReversableList(source)
        assert result == source and result is not source

    @pytest.mark.parametrize("positions", [[0, 1], [0, 1, 2], [1], []])
    def test_polygons_reverse_but_keep_their_own_order(self, positions):
        source = polygons(positions)
        result = reverse_ReversableList(source)
        assert type(result) is PolygonIndexList and result is not source
        assert polygonContents(result) == polygonContents(polygons(positions[::-1]))
        assert polygonContents(source) == polygonContents(polygons(positions))

    def test_two_polygons(self):
        source = PolygonIndexList.fromValues([(0, 1, 2), (2, 3, 4, 5)])
        assert polygonContents(reverse_ReversableList(source)) == [(2, 3, 4, 5), (0, 1, 2)]

    def test_anything_with_a_reversed_method_is_served(self):
        class Reversable:
            def reversed(self):
                return "whatever it says"
        assert reverse_ReversableList(Reversable()) == "whatever it says"

    @pytest.mark.parametrize("value", [None, [1, 2], (1, 2), 3])
    def test_objects_without_reversed_raise_attribute_error(self, value):
        with pytest.raises(AttributeError, match="reversed"):
            reverse_ReversableList(value)

    def test_failures_of_reversed_pass_unchanged(self):
        class Failing(FloatList):
            def reversed(self):
                raise ZeroDivisionError("no")
        with pytest.raises(ZeroDivisionError, match="no"):
            reverse_ReversableList(Failing())


@pytest.mark.parametrize("variant", [reverse_PythonList, reverse_ReversableList])
def test_variants_take_their_list_by_position_only(variant):
    with pytest.raises(TypeError, match="keyword"):
        variant(myList=[1])
    with pytest.raises(TypeError, match="exactly one argument"):
        variant([1], [2])


@pytest.mark.parametrize("name, source, expected", [
    ("Object List", [1, 2, 3], [3, 2, 1]),
    ("Float List", typed("DoubleList"), typed("DoubleList", [2, 1, 0])),
    ("Vector List", typed("Vector3DList"), typed("Vector3DList", [2, 1, 0])),
])
def test_the_convenience_function(name, source, expected):
    assert reverse.reverse(name, source) == expected


def test_the_convenience_function_on_polygons():
    result = reverse.reverse("Polygon Index List", polygons())
    assert polygonContents(result) == polygonContents(polygons([2, 1, 0]))


@pytest.mark.parametrize("name, myList, error, message", [
    ("Object List", FloatList(), TypeError, "myList"),
    ("Float List", [1.0, 2.0], AttributeError, "reversed"),
    ("Polygon Index List", (1, 2), AttributeError, "reversed"),
])
def test_the_convenience_function_hands_any_list_to_the_selected_variant(name, myList, error, message):
    with pytest.raises(error, match=message):
        reverse.reverse(name, myList)


def test_selecting_reverse_for_typed_and_polygon_lists_gives_one_function():
    assert reverse.getReverseFunction("Float List") is reverse.getReverseFunction("Polygon Index List") \
        is reverse.getReverseFunction("Matrix List") is reverse_ReversableList
