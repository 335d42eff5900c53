import math

import mathutils
import pytest

import _kvtest
from kalvor.data_structures.lists import core_lists as cl
from kalvor.data_structures.lists.core_lists import (BooleanList, CharList, EdgeIndicesList,
                                                     FloatList, LongList, Vector3DList)

from listtools import filled

nan = math.nan


def identity(a44=1.0, a11=1.0):
    return [[a11, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, a44]]


# (class, stored element, searched value, equal?)
EQUALITY = [
    ("FloatList", nan, nan, False),
    ("FloatList", -0.0, 0.0, True),
    ("FloatList", 0.0, -0.0, True),
    ("FloatList", 0.1, 0.1, True),  # the searched value is narrowed like the stored one
    ("FloatList", 1.0, 1.0 + 2**-30, True),
    ("DoubleList", 1.0, 1.0 + 2**-30, False),
    ("DoubleList", nan, nan, False),
    ("DoubleList", -0.0, 0.0, True),
    ("CharList", -128, -128, True),
    ("UCharList", 255, 254, False),
    ("IntegerList", -5, -5.7, True),  # the value converts as a stored one: floats truncate
    ("UIntegerList", 2**32 - 1, 2**32 - 1, True),
    ("LongLongList", -2**63, -2**63, True),
    ("ULongLongList", 2**64 - 1, 2**64 - 2, False),
    ("BooleanList", 2, True, True),
    ("BooleanList", 2, 1, True),
    ("BooleanList", 0, False, True),
    ("BooleanList", 2, 0, False),
    ("Vector3DList", (0, -0.0, 1), (0, 0, 1), True),
    ("Vector3DList", (nan, 0, 0), (nan, 0, 0), False),
    ("Vector3DList", (1, 2, 3), (1, 2, 4), False),
    ("EulerList", mathutils.Euler((1, 2, 3), "XYZ"), mathutils.Euler((1, 2, 3), "XYZ"), True),
    ("EulerList", mathutils.Euler((1, 2, 3), "XYZ"), mathutils.Euler((1, 2, 3), "ZXY"), False),
    ("EulerList", mathutils.Euler((1, 2, -0.0)), mathutils.Euler((1, 2, 0.0)), True),
    ("EulerList", mathutils.Euler((1, 2, nan)), mathutils.Euler((1, 2, nan)), False),
    ("Matrix4x4List", identity(), identity(), True),
    ("Matrix4x4List", identity(a44=-0.0), identity(a44=0.0), True),
    ("Matrix4x4List", identity(a44=nan), identity(a44=nan), False),
    ("Matrix4x4List", identity(a44=2.0), identity(), False),
    ("Matrix4x4List", identity(a11=2.0), identity(), False),
    ("QuaternionList", (1, 0, 0, -0.0), (1, 0, 0, 0), True),
    ("QuaternionList", (1, 0, 0, nan), (1, 0, 0, nan), False),
    ("QuaternionList", (1, 0, 0, 1), (1, 0, 0, 2), False),
    ("EdgeIndicesList", (1, 2), (1, 2), True),
    ("EdgeIndicesList", (1, 2), (2, 1), False),
]


@pytest.mark.parametrize("name, stored, probe, equal", EQUALITY)
def test_element_equality_of_each_class(name, stored, probe, equal):
    cls = getattr(cl, name)
    lst = cls.fromValues([stored])
    assert _kvtest.searchIndex(lst, probe) == (0 if equal else -1)
    assert (probe in lst) is equal
    assert lst.count(probe) == int(equal)
    if equal:
        assert lst.index(probe) == 0
    else:
        with pytest.raises(ValueError, match="^value not in list$"):
            lst.index(probe)
    other = cls.fromValues([probe])
    assert _kvtest.equalsSameType(lst, other) is equal
    assert (lst == other) is equal


@pytest.mark.parametrize("name", ["FloatList", "DoubleList", "UCharList", "LongList",
                                  "BooleanList", "Vector3DList", "EdgeIndicesList"])
def test_an_empty_list_finds_nothing(name):
    lst = getattr(cl, name)()
    probe = {"Vector3DList": (1, 2, 3), "EdgeIndicesList": (1, 2)}.get(name, 1)
    assert _kvtest.searchIndex(lst, probe) == -1
    assert probe not in lst
    assert lst.count(probe) == 0
    with pytest.raises(ValueError, match="^value not in list$"):
        lst.index(probe)
    with pytest.raises(ValueError, match="^value not in list$"):
        lst.remove(probe)


# Positions around the block boundaries of the scans, in lists of several lengths.
@pytest.mark.parametrize("length, position", [
    (1, 0), (63, 62), (64, 63), (65, 64), (200, 0), (200, 63), (200, 64), (200, 127), (200, 128),
    (200, 199), (1000, 999),
])
@pytest.mark.parametrize("cls, background, value", [
    (FloatList, 0.5, 7.0), (CharList, 1, -3), (LongList, 4, 2**40), (BooleanList, 0, 1),
    (Vector3DList, (0, 0, 0), (0, 0, 1)), (EdgeIndicesList, (0, 1), (1, 0)),
])
def test_finds_a_single_element_anywhere(cls, background, value, length, position):
    items = [background] * length
    items[position] = value
    lst = cls.fromValues(items)
    assert lst.index(value) == position
    assert _kvtest.searchIndex(lst, value) == position
    assert lst.count(value) == 1
    assert value in lst
    assert lst.count(background) == length - 1


def test_duplicates_index_gives_the_lowest_and_count_counts_all():
    lst = FloatList.fromValues([9, 1, 2, 1] + [1] * 100 + [3])
    assert lst.index(1) == 1
    assert lst.count(1) == 102
    assert lst.index(3) == 104


@pytest.mark.parametrize("name, value, error, message", [
    ("FloatList", "a", TypeError, "must be real number, not str"),
    ("FloatList", None, TypeError, "must be real number, not NoneType"),
    ("UCharList", 300, OverflowError, "value too large to convert to unsigned char"),
    ("UIntegerList", -1, OverflowError, "can't convert negative value to unsigned int"),
    ("ShortList", "a", TypeError, "an integer is required"),
    ("EdgeIndicesList", (1, 2, 3), TypeError, "length has to be 2"),
])
def test_a_value_that_cannot_be_an_element_raises_instead_of_being_absent(name, value, error, message):
    lst = getattr(cl, name).fromValues([(1, 2)] if name == "EdgeIndicesList" else [1])
    before = list(lst)
    for operation in (lst.index, lst.count, lst.remove, lambda v: v in lst,
                      lambda v: _kvtest.nativeIndex(lst, v), lambda v: _kvtest.nativeCount(lst, v),
                      lambda v: _kvtest.nativeRemove(lst, v)):
        with pytest.raises(error) as raised:
            operation(value)
        assert str(raised.value) == message
    assert list(lst) == before


@pytest.mark.parametrize("call", [
    lambda lst: lst.index(), lambda lst: lst.index(1, 0), lambda lst: lst.index(value=1),
    lambda lst: lst.count(), lambda lst: lst.count(1, 2), lambda lst: lst.remove(value=1),
])
def test_each_method_takes_exactly_one_positional_argument(call):
    with pytest.raises(TypeError):
        call(FloatList.fromValues([1]))


class TestRemove:
    def test_removes_only_the_first_equal_element(self):
        lst = FloatList.fromValues([1, 2, 1, 2])
        assert lst.remove(2) is None
        assert list(lst) == [1.0, 1.0, 2.0]
        assert _kvtest.nativeRemove(lst, 1) is None
        assert list(lst) == [1.0, 2.0]

    def test_removal_never_asks_the_index_method(self):
        lst = filled(Overriding, [2.0, 3.0])
        FloatList.remove(lst, 3.0)
        assert list(lst) == [2.0]

    def test_searches_with_the_element_equality(self):
        lst = BooleanList.fromValues([0, 2, 1])
        lst.remove(True)
        assert list(lst) == [False, True]

    @pytest.mark.parametrize("values, value", [([1, 2], 3), ([nan], nan), ([], 0)])
    def test_an_absent_value_leaves_the_list(self, values, value):
        lst = FloatList.fromValues(values)
        with pytest.raises(ValueError, match="^value not in list$"):
            lst.remove(value)
        assert len(lst) == len(values)


class Overriding(FloatList):
    def index(self, value):
        return ("index", value)

    def count(self, value):
        return ("count", value)

    def remove(self, value):
        return ("remove", value)


class Plain(FloatList):
    pass


class TestOverrides:
    @pytest.mark.parametrize("face, name", [
        (_kvtest.nativeIndex, "index"), (_kvtest.nativeCount, "count"), (_kvtest.nativeRemove, "remove"),
    ])
    def test_native_calls_run_a_subclass_override(self, face, name):
        assert face(Overriding(0), "anything") == (name, "anything")

    @pytest.mark.parametrize("face, name", [
        (_kvtest.nativeIndex, "index"), (_kvtest.nativeCount, "count"), (_kvtest.nativeRemove, "remove"),
    ])
    def test_native_calls_run_an_instance_attribute(self, face, name):
        lst = Plain(0)
        setattr(lst, name, lambda value: ("instance", value))
        assert face(lst, 5) == ("instance", 5)

    def test_the_class_methods_run_the_native_bodies(self):
        lst = filled(Overriding, [4.0, 5.0, 5.0])
        assert FloatList.index(lst, 5) == 1
        assert FloatList.count(lst, 5) == 2

    def test_membership_never_asks_the_index_method(self):
        lst = filled(Overriding, [2.0])
        assert 2.0 in lst
        assert 3.0 not in lst

    def test_without_an_instance_dictionary_the_native_body_runs(self):
        lst = FloatList.fromValues([3, 4])
        assert _kvtest.nativeIndex(lst, 4) == 1
        assert _kvtest.nativeCount(lst, 4) == 1
        with pytest.raises(ValueError, match="^value not in list$"):
            _kvtest.nativeIndex(lst, 5)
