import math
import operator

import pytest

import _kvtest
from kalvor.data_structures.lists import core_lists as cl
from kalvor.data_structures.lists.core_lists import (BooleanList, DoubleList, EdgeIndicesList,
                                                     FloatList, IntegerList, UCharList,
                                                     Vector3DList)

from listtools import CLASS_NAMES, filled


class Sized:
    """A sized iterable whose length and items are given separately."""

    def __init__(self, length, items):
        self.length, self.items = length, items

    def __len__(self):
        return self.length

    def __iter__(self):
        return iter(self.items)


class Failing:
    def __eq__(self, other):
        raise RuntimeError("no comparison")


class Untruthful:
    def __bool__(self):
        raise RuntimeError("no truth")


class AnswersUntruthful:
    def __eq__(self, other):
        return Untruthful()


class BrokenIteration(Sized):
    def __iter__(self):
        raise RuntimeError("no iteration")


class SubFloats(FloatList):
    def __iter__(self):
        return iter([9.0] * len(self))


@pytest.mark.parametrize("a, b, equal", [
    (FloatList(), FloatList(), True),
    (FloatList.fromValues([1, 2]), FloatList.fromValues([1, 2]), True),
    (FloatList.fromValues([1, 2]), FloatList.fromValues([1, 3]), False),
    (FloatList.fromValues([1, 2]), FloatList.fromValues([1, 2, 3]), False),
    (IntegerList.fromValues([1, 2]), FloatList.fromValues([1.0, 2.0]), True),
    (IntegerList.fromValues([1, 2]), [1, 2], True),
    (IntegerList.fromValues([1, 2]), (1, 2), True),
    (IntegerList.fromValues([1, 2]), [1, 3], False),
    (IntegerList.fromValues([1, 2]), [1, 2, 3], False),
    (FloatList(), [], True), (FloatList(), (), True), (FloatList(), "", True),
    (UCharList.fromValues([97]), "a", False),
    (FloatList.fromValues([0.1]), [0.1], False),  # the stored value widens to another double
    (DoubleList.fromValues([0.1]), [0.1], True),
    (BooleanList.fromValues([2, 0]), BooleanList.fromValues([1, 0]), True),
    (BooleanList.fromValues([2, 0]), [True, False], True),
    (EdgeIndicesList.fromValues([(0, 1), (1, 2)]), [(0, 1), (1, 2)], True),
    (EdgeIndicesList.fromValues([(0, 1), (1, 2)]), [[0, 1], [1, 2]], False),
    (IntegerList.fromValues([1, 2]), Sized(3, None), False),  # lengths differ: nothing iterated
])
def test_equality_in_either_operand_order(a, b, equal):
    assert (a == b) is equal
    assert (b == a) is equal


@pytest.mark.parametrize("position", [0, 63, 64, 65, 127, 128, 199])
@pytest.mark.parametrize("cls, background, other", [
    (FloatList, 1.5, -1.5), (IntegerList, 7, 8), (Vector3DList, (1, 2, 3), (1, 2, 4)),
])
def test_one_differing_element_anywhere_makes_lists_of_one_class_unequal(cls, background, other,
                                                                         position):
    items = [background] * 200
    a = cls.fromValues(items)
    assert _kvtest.equalsSameType(a, cls.fromValues(items)) is True
    items[position] = other
    b = cls.fromValues(items)
    assert _kvtest.equalsSameType(a, b) is False
    assert (a == b) is False


def test_a_nan_list_is_equal_neither_to_itself_nor_to_its_copy():
    lst = FloatList.fromValues([1, math.nan])
    assert (lst == lst) is False
    assert (lst == lst.copy()) is False


def test_a_list_compares_by_elements_with_its_own_class_and_by_items_with_others():
    same = filled(SubFloats, [1.0, 2.0])
    assert same == filled(SubFloats, [1.0, 2.0])  # one class: the elements, not __iter__
    assert (same == FloatList.fromValues([1.0, 2.0])) is False  # a subclass is another class
    assert same == [9.0, 9.0]


@pytest.mark.parametrize("compare", [operator.ne, operator.lt, operator.le, operator.gt, operator.ge])
@pytest.mark.parametrize("other", [FloatList.fromValues([1]), [1.0], None])
def test_every_other_operator_raises_without_a_message(compare, other):
    lst = FloatList.fromValues([1])
    for a, b in ((lst, other), (other, lst)):
        with pytest.raises(NotImplementedError) as raised:
            compare(a, b)
        assert raised.value.args == ()


@pytest.mark.parametrize("other", [None, 5, 2.5])
def test_a_value_without_length_raises_type_error(other):
    lst = FloatList.fromValues([1])
    with pytest.raises(TypeError, match="has no len"):
        lst == other
    with pytest.raises(TypeError, match="has no len"):
        other == lst


@pytest.mark.parametrize("other, message", [
    (BrokenIteration(1, None), "no iteration"),
    ([Failing()], "no comparison"),
    ([AnswersUntruthful()], "no truth"),
])
def test_errors_while_comparing_items_pass_on(other, message):
    with pytest.raises(RuntimeError, match=message):
        FloatList.fromValues([1]) == other


def test_pairs_stop_at_the_shorter_iteration_as_zip_pairs_them():
    assert IntegerList.fromValues([1, 5]) == Sized(2, [1])


@pytest.mark.parametrize("name", CLASS_NAMES)
def test_lists_are_unhashable(name):
    lst = getattr(cl, name)()
    with pytest.raises(TypeError, match="unhashable type"):
        hash(lst)
    with pytest.raises(TypeError, match="unhashable type"):
        {lst}
