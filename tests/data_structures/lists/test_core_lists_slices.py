import numpy
import pytest

import _kvtest
from kalvor.data_structures.lists import core_lists as cl
from kalvor.data_structures.lists.core_lists import FloatList

from listtools import filled

BASE = [0.0, 1.0, 2.0, 3.0, 4.0]

SLICES = [
    slice(1, 3), slice(None), slice(3, 1), slice(-2, None), slice(None, -2), slice(-100, 100),
    slice(10, 20), slice(4, 1), slice(0, 2, 1), slice(0, 0), slice(5, None),
    slice(None, None, 2), slice(None, None, -1), slice(None, None, -2), slice(1, None, 3),
    slice(-1, -6, -2), slice(3, 0, -1), slice(-100, 100, 2), slice(100, -100, -3),
    slice(None, None, 2**100), slice(None, None, -2**100), slice(2**100, -2**100, -1),
]

VALUE_SETS = [[], [7.0], [7.0, 8.0, 9.0], [7.0, 8.0, 9.0, 10.0, 11.0, 12.0]]


def base():
    return FloatList.fromValues(BASE)


def capacity(lst):
    return _kvtest.fields(lst)[2]


def outcome(action):
    """What an action on a list gives: its exception's type and text, or None."""
    try:
        action()
    except Exception as error:  # compared with what the interpreter's list raises
        return type(error), str(error)
    return None


def values_for(key):
    """The value sets for a slice: every set above, and one of the slice's own length."""
    return VALUE_SETS + [[7.0 + i for i in range(len(BASE[key]))]]


@pytest.mark.parametrize("key", SLICES, ids=str)
class TestAgainstThePythonList:
    def test_read(self, key):
        lst = base()
        part = lst[key]
        assert type(part) is FloatList and list(part) == BASE[key]
        assert capacity(part) == len(part) and list(lst) == BASE

    @pytest.mark.parametrize("kind", [list, tuple, FloatList.fromValues])
    def test_assign(self, key, kind):
        for values in values_for(key):
            reference, lst = list(BASE), base()
            expected = outcome(lambda: reference.__setitem__(key, kind(values)))
            assert outcome(lambda: lst.__setitem__(key, kind(values))) == expected
            assert list(lst) == reference

    def test_delete(self, key):
        reference, lst = list(BASE), base()
        del reference[key]
        del lst[key]
        assert list(lst) == reference and capacity(lst) == 5

    def test_assign_the_list_to_itself(self, key):
        reference, lst = list(BASE), base()
        expected = outcome(lambda: reference.__setitem__(key, reference))
        assert outcome(lambda: lst.__setitem__(key, lst)) == expected
        assert list(lst) == reference


def test_a_slice_read_is_a_distinct_list_of_the_template_class():
    class Sub(FloatList):
        pass

    lst = filled(Sub, BASE)
    whole = lst[:]
    assert type(whole) is FloatList and _kvtest.fields(whole)[3] != _kvtest.fields(lst)[3]
    whole[0] = 9
    assert lst[0] == 0.0


@pytest.mark.parametrize("key, values, expected, status", [
    (slice(1, 3), [7, 8, 9], [0, 7, 8, 9, 3, 4], "Length: 6, Capacity: 13, Size: 52 bytes"),
    (slice(1, 4), [], [0, 4], "Length: 2, Capacity: 5, Size: 20 bytes"),
    (slice(0, 2), (7, 8), [7, 8, 2, 3, 4], "Length: 5, Capacity: 5, Size: 20 bytes"),
    (slice(0, 0), FloatList.fromValues([9]), [9, 0, 1, 2, 3, 4], "Length: 6, Capacity: 13, Size: 52 bytes"),
    # a list of the class is written as overwrite writes it: reaching the capacity grows the list
    (slice(3, 5), FloatList.fromValues([7, 8]), [0, 1, 2, 7, 8], "Length: 5, Capacity: 11, Size: 44 bytes"),
    (slice(0, 2), FloatList.fromValues([7, 8]), [7, 8, 2, 3, 4], "Length: 5, Capacity: 5, Size: 20 bytes"),
])
def test_simple_slice_assignment_capacities(key, values, expected, status):
    lst = base()
    lst[key] = values
    assert list(lst) == expected and lst.status() == status


@pytest.mark.parametrize("key, values", [
    (slice(1, 2), [7, "x", 9]),
    (slice(0, 4), [7, None]),
    (slice(2, 2), (7, 8, object())),
    (slice(0, 2), 5),
    (slice(0, 2), (v for v in [7, 8])),
    (slice(0, 2), {0: 1.0, 5: 2.0}),
])
def test_a_failed_simple_slice_assignment_changes_nothing(key, values):
    lst = base()
    with pytest.raises((TypeError, KeyError)):
        lst[key] = values
    assert list(lst) == BASE and lst.status() == "Length: 5, Capacity: 5, Size: 20 bytes"


def test_extended_assignment_keeps_what_was_written_before_a_failure():
    lst = base()
    with pytest.raises(TypeError):
        lst[::2] = [7, "x", 9]
    assert list(lst) == [7.0, 1.0, 2.0, 3.0, 4.0]


def test_extended_assignment_size_mismatch():
    lst = base()
    with pytest.raises(ValueError, match="^attempt to assign sequence of size 2 to extended slice of size 3$"):
        lst[::2] = [7, 8]
    assert list(lst) == BASE


@pytest.mark.parametrize("action", [
    lambda lst: lst.__setitem__(slice(None, None, 0), []),
    lambda lst: lst.__delitem__(slice(None, None, 0)),
    lambda lst: lst.__getitem__(slice(None, None, 0)),
])
def test_a_zero_step_is_a_value_error(action):
    lst = base()
    with pytest.raises(ValueError, match="slice step cannot be zero"):
        action(lst)
    assert list(lst) == BASE


@pytest.mark.parametrize("key", [slice("a", None), slice(None, 1.5), slice(None, None, [])])
def test_bounds_that_are_not_integers(key):
    lst = base()
    for action in (lambda: lst[key], lambda: lst.__setitem__(key, []), lambda: lst.__delitem__(key)):
        assert outcome(action) == outcome(lambda: list(BASE)[key])
    assert list(lst) == BASE


class TestValuesThatMisbehave:
    def test_a_subclass_len_does_not_count_for_a_list_of_the_class(self):
        class Lying(FloatList):
            def __len__(self):
                return 100

        lst = base()
        lst[1:2] = filled(Lying, [7, 8])
        assert list(lst) == [0, 7, 8, 2, 3, 4]

    @pytest.mark.parametrize("kind", [list, tuple])
    def test_an_overstated_len_of_a_list_or_tuple(self, kind):
        class Lying(kind):
            def __len__(self):
                return 1000

        lst = base()
        with pytest.raises(IndexError):
            lst[0:1] = Lying([7, 8])
        assert list(lst) == BASE

    def test_a_mapping_gives_its_values_under_int_keys(self):
        lst = base()
        lst[0:2] = {0: 7, 1: 8}
        assert list(lst) == [7, 8, 2, 3, 4]

    def test_another_typed_list_is_converted_item_by_item(self):
        lst = base()
        lst[0:1] = cl.DoubleList.fromValues([0.1])
        assert list(lst) == [0.10000000149011612, 1, 2, 3, 4]


class TestListsChangedByPythonCode:
    """Conversions and slice bounds may run Python code that changes the list being worked on."""

    @staticmethod
    def clearing(lst, result):
        class Clearing:
            def __float__(self):
                lst.clear()
                return result

            __index__ = __float__

        return Clearing()

    def test_simple_assignment_fits_the_slice_to_the_list_as_it_is_now(self):
        lst = base()
        lst[1:3] = [self.clearing(lst, 9.0), 8]
        assert list(lst) == [9.0, 8.0]

    def test_extended_assignment_stops_at_the_shortened_list(self):
        lst = base()
        with pytest.raises(IndexError):
            lst[::-2] = [self.clearing(lst, 9.0), 8, 7]
        assert list(lst) == []

    # The last value shortens the list to `kept` before its position (4, or 1 going back) is written.
    @pytest.mark.parametrize("step, kept, error, result", [
        (2, 5, None, [7, 1, 8, 3, 9]),
        (2, 4, IndexError, [7, 1, 8, 3]),  # exactly the position about to be written
        (2, 3, IndexError, [7, 1, 8]),
        (-2, 2, None, [0, 9]),
        (-2, 1, IndexError, [0]),
    ])
    def test_extended_assignment_rechecks_each_position(self, step, kept, error, result):
        lst = FloatList.fromValues(range(6))

        class Shortening:
            def __float__(self):
                del lst[kept:]
                return 9.0

        values = [7, 8, Shortening()]
        if error:
            with pytest.raises(error):
                lst[::step] = values
        else:
            lst[::step] = values
        assert list(lst) == result

    @pytest.mark.parametrize("key", [lambda b: slice(b, None), lambda b: slice(None, None, b)])
    def test_a_bound_that_clears_the_list(self, key):
        reference, lst = list(BASE), base()

        class ClearingBound:
            def __init__(self, target):
                self.target = target

            def __index__(self):
                self.target.clear()
                return 1

        assert list(lst[key(ClearingBound(lst))]) == reference[key(ClearingBound(reference))]
        lst, reference = base(), list(BASE)
        del lst[key(ClearingBound(lst))]
        del reference[key(ClearingBound(reference))]
        assert list(lst) == reference


def test_a_held_buffer_refuses_growth_but_not_replacement():
    lst = base()
    held = numpy.frombuffer(lst.getMemoryView(), dtype=numpy.float32)
    with pytest.raises(BufferError):
        lst[0:1] = [7, 8]
    lst[0:2] = [7, 8]
    assert list(held) == [7, 8, 2, 3, 4]


class TestStructuredLists:
    def test_vectors_move_as_whole_elements(self):
        lst = cl.Vector3DList.fromValues([(1, 2, 3), (4, 5, 6), (7, 8, 9)])
        lst[0:1] = [(0, 0, 1), (0, 1, 0)]
        assert list(lst.getMemoryView()) == [0, 0, 1, 0, 1, 0, 4, 5, 6, 7, 8, 9]
        assert list(lst[::-2].getMemoryView()) == [7, 8, 9, 0, 1, 0]
        del lst[::2]
        assert list(lst.getMemoryView()) == [0, 1, 0, 7, 8, 9]

    def test_matrices_move_as_whole_elements(self):
        lst = cl.Matrix4x4List(3)
        view = lst.getMemoryView()
        for i in range(48):
            view[i] = i
        lst[::2] = lst[1:2] * 2
        assert list(lst.getMemoryView()) == list(range(16, 32)) * 3


class TestNativeFaces:
    @pytest.mark.parametrize("start, stop, expected", [
        (100, 200, BASE + [7.0]),
        (-5, 1, [7.0] + BASE[1:]),
        (3, -10, BASE[:3] + [7.0] + BASE[3:]),
    ])
    def test_simple_slice_positions_are_fitted_to_the_list(self, start, stop, expected):
        lst = base()
        _kvtest.setValuesInSimpleSlice(lst, start, stop, [7])
        assert list(lst) == expected

    @pytest.mark.parametrize("start, stop, step", [
        (5, 7, 1), (-1, 3, 2), (0, 10, 2), (4, -10, -2), (0, 2**62, 2**61),
    ])
    def test_extended_slice_positions_outside_the_list(self, start, stop, step):
        lst = base()
        count = len(range(start, stop, step))
        with pytest.raises(IndexError, match="slice outside the list"):
            _kvtest.setValuesInExtendedSlice(lst, start, stop, step, [1.0] * count)
        assert list(lst) == BASE

    def test_extended_slice_with_a_zero_step(self):
        with pytest.raises(ValueError, match="slice step cannot be zero"):
            _kvtest.setValuesInExtendedSlice(base(), 0, 5, 0, [])

    def test_slices_must_be_slice_objects(self):
        with pytest.raises(TypeError, match="expected a slice, not int"):
            _kvtest.sliceOfList(base(), 1)
