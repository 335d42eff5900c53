import pytest

import _kvtest
from kalvor.data_structures.lists import core_lists as cl
from kalvor.data_structures.lists.core_lists import FloatList
from mathutils import Euler

from listtools import filled


@pytest.mark.parametrize("values", [[], [1.0], [1.0, 2.0, 3.0, 4.0, 5.0]])
def test_reversed(values):
    source = FloatList.fromValues(values)
    result = source.reversed()
    assert type(result) is FloatList and result is not source
    assert list(result) == values[::-1] and list(source) == values
    assert _kvtest.fields(result)[2] == len(values)
    if values:
        assert _kvtest.fields(result)[3] != _kvtest.fields(source)[3]


@pytest.mark.parametrize("name", ["UCharList", "ShortList", "UIntegerList", "DoubleList"])
@pytest.mark.parametrize("length", [7, 8, 9, 17])
def test_reversed_for_every_element_width_and_any_length(name, length):
    values = list(range(1, length + 1))
    assert list(getattr(cl, name).fromValues(values).reversed()) == values[::-1]


def test_reversed_keeps_whole_structured_elements():
    rotations = cl.EulerList.fromValues([Euler((1, 2, 3), "ZYX"), Euler((4, 5, 6), "XZY")])
    assert [(tuple(e), e.order) for e in rotations.reversed()] == [
        ((4.0, 5.0, 6.0), "XZY"), ((1.0, 2.0, 3.0), "ZYX")]


class TestReversedOverrides:
    def test_a_subclass_gets_the_template_class(self):
        class Sub(FloatList):
            pass

        assert type(filled(Sub, [1, 2]).reversed()) is FloatList
        assert type(_kvtest.nativeReversed(filled(Sub, [1, 2]))) is FloatList

    @pytest.mark.parametrize("make, accepted", [
        (lambda cls: None, True),
        (lambda cls: cls(3), True),
        (lambda cls: FloatList(2), True),
        (lambda cls: [1.0], False),
        (lambda cls: cl.DoubleList(1), False),
    ])
    def test_native_calls_check_the_override_result(self, make, accepted):
        class Sub(FloatList):
            def reversed(self):
                return make(Sub)

        if accepted:
            result = _kvtest.nativeReversed(Sub(1))
            assert result is None or isinstance(result, FloatList)
        else:
            with pytest.raises(TypeError, match="^Cannot convert .* to kalvor.data_structures.lists.core_lists.FloatList$"):
                _kvtest.nativeReversed(Sub(1))


class TestFill:
    def test_sets_the_elements_in_use_only(self):
        lst = FloatList(length=3, capacity=10)
        assert lst.fill(2.5) is None
        assert list(lst) == [2.5] * 3 and lst.status() == "Length: 3, Capacity: 10, Size: 40 bytes"

    @pytest.mark.parametrize("length", [0, 3])
    def test_an_unconvertible_value_raises_and_changes_nothing(self, length):
        lst = FloatList.fromValues([1.0] * length)
        with pytest.raises(TypeError):
            lst.fill("x")
        assert list(lst) == [1.0] * length

    def test_an_empty_list_stays_empty(self):
        lst = FloatList()
        lst.fill(1)
        assert len(lst) == 0

    def test_the_value_is_converted_once(self):
        calls = []

        class Counted:
            def __float__(self):
                calls.append(1)
                return 4.0

        lst = FloatList(5)
        lst.fill(Counted())
        assert list(lst) == [4.0] * 5 and len(calls) == 1

    def test_structured_elements(self):
        lst = cl.Vector3DList(2)
        lst.fill((1, 2, 3))
        assert list(lst.getMemoryView()) == [1, 2, 3, 1, 2, 3]

    def test_fill_takes_exactly_one_argument(self):
        with pytest.raises(TypeError):
            FloatList(1).fill(1, 2)

    def test_native_fill_runs_an_override(self):
        class Sub(FloatList):
            def fill(self, value):
                return ("filled", value)

        assert _kvtest.nativeFill(Sub(1), 3) == ("filled", 3)
        lst = FloatList(2)
        assert _kvtest.nativeFill(lst, 3) is None and list(lst) == [3.0, 3.0]
