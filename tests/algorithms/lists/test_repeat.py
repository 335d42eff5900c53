"""Repeat: the first `length` elements of the endless cycle over a list, as a new list of the same
representation; Python lists with the source's objects or with a copy per position."""

import functools
import sys
from itertools import cycle, islice

import pytest

from kalvor.algorithms.lists import repeat
from kalvor.algorithms.lists.repeat import (getRepeatFunction, repeat_PolygonIndexList,
                                            repeat_PythonList_Copy, repeat_PythonList_NoCopy,
                                            repeat_RawList)
from kalvor.data_structures.lists.core_lists import FloatList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList
from kalvor.sockets import info

from listcases import (POLYGON_INDEX_LIST, RAWLIST, TYPED_NAMES, Counted, dataType, polygonContents,
                       polygons, typed, typedClass, wrongType)


class Element:
    def __init__(self, name):
        self.name = name

    def __repr__(self):
        return self.name


a, b, c = Element("a"), Element("b"), Element("c")


class Recorder:
    """A copy function that records what it copies and returns a new tagged value."""

    def __init__(self):
        self.seen = []

    def __call__(self, element):
        self.seen.append(element)
        return ("copy", element)


def noCopy(myList, length):
    return repeat_PythonList_NoCopy(myList, length)


def withCopies(myList, length):
    return repeat_PythonList_Copy(Recorder(), myList, length)


PYTHON_VARIANTS = [pytest.param(noCopy, id="no copy"), pytest.param(withCopies, id="copy")]


class TestPythonLists:
    @pytest.mark.parametrize("length, positions", [
        (7, [0, 1, 2, 0, 1, 2, 0]), (2, [0, 1]), (3, [0, 1, 2]), (1, [0]), (0, []), (True, [0])])
    def test_no_copy_holds_the_source_objects(self, length, positions):
        source = [a, b, c]
        result = repeat_PythonList_NoCopy(source, length)
        assert type(result) is list and result is not source
        assert all(x is source[p] for x, p in zip(result, positions)) and len(result) == len(positions)
        assert source == [a, b, c]

    @pytest.mark.parametrize("length, uses", [(8, [3, 3, 2]), (2, [1, 1, 0]), (0, [0, 0, 0]),
                                              (3000, [1000, 1000, 1000])])
    def test_each_position_holds_a_reference_of_its_own(self, length, uses):
        source = [Element("x"), Element("y"), Element("z")]
        before = [sys.getrefcount(x) for x in source]
        result = repeat_PythonList_NoCopy(source, length)
        after = [sys.getrefcount(x) for x in source]
        assert [a - b for a, b in zip(after, before)] == uses
        del result
        assert [sys.getrefcount(x) for x in source] == before

    @pytest.mark.parametrize("length, positions", [
        (7, [0, 1, 2, 0, 1, 2, 0]), (2, [0, 1]), (3, [0, 1, 2]), (0, [])])
    def test_copy_calls_the_copy_function_once_per_position_in_order(self, length, positions):
        source = [a, b, c]
        recorder = Recorder()
        result = repeat_PythonList_Copy(recorder, source, length)
        assert [x for x in recorder.seen] == [source[p] for p in positions]
        assert all(x is source[p] for x, p in zip(recorder.seen, positions))
        assert result == [("copy", source[p]) for p in positions]
        assert source == [a, b, c]

    @pytest.mark.parametrize("variant", PYTHON_VARIANTS)
    @pytest.mark.parametrize("length", [0, 5])
    def test_an_empty_list_repeats_to_an_empty_list(self, variant, length):
        source = []
        result = variant(source, length)
        assert result == [] and result is not source

    def test_copy_of_an_empty_list_never_calls_the_copy_function(self):
        recorder = Recorder()
        assert repeat_PythonList_Copy(recorder, [], 5) == [] and recorder.seen == []

    @pytest.mark.parametrize("variant", PYTHON_VARIANTS)
    @pytest.mark.parametrize("source", [[1, 2], []])
    @pytest.mark.parametrize("length", [-1, -2, -2**70, 2**70, 2.5, 2.0, "3", b"3", object()])
    def test_lengths_are_refused_as_islice_refuses_them(self, variant, source, length):
        with pytest.raises(Exception) as expected:
            list(islice(cycle(source), length))
        with pytest.raises(type(expected.value)) as raised:
            variant(source, length)
        assert str(raised.value) == str(expected.value)

    @pytest.mark.parametrize("variant", PYTHON_VARIANTS)
    @pytest.mark.parametrize("source", [[1, 2], []])
    def test_none_as_length_is_refused_at_once(self, variant, source):
        with pytest.raises(TypeError, match="NoneType"):
            variant(source, None)

    def test_refused_lengths_never_call_the_copy_function(self):
        recorder = Recorder()
        for length in (None, -1, 2.5):
            with pytest.raises((TypeError, ValueError)):
                repeat_PythonList_Copy(recorder, [a], length)
        assert recorder.seen == []

    def test_lengths_with_an_index_conversion(self):
        class Three:
            def __index__(self):
                return 3
        assert repeat_PythonList_NoCopy([1, 2], Three()) == [1, 2, 1]
        assert repeat_PythonList_Copy(str, [1, 2], Three()) == ["1", "2", "1"]

    def test_a_length_beyond_memory_is_a_memory_error(self):
        with pytest.raises(MemoryError):
            repeat_PythonList_NoCopy([1, 2], 2**62)

    @pytest.mark.parametrize("variant", PYTHON_VARIANTS)
    @pytest.mark.parametrize("myList", [(1, 2), FloatList(), "ab", PolygonIndexList()])
    def test_only_lists_are_accepted(self, variant, myList):
        with pytest.raises(TypeError) as raised:
            variant(myList, 2)
        assert str(raised.value) == wrongType("list", myList)

    @pytest.mark.parametrize("variant", PYTHON_VARIANTS)
    def test_list_subclasses_are_refused(self, variant):
        class SubList(list):
            pass
        with pytest.raises(TypeError, match="expected list, got SubList"):
            variant(SubList([1]), 2)

    @pytest.mark.parametrize("variant, message", [
        (noCopy, "'NoneType' object is not iterable"), (withCopies, "object of type 'NoneType' has no len()")])
    def test_none_as_the_list(self, variant, message):
        with pytest.raises(TypeError, match="^" + message.replace("(", r"\(").replace(")", r"\)") + "$"):
            variant(None, 2)

    def test_keywords(self):
        assert repeat_PythonList_NoCopy(length=2, myList=[1]) == [1, 1]
        assert repeat_PythonList_Copy(myList=[1], length=2, copyFunction=str) == ["1", "1"]

    def test_a_failing_copy_function_leaves_the_source_unchanged(self):
        def failing(element):
            if element == 2:
                raise ZeroDivisionError("no copy")
            return element

        source = [1, 2, 3]
        with pytest.raises(ZeroDivisionError, match="no copy"):
            repeat_PythonList_Copy(failing, source, 5)
        assert source == [1, 2, 3]


class TestCopyFunctionsChangingTheList:
    """The copy function may change the source list while it is repeated."""

    @pytest.mark.parametrize("change", [list.clear, list.pop, lambda l: l.__delitem__(slice(1, None))],
                             ids=["clear", "pop", "truncate"])
    def test_a_shrinking_source_raises_index_error(self, change):
        source = [Element("x"), Element("y"), Element("z")]

        def copyAndChange(element):
            change(source)
            return element.name

        with pytest.raises(IndexError, match="list index out of range"):
            repeat_PythonList_Copy(copyAndChange, source, 7)

    def test_the_element_lives_while_its_copy_is_made(self):
        source = [Element("only here")]

        def copyAfterClearing(element):
            source.clear()
            return element.name

        assert repeat_PythonList_Copy(copyAfterClearing, source, 1) == ["only here"]

    def test_a_growing_source_cycles_over_the_positions_it_had(self):
        source = [1, 2]

        def copyAndGrow(element):
            source.append(element * 10)
            return element

        assert repeat_PythonList_Copy(copyAndGrow, source, 5) == [1, 2, 1, 2, 1]

    def test_items_replaced_meanwhile_are_read_afresh(self):
        source = [1, 2, 3]

        def copyAndReplace(element):
            source[:] = [x + 100 for x in source]
            return element

        assert repeat_PythonList_Copy(copyAndReplace, source, 4) == [1, 102, 203, 301]

    def test_a_length_conversion_that_changes_the_list(self):
        source = [1, 2, 3]

        class Clearing:
            def __index__(self):
                source.clear()
                return 4

        assert repeat_PythonList_NoCopy(source, Clearing()) == list(islice(cycle([]), 4))
        source[:] = [1, 2, 3]
        with pytest.raises(IndexError):
            repeat_PythonList_Copy(str, source, Clearing())


class TestTypedLists:
    @pytest.mark.parametrize("name", TYPED_NAMES)
    @pytest.mark.parametrize("length", [7, 2, 0])
    def test_repeats_cyclically_into_a_new_list_of_the_class(self, name, length):
        source = typed(name)
        result = repeat_RawList(source, length)
        assert type(result) is typedClass(name)
        assert result == typed(name, [k % 3 for k in range(length)])
        assert source == typed(name)

    @pytest.mark.parametrize("name", TYPED_NAMES)
    def test_the_full_length_gives_an_equal_new_list(self, name):
        source = typed(name)
        result = repeat_RawList(source, len(source))
        assert result == source and result is not source

    def test_a_subclass_repeats_into_its_typed_list_class(self):
        class SubFloatList(FloatList):
            pass
        assert type(repeat_RawList(SubFloatList.fromValues([1, 2]), 3)) is FloatList

    @pytest.mark.parametrize("name", ["FloatList", "Vector3DList", "Matrix4x4List"])
    @pytest.mark.parametrize("source, length, error, message", [
        ("empty", 5, ValueError, "^Cannot repeat a list with zero elements to something longer$"),
        ("full", -1, ValueError, "^'length' or 'amount' has to be non-negative$"),
        ("full", None, TypeError, None),
        ("full", 2.5, TypeError, None),
        ("full", "3", TypeError, None),
    ])
    def test_refused_lengths(self, name, source, length, error, message):
        myList = typedClass(name)() if source == "empty" else typed(name)
        with pytest.raises(error, match=message):
            repeat_RawList(myList, length)

    def test_an_empty_list_repeats_to_length_zero(self):
        assert repeat_RawList(FloatList(), 0) == FloatList()

    @pytest.mark.parametrize("myList", [[1, 2], PolygonIndexList(), (1,)])
    def test_only_typed_lists_are_accepted(self, myList):
        with pytest.raises(TypeError) as raised:
            repeat_RawList(myList, 2)
        assert str(raised.value) == wrongType(RAWLIST, myList)

    def test_an_override_of_repeated_is_called_with_the_length_keyword(self):
        class Answering(FloatList):
            def repeated(self, **keywords):
                return ("repeated", keywords)
        assert repeat_RawList(Answering(), 4) == ("repeated", {"length": 4})


class TestPolygonLists:
    @pytest.mark.parametrize("length, positions", [
        (7, [0, 1, 2, 0, 1, 2, 0]), (2, [0, 1]), (3, [0, 1, 2]), (0, [])])
    def test_repeats_polygons_cyclically(self, length, positions):
        source = polygons()
        result = repeat_PolygonIndexList(source, length)
        assert type(result) is PolygonIndexList and result is not source
        assert polygonContents(result) == polygonContents(polygons(positions))
        assert polygonContents(source) == polygonContents(polygons())

    @pytest.mark.parametrize("source, length, error, message", [
        (PolygonIndexList, 5, ValueError, "^Cannot repeat a list with zero elements to something longer$"),
        (polygons, -1, ValueError, "^'length' or 'amount' has to be non-negative$"),
        (polygons, None, TypeError, None),
        (polygons, 1.5, TypeError, None),
    ])
    def test_refused_lengths(self, source, length, error, message):
        with pytest.raises(error, match=message):
            repeat_PolygonIndexList(source(), length)

    def test_an_empty_list_repeats_to_length_zero(self):
        result = repeat_PolygonIndexList(PolygonIndexList(), 0)
        assert len(result) == 0 and type(result) is PolygonIndexList

    def test_a_subclass_is_accepted(self):
        class SubPolygons(PolygonIndexList):
            pass
        result = repeat_PolygonIndexList(SubPolygons.fromValues([(0, 1, 2)]), 2)
        assert polygonContents(result) == [(0, 1, 2), (0, 1, 2)]

    @pytest.mark.parametrize("myList", [[1, 2], FloatList()])
    def test_only_polygon_lists_are_accepted(self, myList):
        with pytest.raises(TypeError) as raised:
            repeat_PolygonIndexList(myList, 2)
        assert str(raised.value) == wrongType(POLYGON_INDEX_LIST, myList)


@pytest.mark.parametrize("variant", [repeat_RawList, repeat_PolygonIndexList])
def test_none_has_no_repeated(variant):
    with pytest.raises(AttributeError, match="repeated"):
        variant(None, 2)


class TestCopyDecision:
    """Python list data types: copies only where the element type is copyable and copies are
    wanted; the registry is asked whether it is copyable in every case."""

    def calls(self):
        return dict(info.calls)

    def delta(self, before):
        return {key: info.calls[key] - before[key] for key in before}

    @pytest.mark.parametrize("makeElementCopies", [False, 0, [], None])
    def test_copyable_elements_without_copies(self, makeElementCopies):
        before = self.calls()
        assert getRepeatFunction("Spline List", makeElementCopies) is repeat_PythonList_NoCopy
        assert self.delta(before) == {"isCopyable": 1, "getCopyFunction": 0}

    def test_each_copying_selection_makes_a_new_partial(self):
        before = self.calls()
        first, second = getRepeatFunction("Spline List"), getRepeatFunction("Spline List", "yes")
        assert self.delta(before) == {"isCopyable": 2, "getCopyFunction": 2}
        for selected in (first, second):
            assert type(selected) is functools.partial
            assert selected.func is repeat_PythonList_Copy
            assert selected.args == (info.getCopyFunction("Spline"),) and selected.keywords == {}
        assert first is not second

    @pytest.mark.parametrize("makeElementCopies", [True, False])
    def test_elements_that_are_not_copyable(self, makeElementCopies):
        before = self.calls()
        assert getRepeatFunction("Object List", makeElementCopies) is repeat_PythonList_NoCopy
        assert self.delta(before) == {"isCopyable": 1, "getCopyFunction": 0}

    @pytest.mark.parametrize("name", ["Float List", "Polygon Index List"])
    def test_other_representations_never_ask_about_copies(self, name):
        before = self.calls()
        getRepeatFunction(name, True)
        getRepeatFunction(name, False)
        assert self.delta(before) == {"isCopyable": 0, "getCopyFunction": 0}

    def test_partial_is_looked_up_at_each_copying_selection(self, monkeypatch):
        made = []
        monkeypatch.setattr(functools, "partial", lambda *arguments: made.append(arguments) or "made")
        assert getRepeatFunction("Spline List") == "made"
        assert made == [(repeat_PythonList_Copy, info.getCopyFunction("Spline"))]

    def test_the_truth_of_make_element_copies_is_asked_only_for_copyable_elements(self):
        class Undecided:
            def __bool__(self):
                raise ZeroDivisionError("undecided")
        assert getRepeatFunction("Object List", Undecided()) is repeat_PythonList_NoCopy
        with pytest.raises(ZeroDivisionError, match="undecided"):
            getRepeatFunction("Spline List", Undecided())

    def test_the_selected_copying_variant_copies(self):
        class Part:
            def __init__(self, tag):
                self.tag = tag

            def copy(self):
                return Part(self.tag + "'")
        source = [Part("p"), Part("q")]
        result = getRepeatFunction("Spline List")(source, 3)
        assert [part.tag for part in result] == ["p'", "q'", "p'"]
        assert repeat.repeat("Spline List", source, 1)[0] is not source[0]
        assert repeat.repeat("Object List", source, 1)[0] is source[0]

    @pytest.mark.parametrize("options, error", [
        ({}, ValueError),  # not a list data type: toBaseDataType refuses it
        ({"baseDataType": "Unknown"}, KeyError),  # isCopyable knows no such element type
    ])
    def test_registry_failures_pass_unchanged(self, options, error):
        with dataType(list, **options) as name:
            with pytest.raises(error):
                getRepeatFunction(name)
            with pytest.raises(error):
                repeat.repeat(name, [], 1)

    def test_a_failing_copy_function_lookup_passes_unchanged(self):
        with info.temporaryDataTypes():
            info.registerDataType("Thing", object, copyFunction=repr)
            info.registerDataType("Thing List", list, baseDataType="Thing")
            assert getRepeatFunction("Thing List").args == (repr,)
            info.registerDataType("Thing", object)  # no longer copied
            assert getRepeatFunction("Thing List") is repeat_PythonList_NoCopy

    def test_the_convenience_function_always_copies_copyable_elements(self):
        counted = Counted(list)
        with info.temporaryDataTypes():
            info.registerDataType("Thing", object, copyFunction=lambda x: [x])
            info.registerDataType("Thing List", counted, baseDataType="Thing")
            assert repeat.repeat("Thing List", [1, 2], 3) == [[1], [2], [1]]
        assert counted.calls == 1


def test_a_list_subclass_default_selects_a_variant_that_refuses_that_subclass():
    class SubList(list):
        pass
    with dataType(SubList, baseDataType="Object") as name:
        selected = getRepeatFunction(name)
        assert selected is repeat_PythonList_NoCopy
        with pytest.raises(TypeError, match="myList"):
            repeat.repeat(name, SubList([1]), 2)


@pytest.mark.parametrize("name, myList, error", [
    ("Float List", [1.0, 2.0], TypeError), ("Object List", FloatList(), TypeError),
    ("Polygon Index List", FloatList(), TypeError), ("Float List", None, AttributeError)])
def test_the_convenience_function_hands_any_list_to_the_selected_variant(name, myList, error):
    with pytest.raises(error, match="myList|repeated"):
        repeat.repeat(name, myList, 2)
