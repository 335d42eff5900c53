import math

import numpy
import pytest

import _kvtest
from kalvor.data_structures.lists import core_lists as cl

OVERFLOW = "interpreter"  # the interpreter's own OverflowError, whatever its text

# class, value, stored (read back) or (error type, message)
CONVERSIONS = [
    ("FloatList", 0.1, 0.10000000149011612),
    ("FloatList", 1e39, math.inf),
    ("FloatList", -1e39, -math.inf),
    ("FloatList", 3, 3.0),
    ("FloatList", True, 1.0),
    ("FloatList", 10**400, (OverflowError, OVERFLOW)),
    ("FloatList", "a", (TypeError, None)),
    ("FloatList", None, (TypeError, None)),
    ("DoubleList", 0.1, 0.1),
    ("DoubleList", numpy.float32(0.5), 0.5),
    ("IntegerList", 3.9, 3),
    ("IntegerList", -3.9, -3),
    ("IntegerList", "3", (TypeError, "an integer is required")),
    ("IntegerList", None, (TypeError, "an integer is required")),
    ("IntegerList", 2**31, (OverflowError, "value too large to convert to int")),
    ("IntegerList", -2**31 - 1, (OverflowError, "value too large to convert to int")),
    ("IntegerList", 2**63, (OverflowError, OVERFLOW)),
    ("IntegerList", float("nan"), (ValueError, None)),
    ("IntegerList", float("inf"), (OverflowError, OVERFLOW)),
    ("CharList", 127, 127),
    ("CharList", -128, -128),
    ("CharList", 128, (OverflowError, "value too large to convert to char")),
    ("CharList", -129, (OverflowError, "value too large to convert to char")),
    ("UCharList", 255, 255),
    ("UCharList", 256, (OverflowError, "value too large to convert to unsigned char")),
    ("UCharList", -1, (OverflowError, "can't convert negative value to unsigned char")),
    ("UCharList", -0.5, 0),
    ("ShortList", 32768, (OverflowError, "value too large to convert to short")),
    ("UShortList", 65536, (OverflowError, "value too large to convert to unsigned short")),
    ("UShortList", -1, (OverflowError, "can't convert negative value to unsigned short")),
    ("UIntegerList", 4294967295, 4294967295),
    ("UIntegerList", 4294967296, (OverflowError, "value too large to convert to unsigned int")),
    ("UIntegerList", -1, (OverflowError, "can't convert negative value to unsigned int")),
    ("ULongList", 2**64 - 1, 2**64 - 1),
    ("ULongList", 2**64, (OverflowError, OVERFLOW)),
    ("ULongList", -1, (OverflowError, "can't convert negative value to unsigned long")),
    ("ULongList", -2**70, (OverflowError, "can't convert negative value to unsigned long")),
    ("ULongLongList", -1, (OverflowError, "can't convert negative value to unsigned PY_LONG_LONG")),
    ("ULongLongList", 2**64 - 1, 2**64 - 1),
    ("LongList", -2**63, -2**63),
    ("LongList", 2**63, (OverflowError, OVERFLOW)),
    ("LongLongList", 2**63 - 1, 2**63 - 1),
    ("BooleanList", True, True),
    ("BooleanList", 5, True),
    ("BooleanList", 0.5, False),
    ("BooleanList", 128, (OverflowError, "value too large to convert to char")),
    ("BooleanList", None, (TypeError, "an integer is required")),
]


@pytest.mark.parametrize("name, value, expected", CONVERSIONS)
def test_element_conversion(name, value, expected):
    lst = getattr(cl, name)(1)
    _kvtest.convertInto(lst, 0, 0)
    if isinstance(expected, tuple):
        error, message = expected
        with pytest.raises(error) as raised:
            _kvtest.convertInto(lst, 0, value)
        if message not in (None, OVERFLOW):
            assert str(raised.value) == message
        assert _kvtest.elementAt(lst, 0) == 0  # a failed conversion leaves the element
    else:
        _kvtest.convertInto(lst, 0, value)
        stored = _kvtest.elementAt(lst, 0)
        assert stored == expected and type(stored) is type(expected)


def test_boolean_stores_the_integer_it_was_given():
    lst = cl.BooleanList(1)
    _kvtest.convertInto(lst, 0, 5)
    assert lst.getMemoryView()[0] == 5 and _kvtest.elementAt(lst, 0) is True


def test_integer_conversion_that_returns_a_non_int_names_its_type():
    class Odd:
        def __int__(self):
            return "seven"

    with pytest.raises(TypeError, match="str"):
        _kvtest.roundTrip(cl.IntegerList(), Odd())


class TestMemoryView:
    @pytest.mark.parametrize("name, fmt, size", [
        ("FloatList", "f", 4), ("DoubleList", "d", 8), ("CharList", "c", 1), ("UCharList", "B", 1),
        ("ShortList", "h", 2), ("UShortList", "H", 2), ("IntegerList", "i", 4),
        ("UIntegerList", "I", 4), ("LongList", "q", 8), ("ULongList", "Q", 8),
        ("LongLongList", "q", 8), ("ULongLongList", "Q", 8), ("BooleanList", "c", 1),
    ])
    def test_buffer_format_and_shape(self, name, fmt, size):
        view = getattr(cl, name)(3).getMemoryView()
        exported = memoryview(view)
        assert (exported.format, exported.itemsize, exported.shape, exported.nbytes) == (
            fmt, size, (3,), 3 * size)
        assert not exported.readonly
        empty = memoryview(getattr(cl, name)().getMemoryView())
        assert (empty.format, empty.itemsize, empty.shape) == (fmt, size, (0,))

    def test_items_alias_the_list(self):
        lst = cl.FloatList(3)
        view = lst.getMemoryView()
        view[0] = 2.5
        view[1] = 0.1
        assert _kvtest.elementAt(lst, 0) == 2.5 and view[1] == 0.10000000149011612
        _kvtest.convertInto(lst, 2, 7)
        assert view[-1] == 7.0
        assert lst.getMemoryView() is not view

    def test_stores_convert_with_the_class_messages(self):
        lst = cl.UCharList(1)
        view = lst.getMemoryView()
        view[0] = 7
        with pytest.raises(OverflowError, match="value too large to convert to unsigned char"):
            view[0] = 300
        assert view[0] == 7

    def test_boolean_and_char_views_read_as_integers(self):
        view = cl.BooleanList(1).getMemoryView()
        view[0] = True
        assert view[0] == 1 and type(view[0]) is int

    def test_numpy_sees_the_elements(self):
        lst = cl.IntegerList(4)
        array = numpy.frombuffer(lst.getMemoryView(), dtype=numpy.int32)
        array[:] = [1, 2, 3, 4]
        assert [_kvtest.elementAt(lst, i) for i in range(4)] == [1, 2, 3, 4]

    def test_a_held_buffer_pins_the_list_storage(self):
        lst = cl.FloatList(2)
        array = numpy.frombuffer(lst.getMemoryView(), dtype=numpy.float32)
        with pytest.raises(BufferError):
            _kvtest.grow(lst, 100)
        lst.clear()  # allowed: keeps the buffer instead of moving it
        assert len(lst) == 0 and array.shape == (2,)
        array[1] = 3.0  # still the list's live buffer
        del array
        _kvtest.grow(lst, 100)
        assert _kvtest.fields(lst)[2] == 201

    def test_a_view_outliving_growth_reads_the_current_buffer(self):
        lst = cl.FloatList(2)
        view = lst.getMemoryView()
        view[1] = 4.0
        _kvtest.grow(lst, 10000)
        assert view[1] == 4.0
        lst.clear()
        with pytest.raises(IndexError):
            view[1]
        with pytest.raises(IndexError):
            view[1] = 1.0

    def test_a_view_keeps_its_list_alive(self):
        view = cl.DoubleList(1).getMemoryView()
        view[0] = 1.5
        assert view[0] == 1.5

    @pytest.mark.parametrize("index", [2, -3, 2**40])
    def test_indices_outside_the_view(self, index):
        view = cl.FloatList(2).getMemoryView()
        with pytest.raises(IndexError):
            view[index]


def test_scalar_conversion_round_trip_through_native_slots():
    assert _kvtest.roundTrip(cl.FloatList(), 0.1) == 0.10000000149011612
    assert _kvtest.roundTrip(cl.ULongLongList(), 2**64 - 1) == 2**64 - 1
