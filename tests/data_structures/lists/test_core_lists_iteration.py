import gc
import weakref

import mathutils
import pytest

from kalvor.data_structures.lists import core_lists as cl
from kalvor.data_structures.lists.core_lists import (DoubleList, FloatList, FloatListIterator,
                                                     Vector3DList)

from listtools import CLASS_NAMES


def floats(*numbers):
    return FloatList.fromValues(list(numbers))


@pytest.mark.parametrize("name, source, expected", [
    ("FloatList", [0.5, 2], [0.5, 2.0]),
    ("IntegerList", [3, -4], [3, -4]),
    ("ULongList", [2**64 - 1], [2**64 - 1]),
    ("BooleanList", [2, 0], [True, False]),
    ("EdgeIndicesList", [(1, 2)], [(1, 2)]),
    ("Vector3DList", [(1, 2, 3)], [mathutils.Vector((1, 2, 3))]),
    ("QuaternionList", [(1, 0, 0, 0)], [mathutils.Quaternion((1, 0, 0, 0))]),
])
def test_yields_elements_converted_to_python(name, source, expected):
    items = list(getattr(cl, name).fromValues(source))
    assert items == expected
    assert [type(item) for item in items] == [type(item) for item in expected]


@pytest.mark.parametrize("name", CLASS_NAMES)
def test_each_class_iterates_with_its_own_iterator_class(name):
    lst = getattr(cl, name)(0)
    iterator = iter(lst)
    assert type(iterator) is getattr(cl, name + "Iterator")
    assert iter(iterator) is iterator
    with pytest.raises(StopIteration) as stopped:
        next(iterator)
    assert stopped.value.args == ()


def test_each_iter_call_gives_a_new_iterator_at_the_start():
    lst = floats(1, 2)
    first = iter(lst)
    next(first)
    second = iter(lst)
    assert second is not first and next(second) == 1.0


class TestTheListIsReadAtEveryStep:
    def test_an_element_appended_while_iterating_is_yielded(self):
        lst = floats(1, 2, 3)
        seen = []
        for value in lst:
            seen.append(value)
            if len(seen) == 1:
                lst.append(4)
        assert seen == [1.0, 2.0, 3.0, 4.0]

    def test_an_exhausted_iterator_yields_what_was_appended_since(self):
        lst = floats(1)
        iterator = iter(lst)
        assert list(iterator) == [1.0]
        lst.append(2)
        assert next(iterator) == 2.0

    def test_after_a_removal_the_position_goes_on(self):
        lst = floats(1, 2, 3)
        iterator = iter(lst)
        assert next(iterator) == 1.0
        lst.clear()  # what deleting position 0 leaves: 2, 3
        lst.extend([2.0, 3.0])
        assert next(iterator) == 3.0
        with pytest.raises(StopIteration):
            next(iterator)

    def test_growth_into_a_new_buffer_is_harmless(self):
        lst = floats(1)
        iterator = iter(lst)
        lst.extend([float(i) for i in range(1000)])
        assert sum(1 for _ in iterator) == 1001


class TestConstruction:
    def test_called_directly_or_by_keyword(self):
        lst = floats(7)
        assert list(FloatListIterator(lst)) == [7.0]
        assert list(FloatListIterator(source=lst)) == [7.0]

    def test_walks_a_subclass_instance_like_its_class(self):
        class Sub(FloatList):
            pass

        lst = Sub()
        lst.extend([1.0, 2.0])
        assert list(FloatListIterator(lst)) == [1.0, 2.0]

    @pytest.mark.parametrize("args, kwargs, message", [
        ((DoubleList(),), {}, "Argument 'source' has incorrect type (expected "
                              "kalvor.data_structures.lists.core_lists.FloatList, got "
                              "kalvor.data_structures.lists.core_lists.DoubleList)"),
        ((None,), {}, "Argument 'source' has incorrect type (expected "
                      "kalvor.data_structures.lists.core_lists.FloatList, got NoneType)"),
        ((), {}, None), ((FloatList(), FloatList()), {}, None), ((), {"list": FloatList()}, None),
    ])
    def test_refused_arguments(self, args, kwargs, message):
        with pytest.raises(TypeError) as raised:
            FloatListIterator(*args, **kwargs)
        if message is not None:
            assert str(raised.value) == message

    def test_subclassable(self):
        class Counting(FloatListIterator):
            pass

        assert list(Counting(floats(1, 2))) == [1.0, 2.0]


def test_a_failing_conversion_moves_past_the_element(monkeypatch):
    original = mathutils.Vector.__init__

    def refuseNine(self, values=(0.0, 0.0, 0.0)):
        if values[0] == 9:
            raise ValueError("nine")
        original(self, values)

    lst = Vector3DList.fromValues([(9, 0, 0), (1, 2, 3)])
    monkeypatch.setattr(mathutils.Vector, "__init__", refuseNine)
    iterator = iter(lst)
    with pytest.raises(ValueError, match="nine"):
        next(iterator)
    assert next(iterator) == mathutils.Vector((1, 2, 3))


def test_the_iterator_keeps_its_list_alive():
    iterator = iter(floats(1, 2))
    gc.collect()
    assert list(iterator) == [1.0, 2.0]


def test_iterators_in_reference_cycles_are_collected():
    class Kept(FloatListIterator):
        pass

    iterator = Kept(floats(1))
    iterator.itself = iterator
    ref = weakref.ref(iterator)
    del iterator
    gc.collect()
    assert ref() is None
